// The demo check: the settings, the script, and the child process that keeps a
// loading error from ending the caller.
#include "startup/ZEB_DemoCheck.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_FatalError.h"
#include "base/ZEB_Files.h"
#include "base/ZEB_NearestName.h"
#include "base/ZEB_Services.h"
#include "base/ZEB_SoundLevels.h"
#include "base/ZEB_Workers.h"
#include "startup/ZEB_Demo.h"
#include "startup/ZEB_StartPicture.h"
#include "surface/ZEB_Surface.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Most of a checking child's words kept: a report far longer than any demo's.
constexpr size_t MaxReportBytes = 1u << 20;

ZEB_CheckProblem Warning(const ZEB_DemoSettings& settings, const ZEB_Setting& setting, const std::string& what)
{
    return SettingProblem(settings, setting, ZEB_Severity::Warning, what);
}

ZEB_CheckProblem Error(const ZEB_DemoSettings& settings, const ZEB_Setting& setting, const std::string& what)
{
    return SettingProblem(settings, setting, ZEB_Severity::Error, what);
}

ZEB_DemoCheck Counted(std::vector<ZEB_CheckProblem> problems)
{
    ZEB_DemoCheck check;
    for (const ZEB_CheckProblem& problem : problems) {
        if (problem.severity == ZEB_Severity::Error)
            ++check.errors;
        else
            ++check.warnings;
    }
    check.problems = std::move(problems);
    return check;
}

// "FILE:LINE: rest" or "FILE: rest", with FILE holding no blank: the start of a
// located message. False for anything else.
bool SplitPlace(const std::string& line, std::string* file, int* number, std::string* rest)
{
    const size_t colon = line.find(": ");
    if (colon == std::string::npos || colon == 0) return false;
    std::string place = line.substr(0, colon);
    if (place.find(' ') != std::string::npos) return false;
    *number = 0;
    const size_t last = place.rfind(':');
    if (last != std::string::npos && last + 1 < place.size() &&
        place.find_first_not_of("0123456789", last + 1) == std::string::npos) {
        *number = std::atoi(place.c_str() + last + 1);
        place.resize(last);
    }
    *file = place;
    *rest = line.substr(colon + 2);
    return true;
}

// A line of the report format: "[FILE[:LINE]: ]error|warning: message".
bool ReadReportLine(const std::string& line, ZEB_CheckProblem* problem)
{
    std::string rest = line;
    problem->file.clear();
    problem->line = 0;
    std::string file, tail;
    int number = 0;
    if (rest.rfind("error: ", 0) != 0 && rest.rfind("warning: ", 0) != 0) {
        if (!SplitPlace(line, &file, &number, &tail)) return false;
        rest = tail;
    }
    if (rest.rfind("error: ", 0) == 0) {
        problem->severity = ZEB_Severity::Error;
        problem->message = rest.substr(7);
    } else if (rest.rfind("warning: ", 0) == 0) {
        problem->severity = ZEB_Severity::Warning;
        problem->message = rest.substr(9);
    } else {
        return false;
    }
    problem->file = file;
    problem->line = number;
    return true;
}

} // namespace

std::vector<ZEB_CheckProblem> SoundtrackSettingProblems(const ZEB_DemoSettings& settings)
{
    std::vector<ZEB_CheckProblem> problems;
    if (settings.tempo.given) {
        const char* text = settings.tempo.value.c_str();
        char* end = nullptr;
        const double bpm = std::strtod(text, &end);
        if (end == text)
            problems.push_back(
                Warning(settings, settings.tempo, " = \"" + settings.tempo.value + "\" is not a number"));
        else if (!std::isfinite(bpm) || bpm <= 0.0)
            problems.push_back(Warning(settings, settings.tempo,
                                       " = " + settings.tempo.value +
                                           ": the tempo must be a positive finite number of beats per minute; "
                                           "the tracker functions cannot follow it"));
    }
    int type = 0;
    if (!SoundtrackTypeOf(settings, &type))
        problems.push_back(
            Warning(settings, settings.soundtrackType,
                    " = \"" + settings.soundtrackType.value + "\" is not a whole number; no soundtrack plays"));
    if (type == 1 && settings.soundtrackFile.value.empty())
        problems.push_back(Error(settings, settings.soundtrackType, " = 1 but no FileName names the MP3 file"));
    return problems;
}

namespace {

// A section or a key that no program reads but that is near one that is: most
// likely a typo, whose setting is silently not applied. Ones near nothing stay
// unremarked.
void AddMisspeltSettings(const ZEB_DemoSettings& settings, std::vector<ZEB_CheckProblem>* problems)
{
    std::vector<std::string> sections, keys;
    for (const ZEB_Setting* setting : KnownSettings(settings)) {
        const size_t space = setting->name.find(' ');
        sections.push_back(setting->name.substr(0, space));
        keys.push_back(setting->name.substr(space + 1));
    }
    for (const ZEB_Setting& unread : settings.unread) {
        const size_t space = unread.name.find(' ');
        std::vector<std::string_view> near;
        std::string_view word = unread.name;
        if (space == std::string::npos) {
            for (const std::string& section : sections)
                if (std::find(near.begin(), near.end(), section) == near.end()) near.emplace_back(section);
        } else {
            word = std::string_view(unread.name).substr(space + 1);
            for (size_t i = 0; i < keys.size(); ++i)
                if (unread.name.compare(0, space, sections[i]) == 0) near.emplace_back(keys[i]);
        }
        const std::string hint = DidYouMean(word, near);
        if (hint.empty()) continue;
        problems->push_back(Warning(settings, unread,
                                    std::string(space == std::string::npos ? " is no section" : " is no setting") +
                                        " the player reads" + hint));
    }
}

} // namespace

std::vector<ZEB_CheckProblem> CheckDemoSettings(const ZEB_DemoSettings& settings, ZEB_Soundtrack* soundtrack)
{
    std::vector<ZEB_CheckProblem> problems;
    const ZEB_Setting& script = settings.script;
    if (script.value.empty()) {
        problems.push_back(Error(settings, script, " is missing: no script is named (\"Script non trouvé!!\")"));
    } else if (const std::string problem = WhyNotReadable(script.value.c_str()); !problem.empty()) {
        problems.push_back(Error(settings, script, " = " + script.value + ": " + problem));
    }

    const ZEB_Setting& picture = settings.startImage;
    if (picture.value.empty()) {
        problems.push_back(Warning(settings, picture, " is missing: the player shows black while the script loads"));
    } else {
        ZEB_Surface surface;
        const std::string problem = StartPictureProblem(picture.value.c_str(), &surface);
        if (!problem.empty())
            problems.push_back(
                Warning(settings, picture, " = " + picture.value + ": " + problem + " (a 512 x 256 JPEG)"));
    }

    if (soundtrack != nullptr) soundtrack->Choose(settings.soundtrack);
    double seconds = 0.0;
    ZEB_CheckProblem length;
    if (DemoLengthSeconds(settings, soundtrack, &seconds, &length) != 0) problems.push_back(length);

    for (ZEB_CheckProblem& problem : SoundtrackSettingProblems(settings)) problems.push_back(std::move(problem));
    AddMisspeltSettings(settings, &problems);
    const ZEB_Setting& file = settings.soundtrackFile;
    if (settings.soundtrack.mp3 && !file.value.empty()) {
        std::string problem = WhyNotReadable(file.value.c_str());
        if (problem.empty() && soundtrack != nullptr) problem = soundtrack->WhyNotPlayable();
        if (!problem.empty()) problems.push_back(Error(settings, file, " = " + file.value + ": " + problem));
    }
    return problems;
}

void CheckDemoHere(std::FILE* report)
{
    const ZEB_DemoSettings settings = ReadDemoSettings();
    // Written before the script loads: they stand even if its loading ends the process.
    WriteCheckReport(CheckDemoSettings(settings, Services().soundtrack), report);
    const std::string& script = settings.script.value;
    const ZEB_LoadingSound sound(Services().soundtrack, &settings.soundtrack);
    if (script.empty() || !WhyNotReadable(script.c_str()).empty()) return;
    // Where keys matter follows the demo's length and tempo, as a run's would; a
    // length that cannot be had is reported above, and the keys are not placed.
    double seconds = -1.0;
    ZEB_CheckProblem lengthProblem;
    if (DemoLengthSeconds(settings, Services().soundtrack, &seconds, &lengthProblem) != 0) seconds = -1.0;
    const double tempo = MusicTempo;
    MusicTempo = settings.soundtrack.tempo;
    const std::vector<ZEB_CheckProblem> problems = ScriptProblems(script.c_str(), seconds);
    MusicTempo = tempo;
    WriteCheckReport(problems, report);
}

namespace {

// A loading error's diagnostic line ("demo.txt:12: box 'b' (ZEB_X): why") as a
// problem at the place it names; placeless when it names none.
ZEB_CheckProblem LoadingProblem(const std::string& line)
{
    ZEB_CheckProblem problem{ZEB_Severity::Error, "", 0, line};
    SplitPlace(line, &problem.file, &problem.line, &problem.message);
    return problem;
}

} // namespace

ZEB_DemoCheck CheckDemoInThisProcess(ZEB_Soundtrack* soundtrack)
{
    std::vector<std::string> reasons;
    std::vector<ZEB_CheckProblem> problems;
    WorkAloneOnThisThread(true);
    {
        ZEB_LoadAttempt attempt(&reasons);
        const ZEB_DemoSettings settings = ReadDemoSettings();
        if (!attempt.Failed()) {
            problems = CheckDemoSettings(settings, soundtrack);
            const std::string& script = settings.script.value;
            if (!script.empty() && WhyNotReadable(script.c_str()).empty())
                for (ZEB_CheckProblem& problem : ScriptProblems(script.c_str())) problems.push_back(std::move(problem));
        }
        // What a run would end with: its reasons at their places, then its message.
        if (attempt.Failed()) {
            for (const std::string& reason : reasons) problems.push_back(LoadingProblem(reason));
            if (!attempt.Error().out.empty() || reasons.empty()) problems.push_back(LoadErrorProblem(attempt.Error()));
        }
    }
    WorkAloneOnThisThread(false);
    return Counted(std::move(problems));
}

void WriteCheckReport(const std::vector<ZEB_CheckProblem>& problems, std::FILE* report)
{
    for (const ZEB_CheckProblem& problem : problems) std::fprintf(report, "%s\n", FormatProblem(problem).c_str());
    std::fflush(report);
}

ZEB_DemoCheck ReadCheckReport(const std::string& text, bool childCompleted)
{
    std::vector<ZEB_CheckProblem> problems;
    bool said = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        ZEB_CheckProblem problem;
        if (ReadReportLine(line, &problem)) {
            problems.push_back(std::move(problem));
        } else if (!childCompleted) {
            // What the loading that ended the child said: its reasons name their
            // place, then comes the message it ended with ("Error:...").
            ZEB_CheckProblem ended{ZEB_Severity::Error, "", 0, line};
            if (line.rfind("Error:", 0) == 0)
                ended.message = line.substr(6);
            else
                SplitPlace(line, &ended.file, &ended.line, &ended.message);
            problems.push_back(std::move(ended));
            said = true;
        }
    }
    if (!childCompleted && !said) problems.push_back({ZEB_Severity::Error, "", 0, "the check ended without a word"});
    return Counted(std::move(problems));
}

int StartCheckChild(const std::string& folder, void (*childStart)(), int* readEnd)
{
    int fds[2];
    if (pipe(fds) != 0) return -1;
    // The child starts with copies of these buffers; flushed, they are not written twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(fds[0]);
        close(fds[1]);
        errno = error;
        return -1;
    }
    if (child == 0) {
        // It never outlives its parent: Ctrl-C and the end signals reach it, with
        // their plain effect (the parent's handlers would act on the parent's
        // outputs), even where the parent's thread blocked them; and it ends with
        // its parent.
        sigset_t ends;
        sigemptyset(&ends);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            std::signal(signal, SIG_DFL);
            sigaddset(&ends, signal);
        }
        sigprocmask(SIG_UNBLOCK, &ends, nullptr);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        if (childStart != nullptr) childStart();
        // Its loading errors end it without the caller's exit handlers (or a
        // sanitizer's leak report of the caller's objects).
        SetEndHook(EndChildProcess);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        if (!folder.empty() && chdir(folder.c_str()) != 0) {
            std::printf("%s: error: cannot enter the folder: %s\n", folder.c_str(), std::strerror(errno));
            EndChildProcess(0);
        }
        CheckDemoHere(stdout);
        EndChildProcess(0);
    }
    close(fds[1]);
    *readEnd = fds[0];
    return child;
}

ZEB_DemoCheck CheckDemoFolder(const std::string& folder, void (*childStart)())
{
    int readEnd = -1;
    const pid_t child = StartCheckChild(folder, childStart, &readEnd);
    if (child < 0) return Counted({{ZEB_Severity::Error, "", 0, std::string("cannot check: ") + std::strerror(errno)}});
    // Read to its end: the child's report, or what its loading said before it ended.
    std::string text;
    char chunk[4096];
    ssize_t got;
    while ((got = read(readEnd, chunk, sizeof chunk)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        if (text.size() < MaxReportBytes) text.append(chunk, static_cast<size_t>(got));
    }
    close(readEnd);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ZEB_DemoCheck check = ReadCheckReport(text, WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (WIFSIGNALED(status)) {
        check.problems.push_back(
            {ZEB_Severity::Error, "", 0, std::string("the check crashed: ") + strsignal(WTERMSIG(status))});
        ++check.errors;
    }
    return check;
}
