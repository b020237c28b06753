// Opening, starting, reloading and closing a demo, and its program-wide objects.
#include "startup/ZEB_Demo.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Chrono.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_FatalError.h"
#include "base/ZEB_FramePeriod.h"
#include "base/ZEB_Random.h"
#include "base/ZEB_Services.h"
#include "base/ZEB_SoundLevels.h"
#include "base/ZEB_Soundtrack.h"
#include "engine/ZEB_DemoEngine.h"
#include "surface/ZEB_Surface.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

ZEB_DemoEngine* DemoEngine = nullptr;
ZEB_Surface* ScreenSurface = nullptr;

namespace {
ZEB_DemoSettings OpenSettings;
double LengthSeconds = DefaultDemoSeconds;
ZEB_Chrono* DemoStopwatch = nullptr; // from StartDemo on

void ChooseSoundtrack(const ZEB_DemoSettings& settings)
{
    if (ZEB_Soundtrack* soundtrack = Services().soundtrack) soundtrack->Choose(settings.soundtrack);
}
} // namespace

void ResetProgramState(bool restartClock)
{
    if (ZEB_TickSource* clock = Services().clock; clock != nullptr && restartClock) clock->Restart();
    RandomReset();
    ResetBeatClock();
}

int OpenDemo(const ZEB_DemoOpening& opening, ZEB_CheckProblem* problem)
{
    CloseDemo();
    if (!opening.folder.empty() && chdir(opening.folder.c_str()) != 0) {
        *problem = {ZEB_Severity::Error, "", 0, "cannot enter " + opening.folder + ": " + std::strerror(errno)};
        return 1;
    }
    ResetProgramState(opening.restartClock);
    if (opening.settingsRead == nullptr || opening.settingsRead()) {
        OpenSettings = ReadDemoSettings();
    } else {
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
    if (opening.loadScript) LoadDemoScript(opening.framePeriodSeconds);
    return 0;
}

void LoadNoScript(double framePeriodSeconds)
{
    SetFramePeriodSeconds(framePeriodSeconds);
    delete DemoEngine;
    DemoEngine = new ZEB_DemoEngine;
}

void LoadDemoScript(double framePeriodSeconds)
{
    LoadNoScript(framePeriodSeconds);
    const ZEB_Setting& script = OpenSettings.script;
    // A script that cannot be read is reported at the setting that names it.
    ZEB_ErrorPlace place(script.place);
    if (script.value.empty()) {
        ReportReason("no script is named");
        FatalError("Script non trouvé!!");
    }
    const ZEB_LoadingSound sound(Services().soundtrack, &OpenSettings.soundtrack);
    const int loaded = DemoEngine->LoadScript(script.value.c_str());
    if (loaded == 1) FatalError("Script non trouvé!!");
    if (loaded > 1) FatalError("Script non valide!!");
}

const ZEB_DemoSettings& DemoSettings()
{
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
    if (seekable || fromTicks != 0)
        DemoEngine->StartSeekable(fromTicks);
    else
        DemoEngine->Start();
    delete DemoStopwatch;
    DemoStopwatch = new ZEB_Chrono;
    DemoStopwatch->startTick = TicksAgo(fromTicks);
}

bool DemoEnded()
{
    return DemoStopwatch != nullptr && !TickWithin(TicksSince(DemoStopwatch->startTick), LengthSeconds);
}

void SetDemoTime(ZEB_DemoEngine& engine, int32_t ticks, ZEB_Soundtrack* playFrom)
{
    const int32_t zero = TicksAgo(ticks);
    engine.SetTimeZero(zero);
    if (DemoStopwatch != nullptr) DemoStopwatch->startTick = zero;
    MusicStartTick = zero;
    if (playFrom != nullptr) playFrom->PlayFrom(ticks);
}

int LoadDemoBeside(ZEB_LoadedDemo* loaded, ZEB_CheckProblem* problem)
{
    loaded->settings = ReadDemoSettings();
    loaded->engine = new ZEB_DemoEngine;
    const std::string& script = loaded->settings.script.value;
    const ZEB_LoadingSound sound(Services().soundtrack, &loaded->settings.soundtrack);
    if (script.empty() || loaded->engine->LoadScript(script.c_str()) != 0) {
        *problem = SettingProblem(loaded->settings, loaded->settings.script, ZEB_Severity::Error,
                                  " = " + script + ": the script cannot be loaded");
        delete loaded->engine;
        loaded->engine = nullptr;
        return 1;
    }
    return 0;
}

int TakeOverLoadedDemo(ZEB_LoadedDemo* loaded, ZEB_CheckProblem* problem)
{
    // Duration = music measures the new choice; the sound playing plays on.
    ChooseSoundtrack(loaded->settings);
    double seconds = DefaultDemoSeconds;
    if (DemoLengthSeconds(loaded->settings, Services().soundtrack, &seconds, problem) != 0) {
        ChooseSoundtrack(OpenSettings);
        delete loaded->engine;
        loaded->engine = nullptr;
        return 1;
    }
    MusicTempo = loaded->settings.soundtrack.tempo;
    loaded->engine->TakeOverSoundtrack(*DemoEngine);
    const int32_t now = DemoEngine->TimeTicks();
    delete DemoEngine;
    DemoEngine = loaded->engine;
    loaded->engine = nullptr;
    SetDemoTime(*DemoEngine, now, nullptr);
    OpenSettings = std::move(loaded->settings);
    LengthSeconds = seconds;
    return 0;
}

void CloseDemo()
{
    delete DemoEngine;
    DemoEngine = nullptr;
    delete ScreenSurface;
    ScreenSurface = nullptr;
    delete DemoStopwatch;
    DemoStopwatch = nullptr;
    OpenSettings = ZEB_DemoSettings();
    LengthSeconds = DefaultDemoSeconds;
}

void ForgetDemo()
{
    DemoEngine = nullptr;
    ScreenSurface = nullptr;
    DemoStopwatch = nullptr;
}
