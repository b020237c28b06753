// The keys function: its file name, its loading with every problem reported, and
// its value over engine time.
#include "functions/ZEB_FnctKeys.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_FatalError.h"
#include "base/ZEB_Files.h"

#include <cerrno>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

std::string ZEB_FnctKeys::ReadFileName(const char* text, std::string* name)
{
    const char* open = text;
    while (*open == ' ' || *open == '\t') ++open;
    const char* close = *open == '"' ? std::strchr(open + 1, '"') : nullptr;
    if (close == nullptr) return "the keys file's name must stand in double quotes: ZEB_FnctKeys NAME \"FILE\"";
    const char* rest = close + 1;
    while (*rest == ' ' || *rest == '\t' || *rest == '\r' || *rest == '\n') ++rest;
    if (*rest != '\0') return "nothing may follow the keys file's quoted name";
    *name = std::string(open + 1, close);
    if (name->empty()) return "the keys file's name is empty";
    // The author mode writes this file: it must be one of the demo's own.
    if ((*name)[0] == '/') return "the keys file " + *name + " must lie inside the demo folder, not at an absolute path";
    size_t part = 0;
    for (;;) {
        const size_t slash = name->find('/', part);
        if (name->compare(part, slash == std::string::npos ? std::string::npos : slash - part, "..") == 0)
            return "the keys file " + *name + " must lie inside the demo folder: its path may not go up with ..";
        if (slash == std::string::npos) break;
        part = slash + 1;
    }
    // Nor through a symbolic link: the author mode would write out there.
    std::string resolved;
    return ZEB_KeyTrack::ResolveInFolder(*name, &resolved);
}

std::string ZEB_FnctKeys::CreateTarget(const std::string& name, std::string* target)
{
    target->clear();
    struct stat status;
    if (lstat(name.c_str(), &status) == 0 || errno != ENOENT) return "it exists";
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash);
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    char* found = realpath(folder.c_str(), nullptr);
    if (found == nullptr) return "cannot read the keys file: no such file, nor its folder " + folder;
    const std::string resolved = found;
    std::free(found);
    std::string inside;
    if (const std::string why = ZEB_KeyTrack::ResolveInFolder(folder, &inside); !why.empty())
        return "the keys file " + name + " leads to " + resolved + "/" + file + ", outside the demo folder";
    *target = inside + "/" + file;
    return "";
}

int ZEB_FnctKeys::ReadParameters(const char* text)
{
    const std::string nameProblem = ReadFileName(text, &fileName);
    if (!nameProblem.empty()) {
        ReportReason("%s", nameProblem.c_str());
        LoadError("[ZEB_Fonction] : keys file not valid");
        return 0;
    }
    // A track is started before its file, which the first key set writes; a name
    // differing from a file's only in case is taken for a mistake.
    struct stat status;
    if (lstat(fileName.c_str(), &status) != 0 && errno == ENOENT && NameInOtherCase(fileName.c_str()).empty()) {
        std::string target;
        const std::string why = CreateTarget(fileName, &target);
        if (why.empty()) {
            fileMissing = true;
            return 0;
        }
        {
            ZEB_ErrorPlace at(fileName);
            ReportReason("%s", why.c_str());
        }
        LoadError("[ZEB_Fonction] : keys file not valid: %s", fileName.c_str());
        return 0;
    }
    std::vector<ZEB_KeysProblem> problems;
    if (std::shared_ptr<const ZEB_KeyTrack> loaded = ZEB_KeyTrack::LoadShared(fileName, &problems)) {
        track = std::move(loaded);
        return 0;
    }
    for (const ZEB_KeysProblem& problem : problems) {
        const std::string place =
            problem.line > 0 ? fileName + ":" + std::to_string(problem.line) : fileName;
        ZEB_ErrorPlace at(place);
        ReportReason("%s", problem.reason.c_str());
    }
    ReportReason("the keys file %s does not load, for the reasons above", fileName.c_str());
    LoadError("[ZEB_Fonction] : keys file not valid: %s", fileName.c_str());
    return 0;
}

double ZEB_FnctKeys::RowPosition(float time)
{
    return RowPositionAtSeconds(time, MusicTempo);
}

float ZEB_FnctKeys::ValueAt(float time) const
{
    const double keyed = track->ValueAt(RowPosition(time));
    // Keys lie within the float range, and so does every value between them; the
    // bound only guards the conversion against a last rounding step above it.
    return static_cast<float>(keyed > FLT_MAX ? FLT_MAX : keyed < -FLT_MAX ? -FLT_MAX : keyed);
}

void ZEB_FnctKeys::Update(float time)
{
    value = ValueAt(time);
}
