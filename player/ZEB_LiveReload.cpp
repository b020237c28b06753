// Live reload: file stamps, the checking thread and its report.
#include "player/ZEB_LiveReload.h"

#include "base/ZEB_Clock.h"
#include "base/ZEB_FatalError.h"
#include "base/ZEB_Files.h"
#include "engine/ZEB_DemoEngine.h"
#include "startup/ZEB_Demo.h"
#include "startup/ZEB_DemoCheck.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_set>

namespace {
// The script's words that name a file of the demo: pictures, objects, palettes.
// Only as much of a script as the engine would read is searched.
constexpr long long MaxScriptBytes = ZEB_DemoEngine::MaxScriptBytes;

// A word is taken for a file name when it is one, when it looks like one (a name
// with an extension: "a.jpg", not "0.5"), so that a missing picture is watched
// for until it appears, or when it was watched before: a folder or nothing may
// stand in a file's place for a while, and the file that comes back is watched.
bool NamesAFile(const std::string& word, const std::unordered_set<std::string>& watchedBefore)
{
    struct stat info;
    if (stat(word.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return true;
    if (watchedBefore.count(word) != 0) return true;
    const size_t dot = word.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= word.size()) return false;
    for (size_t i = dot + 1; i < word.size(); ++i)
        if (!std::isalpha(static_cast<unsigned char>(word[i]))) return false;
    return true;
}

// Adds the script's words that name files to paths, each once, up to MaxWatched
// paths in all; returns how many more it names.
long AddWordsNamingFiles(const char* scriptName, const std::unordered_set<std::string>& watchedBefore,
                         std::vector<std::string>* paths)
{
    ZEB_OpenFailure failure;
    std::FILE* file = OpenDemoFile(scriptName, &failure);
    if (file == nullptr) return 0;
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && static_cast<long long>(text.size()) < MaxScriptBytes)
        text.append(chunk, got);
    std::fclose(file);
    std::unordered_set<std::string> known(paths->begin(), paths->end());
    long beyond = 0;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
        const size_t start = i;
        while (i < text.size() && static_cast<unsigned char>(text[i]) > ' ') ++i;
        if (i == start) break;
        std::string word = text.substr(start, i - start);
        // Picture and keys file names stand between double quotes, spaces and all,
        // on one line.
        const size_t close = text[start] == '"' ? text.find_first_of("\"\r\n", start + 1) : std::string::npos;
        if (close != std::string::npos && text[close] == '"' && close > start + 1) {
            word = text.substr(start + 1, close - start - 1);
            i = close + 1;
        }
        if (known.count(word) != 0 || !NamesAFile(word, watchedBefore)) continue;
        if (static_cast<int>(paths->size()) >= ZEB_LiveReload::MaxWatched) {
            ++beyond;
            continue;
        }
        known.insert(word);
        paths->push_back(word);
    }
    return beyond;
}
} // namespace

ZEB_LiveReload::ZEB_LiveReload(ZEB_Soundtrack* soundtrack) : soundtrack(soundtrack) {}

ZEB_LiveReload::~ZEB_LiveReload()
{
    EndCheck();
}

ZEB_LiveReload::Stamp ZEB_LiveReload::StampOf(const std::string& path)
{
    Stamp stamp;
    stamp.path = path;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = info.st_mtim;
    return stamp;
}

bool ZEB_LiveReload::Same(const Stamp& a, const Stamp& b)
{
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

void ZEB_LiveReload::Watch()
{
    std::vector<std::string> paths = {"Engine.ini"};
    const ZEB_DemoSettings& settings = DemoSettings();
    const std::string& script = settings.script.value;
    if (!script.empty()) paths.push_back(script);
    // Its length is the demo's with "Duration = music".
    if (!settings.soundtrackFile.value.empty()) paths.push_back(settings.soundtrackFile.value);
    if (!script.empty()) {
        const std::vector<std::string> before = WatchedPaths();
        const long beyond = AddWordsNamingFiles(script.c_str(), {before.begin(), before.end()}, &paths);
        if (beyond > 0)
            std::fprintf(stderr,
                         "zebplayer: %s names %ld files more than the %d watched; changes to those are not seen\n",
                         script.c_str(), beyond, MaxWatched);
    }
    watched.clear();
    for (const std::string& path : paths) watched.push_back(StampOf(path));
    nextStamp = 0;
}

std::vector<std::string> ZEB_LiveReload::WatchedPaths() const
{
    std::vector<std::string> paths;
    for (const Stamp& stamp : watched) paths.push_back(stamp.path);
    return paths;
}

std::string ZEB_LiveReload::ChangedFiles() const
{
    std::string names;
    for (const std::string& path : changes) names += (names.empty() ? "" : ", ") + path;
    return names;
}

void ZEB_LiveReload::WatchLoaded()
{
    changes.clear();
    Watch();
    for (Stamp& stamp : watched)
        for (const Stamp& seen : checked)
            if (seen.path == stamp.path) stamp = seen;
}

void ZEB_LiveReload::Accept(const std::string& path, std::string_view bytes)
{
    // The stamp before the bytes: a file replaced in between shows as changed.
    const Stamp now = StampOf(path);
    ZEB_OpenFailure failure;
    std::FILE* file = OpenDemoFile(path.c_str(), &failure);
    if (file == nullptr) return;
    std::string held;
    char chunk[65536];
    size_t got;
    while (held.size() <= bytes.size() && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) held.append(chunk, got);
    std::fclose(file);
    if (held != bytes) return;
    for (std::vector<Stamp>* stamps : {&watched, &checked})
        for (Stamp& stamp : *stamps)
            if (stamp.path == path) stamp = now;
}

bool ZEB_LiveReload::Changed()
{
    for (int looked = 0; looked < StampsPerPoll && looked < static_cast<int>(watched.size()); ++looked) {
        if (nextStamp >= watched.size()) nextStamp = 0;
        const Stamp& stamp = watched[nextStamp++];
        if (Same(stamp, StampOf(stamp.path))) continue;
        if (std::find(changes.begin(), changes.end(), stamp.path) == changes.end()) changes.push_back(stamp.path);
        return true;
    }
    return false;
}

bool ZEB_LiveReload::StillAsChecked()
{
    for (const Stamp& stamp : checked)
        if (!Same(stamp, StampOf(stamp.path))) return false;
    return true;
}

void ZEB_LiveReload::StartCheck()
{
    // A check under way cannot be stopped: the files it read may be old, so it is
    // done again once it ends.
    if (Checking()) {
        checkAgain = true;
        return;
    }
    checkAgain = false;
    checked.clear();
    for (const Stamp& stamp : watched) checked.push_back(StampOf(stamp.path));
    checkStarted = std::chrono::steady_clock::now();
    checkDone = false;
    checker = std::thread([this] {
        result = CheckDemoInThisProcess(soundtrack);
        checkDone.store(true, std::memory_order_release);
        checkDone.notify_all();
    });
}

void ZEB_LiveReload::EndCheck()
{
    if (checker.joinable()) checker.join();
    checkAgain = false;
}

ZEB_LiveReload::Step ZEB_LiveReload::CollectCheck()
{
    if (!Checking() || !checkDone.load(std::memory_order_acquire)) return Step::Nothing;
    checker.join();
    if (checkAgain) {
        StartCheck();
        return Step::Nothing;
    }
    checkMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - checkStarted)
                            .count();
    problems = std::move(result.problems);
    report.clear();
    for (const ZEB_CheckProblem& problem : problems) {
        if (static_cast<int>(report.size()) >= MaxReport) break;
        report += FormatProblem(problem) + "\n";
    }
    return result.errors == 0 ? Step::Clean : Step::Broken;
}

ZEB_LiveReload::Step ZEB_LiveReload::CheckNow()
{
    Watch();
    EndCheck();
    StartCheck();
    for (;;) {
        const Step step = CollectCheck();
        if (step != Step::Nothing) return step;
        checkDone.wait(false, std::memory_order_acquire);
    }
}

ZEB_LiveReload::Step ZEB_LiveReload::Poll()
{
    const int32_t now = TickCount();
    if (!polled || static_cast<uint32_t>(now) - static_cast<uint32_t>(lastPoll) >= static_cast<uint32_t>(PollTicks)) {
        polled = true;
        lastPoll = now;
        if (Changed()) {
            // The new files are watched from now on, whatever the check finds.
            Watch();
            StartCheck();
        }
    }
    return CollectCheck();
}
