// Opening, starting, reloading and closing a demo, and its program-wide objects.
#include "startup/ZEB_Demo.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Chrono.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_FatalError.h"
#include "base/ZEB_FramePeriod.h"
#include "base/ZEB_Services.h"
#include "base/ZEB_SoundLevels.h"
#include "base/ZEB_Soundtrack.h"
#include "engine/ZEB_DemoEngine.h"
#include "surface/ZEB_Surface.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

// Keeps one open demo in a few program-wide objects: the engine, the screen surface, the settings,
// the length and a stopwatch. OpenDemo closes whatever was open, then fills these in order,
// settings before length and script, and StartDemo adds the stopwatch that DemoEnded reads. A
// reload builds a second engine with LoadDemoBeside, and TakeOverLoadedDemo then swaps it in at
// the running time. CloseDemo puts everything back to null or defaults, and the failure paths of
// an opening go through it.
ZEB_DemoEngine* DemoEngine = nullptr;
ZEB_Surface* ScreenSurface = nullptr;

namespace {
ZEB_DemoSettings OpenSettings;
double LengthSeconds = DefaultDemoSeconds;
ZEB_Chrono* DemoStopwatch = nullptr; // from StartDemo on

// Without an installed soundtrack service the choice is dropped silently.
void ChooseSoundtrack(const ZEB_DemoSettings& settings)
{
    if (ZEB_Soundtrack* soundtrack = Services().soundtrack) soundtrack->Choose(settings.soundtrack);
}
// The open demo's script into DemoEngine, its loading errors kept by the
// caller's attempt: 0, or 1 when one was met.
int LoadOpenScript(double framePeriodSeconds)
{
    // The old engine is replaced before the script is looked at, so even a failed load leaves
    // DemoEngine non-null until the caller closes the demo.
    LoadNoScript(framePeriodSeconds);
    const ZEB_Setting& script = OpenSettings.script;
    // A script that cannot be read is reported at the setting that names it.
    ZEB_ErrorPlace place(script.place);
    if (script.value.empty()) {
        ReportReason("no script is named");
        LoadError("Script non trouvé!!");
        return 1;
    }
    const ZEB_LoadingSound sound(Services().soundtrack, &OpenSettings.soundtrack);
    const int loaded = DemoEngine->LoadScript(script.value.c_str());
    // Any other non-zero result also makes this return 1, but with no message added here.
    if (loaded == 1) LoadError("Script non trouvé!!");
    if (loaded == 2) LoadError("Script non valide!!");
    return loaded == 0 ? 0 : 1;
}
} // namespace

ZEB_CheckProblem LoadErrorProblem(const ZEB_LoadError& error)
{
    // "Error:bad box\n" becomes "bad box". A text that is empty, or only "Error:\n", falls back to
    // the status, as in "the load failed (status 2)".
    std::string message = error.out;
    while (!message.empty() && message.back() == '\n') message.pop_back();
    if (message.rfind("Error:", 0) == 0) message.erase(0, 6);
    if (message.empty()) message = "the load failed (status " + std::to_string(error.status) + ")";
    return {ZEB_Severity::Error, "", 0, message};
}

void ResetProgramState(bool restartClock)
{
    if (ZEB_TickSource* clock = Services().clock; clock != nullptr && restartClock) clock->Restart();
    ResetBeatClock();
}

int OpenDemo(const ZEB_DemoOpening& opening, ZEB_CheckProblem* problem)
{
    CloseDemo();
    // The folder is entered before Engine.ini is read, and a later failure does not change back to
    // the previous one.
    if (!opening.folder.empty() && chdir(opening.folder.c_str()) != 0) {
        *problem = {ZEB_Severity::Error, "", 0, "cannot enter " + opening.folder + ": " + std::strerror(errno)};
        return 1;
    }
    ResetProgramState(opening.restartClock);
    // Every loading error below comes back here: what was made is released, and a
    // plain run ends with the error's message and status.
    ZEB_LoadAttempt attempt;
    // The demo is closed first because EndWithLoadError ends the run; the error survives the
    // closing since attempt holds it.
    const auto failed = [&] {
        CloseDemo();
        if (!opening.keepLoadErrors) EndWithLoadError(attempt.Error());
        *problem = LoadErrorProblem(attempt.Error());
        return 1;
    };
    OpenSettings = ReadDemoSettings();
    if (attempt.Failed()) {
        if (!opening.keepOnBadSettings) return failed();
        // The settings error is dropped here, so that failed() further down speaks of the script.
        attempt.Forget();
        OpenSettings = ZEB_DemoSettings();
        OpenSettings.fileName = "Engine.ini";
    }
    ChooseSoundtrack(OpenSettings);
    if (DemoLengthSeconds(OpenSettings, Services().soundtrack, &LengthSeconds, problem) != 0) {
        if (!opening.keepOnBadLength) {
            CloseDemo();
            return 1;
        }
        LengthSeconds = DefaultDemoSeconds;
    }
    ScreenSurface = new ZEB_Surface;
    char screenSize[] = "512 256";
    ScreenSurface->InitFromText(screenSize);
    ScreenSurface->Clear();
    if (opening.loadScript && LoadOpenScript(opening.framePeriodSeconds) != 0) return failed();
    return 0;
}

void LoadNoScript(double framePeriodSeconds)
{
    // Set before any script loads, because boxes read the period while they set up.
    SetFramePeriodSeconds(framePeriodSeconds);
    delete DemoEngine;
    DemoEngine = new ZEB_DemoEngine;
}

// For a demo opened with loadScript false: it relies on the settings OpenDemo has already read.
void LoadDemoScript(double framePeriodSeconds)
{
    ZEB_LoadAttempt attempt;
    if (LoadOpenScript(framePeriodSeconds) == 0) return;
    CloseDemo();
    EndWithLoadError(attempt.Error());
}

const ZEB_DemoSettings& DemoSettings()
{
    // A reference to the one shared record: its contents change when a demo is opened, taken over
    // or closed.
    return OpenSettings;
}

double DemoSeconds()
{
    return LengthSeconds;
}

int32_t DemoLastTick()
{
    return LastTickWithin(LengthSeconds);
}

void StartDemo(int32_t fromTicks, bool seekable)
{
    // Needs an engine from LoadNoScript or LoadDemoScript. A non-zero start tick takes the
    // seekable start even when seekable is false.
    if (seekable || fromTicks != 0)
        DemoEngine->StartSeekable(fromTicks);
    else
        DemoEngine->Start();
    delete DemoStopwatch;
    DemoStopwatch = new ZEB_Chrono;
    // The start is set back by fromTicks: with the clock at 5000 and fromTicks 2000 it is 3000, so
    // the stopwatch reads 2000 at once.
    DemoStopwatch->startTick = TicksAgo(fromTicks);
}

bool DemoEnded()
{
    // Before StartDemo there is no stopwatch, and the demo counts as not ended.
    return DemoStopwatch != nullptr && !TickWithin(TicksSince(DemoStopwatch->startTick), LengthSeconds);
}

void SetDemoTime(ZEB_DemoEngine& engine, int32_t ticks, ZEB_Soundtrack* playFrom)
{
    // One reading serves all three clocks; separate readings could differ by a tick and set them
    // apart.
    const int32_t zero = TicksAgo(ticks);
    engine.SetTimeZero(zero);
    if (DemoStopwatch != nullptr) DemoStopwatch->startTick = zero;
    MusicStartTick = zero;
    if (playFrom != nullptr) playFrom->PlayFrom(ticks);
}

// On success the caller owns loaded->engine until TakeOverLoadedDemo takes or deletes it.
int LoadDemoBeside(ZEB_LoadedDemo* loaded, ZEB_CheckProblem* problem)
{
    // Its loading errors come back as values: the open demo plays on.
    ZEB_LoadAttempt attempt;
    loaded->settings = ReadDemoSettings();
    if (attempt.Failed()) {
        *problem = LoadErrorProblem(attempt.Error());
        return 1;
    }
    loaded->engine = new ZEB_DemoEngine;
    const std::string& script = loaded->settings.script.value;
    const ZEB_LoadingSound sound(Services().soundtrack, &loaded->settings.soundtrack);
    // An empty script name counts as a failure without a load, so no loading error exists and the
    // problem is built from the setting instead.
    const int result = script.empty() ? 1 : loaded->engine->LoadScript(script.c_str());
    if (result == 0) return 0;
    // Released with all it made so far.
    delete loaded->engine;
    loaded->engine = nullptr;
    *problem = attempt.Failed() ? LoadErrorProblem(attempt.Error())
                                : SettingProblem(loaded->settings, loaded->settings.script, ZEB_Severity::Error,
                                                 " = " + script + ": the script cannot be loaded");
    return 1;
}

int TakeOverLoadedDemo(ZEB_LoadedDemo* loaded, ZEB_CheckProblem* problem)
{
    // Duration = music measures the new choice; the sound playing plays on.
    ChooseSoundtrack(loaded->settings);
    // Measured into a local, so that a bad Duration leaves LengthSeconds as it was.
    double seconds = DefaultDemoSeconds;
    if (DemoLengthSeconds(loaded->settings, Services().soundtrack, &seconds, problem) != 0) {
        // The service was already told the new choice; the running demo's is put back.
        ChooseSoundtrack(OpenSettings);
        delete loaded->engine;
        loaded->engine = nullptr;
        return 1;
    }
    MusicTempo = loaded->settings.soundtrack.tempo;
    // The soundtrack and the current time must both be taken from the old engine before it is
    // deleted.
    loaded->engine->TakeOverSoundtrack(*DemoEngine);
    const int32_t now = DemoEngine->TimeTicks();
    delete DemoEngine;
    DemoEngine = loaded->engine;
    loaded->engine = nullptr;
    // Null leaves the sound alone, as it is already playing at this time.
    SetDemoTime(*DemoEngine, now, nullptr);
    // Moved only once nothing can fail any more; loaded's settings are not to be read afterwards.
    OpenSettings = std::move(loaded->settings);
    LengthSeconds = seconds;
    return 0;
}

void CloseDemo()
{
    // Deleting null does nothing and each pointer is nulled, so a second call, or one after a
    // half-finished opening, is harmless.
    delete DemoEngine;
    DemoEngine = nullptr;
    delete ScreenSurface;
    ScreenSurface = nullptr;
    delete DemoStopwatch;
    DemoStopwatch = nullptr;
    OpenSettings = ZEB_DemoSettings();
    LengthSeconds = DefaultDemoSeconds;
}
