// The configuration check: each setting the player reads, with the file it names.
#include "engine/ZEB_ConfigCheck.h"

#include "base/ZEB_Files.h"
#include "base/ZEB_NearestName.h"
#include "config/QN_INI.h"
#include "engine/ZEB_DemoStartup.h"
#include "surface/ZEB_Surface.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The setting's value, or null (with a problem noted when the player needs it) when
// the key is missing or empty.
const char* ValueOf(const char* section, const char* key, char (&value)[256])
{
    // CheckConfiguration passes the same buffer for every setting. Without this, a key for which
    // GetString wrote nothing would show the previous setting's text.
    value[0] = '\0';
    Configuration->GetString(section, key, value);
    // Null is the only sign of a missing value; the caller decides whether that is a problem.
    return value[0] != '\0' ? value : nullptr;
}

// Every setting the programs read.
struct Setting {
    const char* section;
    const char* key;
};
constexpr Setting KnownSettings[] = {
    {"[OPTIONS]", "StartImage"}, {"[OPTIONS]", "Duration"}, {"[ZEB_SCRIPT]", "FileName"},
    {"[ZEB_ZIK]", "Type"},       {"[ZEB_ZIK]", "FileName"}, {"[ZEB_ZIK]", "BPM"},
};

// A section or a key that no program reads but that is near one that is, most
// likely a typo whose setting is silently not applied: named with the hint.
void AddMisspeltSettings(std::vector<std::string>* problems)
{
    // The views point at string literals in KnownSettings, so they stay valid. Six settings give
    // three distinct sections.
    std::vector<std::string_view> sections;
    for (const Setting& setting : KnownSettings)
        if (std::find(sections.begin(), sections.end(), setting.section) == sections.end())
            sections.emplace_back(setting.section);
    for (const QN_INISection* section = Configuration->sections; section != nullptr; section = section->next) {
        const std::string place = std::string(Configuration->fileName) + ":" + std::to_string(section->line) + ": ";
        if (std::find(sections.begin(), sections.end(), section->name) == sections.end()) {
            // An empty hint means no known name is near, and the section is then passed over in
            // silence.
            if (const std::string hint = DidYouMean(section->name, sections); !hint.empty())
                problems->push_back(place + section->name + " is no section the player reads" + hint);
            // An unknown section has no known keys to compare its own with.
            continue;
        }
        // Only this section's keys count: BPM under [OPTIONS] is not accepted, and is compared
        // with StartImage and Duration alone.
        std::vector<std::string_view> keys;
        for (const Setting& setting : KnownSettings)
            if (std::strcmp(setting.section, section->name) == 0) keys.emplace_back(setting.key);
        for (const QN_INIElement* element = section->elements; element != nullptr; element = element->next) {
            if (std::find(keys.begin(), keys.end(), element->key) != keys.end()) continue;
            if (const std::string hint = DidYouMean(element->key, keys); !hint.empty())
                problems->push_back(std::string(Configuration->fileName) + ":" + std::to_string(element->line) + ": " +
                                    section->name + " " + element->key + " is no setting the player reads" + hint);
        }
    }
}

} // namespace

int CheckConfiguration(ZEB_SoundtrackProbe probe, std::FILE* report, bool* scriptReadable)
{
    std::vector<std::string> problems;
    // PlaceOf supplies the start of the line, which is why each text passed in begins with a
    // space.
    const auto add = [&](const char* section, const char* key, const std::string& problem) {
        problems.push_back(Configuration->PlaceOf(section, key) + problem);
    };
    // Shared by the script, picture and soundtrack names. Each pointer ValueOf returns points in
    // here, so it must be used up before the next call.
    char value[256];

    *scriptReadable = false;
    // Both names declared in these conditions stay in scope in the later branches; only a script
    // that is named and readable reaches the last one.
    if (const char* script = ValueOf("[ZEB_SCRIPT]", "FileName", value); script == nullptr) {
        add("[ZEB_SCRIPT]", "FileName", " is missing: no script is named (\"Script non trouvé!!\")");
    } else if (const std::string problem = WhyNotReadable(script); !problem.empty()) {
        add("[ZEB_SCRIPT]", "FileName", std::string(" = ") + script + ": " + problem);
    } else {
        *scriptReadable = true;
    }

    if (const char* picture = ValueOf("[OPTIONS]", "StartImage", value); picture == nullptr) {
        add("[OPTIONS]", "StartImage", " is missing: the player shows black while the script loads");
    } else {
        // Scratch space for the picture test, dropped at the end of this block.
        ZEB_Surface surface;
        const std::string problem = StartPictureProblem(picture, &surface);
        if (!problem.empty())
            add("[OPTIONS]", "StartImage", std::string(" = ") + picture + ": " + problem + " (a 512 x 256 JPEG)");
    }

    double seconds = 0.0;
    char durationError[512];
    // Only success matters here, so seconds goes unused. The error text is added as it stands,
    // without a place from add.
    if (ReadDemoDuration(&seconds, durationError, sizeof durationError) != 0) problems.emplace_back(durationError);

    for (std::string& problem : SoundtrackSettingProblems(Configuration)) problems.push_back(std::move(problem));
    int type = 0;
    const char* soundtrack = ValueOf("[ZEB_ZIK]", "FileName", value);
    // The file is looked at only when Type reads as 1 and a name is given. With Type 0, a name
    // that leads nowhere adds no problem here.
    if (Configuration->GetInt("[ZEB_ZIK]", "Type", &type) == 0 && type == 1 && soundtrack != nullptr) {
        std::string problem = WhyNotReadable(soundtrack);
        // The probe runs only on a readable file, so one soundtrack yields at most one problem
        // here; a null probe skips the decoding test.
        if (problem.empty() && probe != nullptr) problem = probe(soundtrack);
        if (!problem.empty()) add("[ZEB_ZIK]", "FileName", std::string(" = ") + soundtrack + ": " + problem);
    }

    AddMisspeltSettings(&problems);

    // Problems are collected first and written together, in the order of the checks above, with
    // likely typos last.
    for (const std::string& problem : problems) std::fprintf(report, "%s\n", problem.c_str());
    std::fflush(report);
    // Equals the number of problems written, so 0 means none was found. A missing StartImage and a
    // likely typo count like the rest.
    return static_cast<int>(problems.size());
}
