// The demo check: the settings, then the script as the engine loads it, its
// loading errors kept as values.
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
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace {

ZEB_CheckProblem Warning(const ZEB_DemoSettings& settings, const ZEB_Setting& setting, const std::string& what)
{
    return SettingProblem(settings, setting, ZEB_Severity::Warning, what);
}

ZEB_CheckProblem Error(const ZEB_DemoSettings& settings, const ZEB_Setting& setting, const std::string& what)
{
    return SettingProblem(settings, setting, ZEB_Severity::Error, what);
}

// Counts before the list is moved into the result, so both counts match the list at that moment. A
// caller that appends a problem afterwards has to raise the matching count itself, as
// CheckDemoFolder does.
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
    // The first colon followed by a blank ends the place, so "demo.txt:12: box 'b' (ZEB_X): why"
    // splits into "demo.txt:12" and "box 'b' (ZEB_X): why"; the later ": " stays in the message.
    const size_t colon = line.find(": ");
    if (colon == std::string::npos || colon == 0) return false;
    std::string place = line.substr(0, colon);
    // A blank before the colon marks plain prose, such as "cannot check: reason". The three
    // outputs are still untouched here, which LoadingProblem relies on.
    if (place.find(' ') != std::string::npos) return false;
    *number = 0;
    const size_t last = place.rfind(':');
    if (last != std::string::npos && last + 1 < place.size() &&
        place.find_first_not_of("0123456789", last + 1) == std::string::npos) {
        *number = std::atoi(place.c_str() + last + 1);
        // The cut comes after atoi, which reads the digits from this same string.
        place.resize(last);
    }
    *file = place;
    *rest = line.substr(colon + 2);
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
        // strtod stops at the first character it cannot use, so "140 bpm" passes as 140, the same
        // reading ReadDemoSettings makes. Only a text with no number at its start ends up here.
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
    // On failure type stays 0, so the test for Type 1 below cannot add a second problem about the
    // same value.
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
    // The two lists run in parallel: index i in both comes from the same known setting, "[ZEB_ZIK]
    // BPM" giving "[ZEB_ZIK]" and "BPM".
    std::vector<std::string> sections, keys;
    for (const ZEB_Setting* setting : KnownSettings(settings)) {
        const size_t space = setting->name.find(' ');
        sections.push_back(setting->name.substr(0, space));
        keys.push_back(setting->name.substr(space + 1));
    }
    for (const ZEB_Setting& unread : settings.unread) {
        // AddUnread records an unread section by its bare name and an unread key as section,
        // blank, key, so the blank tells the two cases apart.
        const size_t space = unread.name.find(' ');
        // These are views into sections and keys, not copies. Both lists must stay unchanged from
        // here on, or the views would dangle.
        std::vector<std::string_view> near;
        std::string_view word = unread.name;
        if (space == std::string::npos) {
            // A section stands in the list once for each of its settings, "[ZEB_ZIK]" three times,
            // so repeats are left out of the candidates.
            for (const std::string& section : sections)
                if (std::find(near.begin(), near.end(), section) == near.end()) near.emplace_back(section);
        } else {
            word = std::string_view(unread.name).substr(space + 1);
            // Only keys of the section the unread key stands in are candidates: "[ZEB_ZIK] BMP" is
            // held against Type, FileName and BPM, not against Duration.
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
        // The surface serves only this trial load and goes away with the block; what is kept is
        // the reason, if there is one.
        ZEB_Surface surface;
        const std::string problem = StartPictureProblem(picture.value.c_str(), &surface);
        if (!problem.empty())
            problems.push_back(
                Warning(settings, picture, " = " + picture.value + ": " + problem + " (a 512 x 256 JPEG)"));
    }

    // The choice has to be set before DemoLengthSeconds and WhyNotPlayable, which both ask the
    // soundtrack about the file it was given.
    if (soundtrack != nullptr) soundtrack->Choose(settings.soundtrack);
    double seconds = 0.0;
    ZEB_CheckProblem length;
    // Only the failure matters here and the seconds are dropped; AloneOrBeside measures the length
    // again when it places the keys.
    if (DemoLengthSeconds(settings, soundtrack, &seconds, &length) != 0) problems.push_back(length);

    for (ZEB_CheckProblem& problem : SoundtrackSettingProblems(settings)) problems.push_back(std::move(problem));
    AddMisspeltSettings(settings, &problems);
    const ZEB_Setting& file = settings.soundtrackFile;
    // Type 1 with an empty FileName is already an error from SoundtrackSettingProblems, so it is
    // not repeated here.
    if (settings.soundtrack.mp3 && !file.value.empty()) {
        std::string problem = WhyNotReadable(file.value.c_str());
        // Playability is asked only of a file that can be read, so the file gets one reason, the
        // first that applies.
        if (problem.empty() && soundtrack != nullptr) problem = soundtrack->WhyNotPlayable();
        if (!problem.empty()) problems.push_back(Error(settings, file, " = " + file.value + ": " + problem));
    }
    return problems;
}

namespace {

// A loading error's diagnostic line ("demo.txt:12: box 'b' (ZEB_X): why") as a
// problem at the place it names; placeless when it names none.
ZEB_CheckProblem LoadingProblem(const std::string& line)
{
    // The message starts as the whole line. SplitPlace overwrites file, line and message only when
    // it succeeds, so a line without a place is still reported in full.
    ZEB_CheckProblem problem{ZEB_Severity::Error, "", 0, line};
    SplitPlace(line, &problem.file, &problem.line, &problem.message);
    return problem;
}

// The script's problems. Alone in the process, its loading reads the soundtrack and
// the keys are placed where a run would play them, at the demo's length and tempo
// (MusicTempo, which the functions read, holds it meanwhile); beside a playing demo
// the beat clock is that demo's, and the keys are not placed.
std::vector<ZEB_CheckProblem> AloneOrBeside(const ZEB_DemoSettings& settings, ZEB_Soundtrack* soundtrack, bool alone)
{
    const char* script = settings.script.value.c_str();
    if (!alone) return ScriptProblems(script);
    // Named, so that it lives until the function returns and covers the ScriptProblems call below;
    // an unnamed temporary would be gone at the end of this statement.
    const ZEB_LoadingSound sound(soundtrack, &settings.soundtrack);
    // A length that cannot be had is among the settings' problems: no keys placed.
    double seconds = -1.0;
    ZEB_CheckProblem lengthProblem;
    if (DemoLengthSeconds(settings, soundtrack, &seconds, &lengthProblem) != 0) seconds = -1.0;
    // MusicTempo outlives this call, so its value is put back afterwards. A return added between
    // the two assignments would leave the checked demo's tempo behind.
    const double tempo = MusicTempo;
    MusicTempo = settings.soundtrack.tempo;
    std::vector<ZEB_CheckProblem> problems = ScriptProblems(script, seconds);
    MusicTempo = tempo;
    return problems;
}

} // namespace

ZEB_DemoCheck CheckDemoInThisProcess(ZEB_Soundtrack* soundtrack, bool alone)
{
    std::vector<std::string> reasons;
    std::vector<ZEB_CheckProblem> problems;
    // Paired with the call at the end of the function; the work between them, the end of the load
    // attempt included, runs in this mode. An early return in between would leave the thread in
    // it.
    WorkAloneOnThisThread(true);
    {
        ZEB_LoadAttempt attempt(&reasons);
        const ZEB_DemoSettings settings = ReadDemoSettings();
        // When reading the settings has failed, the record holds little more than its file name.
        // Checking it would report each setting as missing on top of the real cause.
        if (!attempt.Failed()) {
            problems = CheckDemoSettings(settings, soundtrack);
            const std::string& script = settings.script.value;
            // An unreadable script is already among the settings' problems; loading it as well
            // would report the same cause twice.
            if (!script.empty() && WhyNotReadable(script.c_str()).empty())
                for (ZEB_CheckProblem& problem : AloneOrBeside(settings, soundtrack, alone))
                    problems.push_back(std::move(problem));
        }
        // What a run would end with: its reasons at their places, what the loaders
        // printed, then its message.
        if (attempt.Failed()) {
            for (const std::string& reason : reasons) problems.push_back(LoadingProblem(reason));
            size_t start = 0;
            const std::string& printed = attempt.Printed();
            // One problem for each printed line that is not blank: "a\n\nb" gives "a" and "b". A
            // last line without a newline ends at the text's size, and start then passes it and
            // ends the loop.
            while (start < printed.size()) {
                size_t end = printed.find('\n', start);
                if (end == std::string::npos) end = printed.size();
                if (end > start) problems.push_back({ZEB_Severity::Error, "", 0, printed.substr(start, end - start)});
                start = end + 1;
            }
            // Without any reasons the final message is added even when its text is empty, so a
            // failed attempt always leaves at least one entry.
            if (!attempt.Error().out.empty() || reasons.empty()) problems.push_back(LoadErrorProblem(attempt.Error()));
        }
    }
    WorkAloneOnThisThread(false);
    return Counted(std::move(problems));
}

ZEB_DemoCheck CheckDemoFolder(const std::string& folder)
{
    // The caller's folder, to come back to.
    const int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (here < 0) return Counted({{ZEB_Severity::Error, "", 0, std::string("cannot check: ") + std::strerror(errno)}});
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
        // Saved first, because close may change errno before the message is built.
        const int error = errno;
        close(here);
        return Counted(
            {{ZEB_Severity::Error, folder, 0, std::string("cannot enter the folder: ") + std::strerror(error)}});
    }
    // The current folder belongs to the whole process, so relative names such as "Engine.ini"
    // resolve in the demo's folder until fchdir below, for other threads too.
    ZEB_DemoCheck check = CheckDemoInThisProcess(Services().soundtrack, true);
    if (fchdir(here) != 0) {
        check.problems.push_back({ZEB_Severity::Error, "", 0,
                                  std::string("cannot come back from the demo's folder: ") + std::strerror(errno)});
        // Counted has already run, so this late error is added to the count by hand.
        ++check.errors;
    }
    close(here);
    return check;
}

void WriteCheckReport(const std::vector<ZEB_CheckProblem>& problems, std::FILE* report)
{
    for (const ZEB_CheckProblem& problem : problems) std::fprintf(report, "%s\n", FormatProblem(problem).c_str());
    std::fflush(report);
}
