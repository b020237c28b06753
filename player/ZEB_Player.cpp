// The player's run and its exit handler; the command line; the author mode's loop.
#include "player/ZEB_Player.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Chrono.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_FramePeriod.h"
#include "base/ZEB_Screen.h"
#include "base/ZEB_Workers.h"
#include "config/QN_INI.h"
#include "engine/ZEB_DemoEngine.h"
#include "engine/ZEB_DemoStartup.h"
#include "engine/ZEB_LineProfile.h"
#include "music/ZEB_Music.h"
#include "player/ZEB_KeyEditor.h"
#include "player/ZEB_LiveReload.h"
#include "player/ZEB_Overlay.h"
#include "player/ZEB_Transport.h"
#include "surface/ZEB_Surface.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

DisplayContext* Display = nullptr;
DisplayPicture FramePicture;

namespace {
// How long the author mode sleeps, at most, while nothing is to be drawn.
constexpr int64_t IdleWaitNanoseconds = 50000000;

// Presents the screen surface.
void PresentScreen()
{
    FramePicture.pixels = ScreenSurface->pixels;
    DisplayPresent(Display, &FramePicture);
}

// Shows the start picture fading to black, then about 2.5 s of black. A stop
// event ends the fade early only.
void FadeStartPicture(const ZEB_Surface* startPicture)
{
    const int32_t startTick = TickCount();
    float level;
    do {
        const uint32_t ticks = static_cast<uint32_t>(TickCount()) - static_cast<uint32_t>(startTick);
        level = StartFadeLevel(ticks);
        ScreenSurface->CopyFrom(startPicture);
        ScreenSurface->ScaleBrightness(StartFadeFactor(level));
        PresentScreen();
    } while (level > StartFadeEndLevel && DisplayPollEvent(Display) != 0);
}

// The author mode's frame loop with everything it keeps between frames.
class AuthorMode {
public:
    AuthorMode(int32_t durationTicks, std::string startError)
        : transport(DemoEngine, InstalledSoundtrack(), durationTicks), editor(DemoEngine),
          reload(ForgetPlayerObjects), shown(ScreenWidth * ScreenHeight), error(std::move(startError))
    {
        SetLineProfile(&profile);
        reload.Watch();
        secondStart = Display->platform->Nanoseconds();
    }
    ~AuthorMode() { SetLineProfile(nullptr); }

    void Run()
    {
        for (;;) {
            if (DisplayPollEvent(Display) == 0) return;
            bool changed = false;
            bool control = false;
            const DisplayKey key = DisplayTakeKey(Display, &control);
            if (key == DisplayKey::Tab) {
                overlay = !overlay;
                changed = true;
            } else if (editor.HandleKey(key, control, transport)) {
                // The editor's own writes are no outside change to reload.
                for (const std::string& file : editor.TakeWritten()) reload.Accept(file);
                changed = true;
            } else if (key != DisplayKey::Other) {
                changed = transport.HandleKey(key);
            }
            changed = Reload() || changed;
            if (transport.BeforeFrame()) {
                const int64_t start = Display->platform->Nanoseconds();
                DemoEngine->RenderFrame(ScreenSurface);
                Measure(start, Display->platform->Nanoseconds());
                Present();
            } else if (changed) {
                Present();
            } else {
                DisplayWaitEvent(Display, IdleWaitNanoseconds);
            }
        }
    }

private:
    // True when the overlay has something new to show.
    bool Reload()
    {
        switch (reload.Poll()) {
        case ZEB_LiveReload::Step::Clean:
            // A change made while it was checked is checked again, not loaded.
            if (reload.StillAsChecked()) SwapIn();
            return true;
        case ZEB_LiveReload::Step::Broken:
            error = reload.Report();
            std::fprintf(stderr, "zebplayer: the change is not loaded; the old script plays on:\n%s", error.c_str());
            return true;
        default:
            return false;
        }
    }

    // A new engine from the checked files, at the same demo time; the soundtrack
    // plays on. Its loading is the only pause the frames see.
    void SwapIn()
    {
        const auto started = std::chrono::steady_clock::now();
        QN_INI* previous = Configuration;
        Configuration = new QN_INI("Engine.ini");
        const ZEB_SoundtrackChoice choice = SoundtrackChoiceOf(Configuration);
        // Duration = music measures the new choice; the sound playing plays on.
        InstalledSoundtrack()->Choose(choice);
        double seconds = DefaultDemoSeconds;
        char message[512];
        char scriptName[256] = "";
        Configuration->GetString("[ZEB_SCRIPT]", "FileName", scriptName);
        ZEB_DemoEngine* engine = nullptr;
        if (ReadDemoDuration(&seconds, message, sizeof message) == 0) {
            engine = new ZEB_DemoEngine;
            if (engine->LoadScript(scriptName) != 0) {
                std::snprintf(message, sizeof message, "%s cannot be loaded", scriptName);
                delete engine;
                engine = nullptr;
            }
        }
        if (engine == nullptr) {
            delete Configuration;
            Configuration = previous;
            InstalledSoundtrack()->Choose(SoundtrackChoiceOf(Configuration));
            error = message;
            return;
        }
        delete previous;
        MusicTempo = choice.tempo;
        engine->TakeOver(*DemoEngine);
        delete DemoEngine;
        DemoEngine = engine;
        transport.SetEngine(engine);
        editor.SetEngine(engine);
        transport.SetDuration(LastTickWithin(seconds));
        transport.Redraw();
        profile.lines.clear();
        profile.Clear();
        costliestCount = 0;
        error.clear();
        reload.WatchLoaded();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(stderr, "zebplayer: reloaded %s in %.0f ms (checked in %.0f ms while it played)\n", scriptName, ms,
                     reload.CheckMilliseconds());
    }

    // Frames per second and the costliest lines, once a second.
    void Measure(int64_t start, int64_t end)
    {
        frameMs = static_cast<double>(end - start) * 1e-6;
        ++frames;
        if (end - secondStart < 1000000000) return;
        framesPerSecond = static_cast<double>(frames) * 1e9 / static_cast<double>(end - secondStart);
        frames = 0;
        secondStart = end;
        costliestCount = CostliestLines(profile, *DemoEngine, costliest);
        profile.Clear();
    }

    void Present()
    {
        if (!overlay) {
            PresentScreen();
            return;
        }
        std::copy(ScreenSurface->pixels, ScreenSurface->pixels + shown.size(), shown.begin());
        ZEB_OverlayState state;
        state.ticks = transport.Now();
        const BeatPosition beat = BeatPositionAt(static_cast<uint32_t>(state.ticks));
        state.pattern = beat.pattern;
        state.row = beat.row;
        state.framesPerSecond = framesPerSecond;
        state.frameMs = frameMs;
        state.paused = transport.Paused();
        state.loopIn = transport.LoopIn();
        state.loopOut = transport.LoopOut();
        state.looping = transport.Looping();
        for (int i = 0; i < costliestCount; ++i) state.costliest[i] = costliest[i];
        state.costliestCount = costliestCount;
        state.error = error;
        DrawOverlay(shown.data(), ScreenWidth, ScreenHeight, state);
        editor.Draw(shown.data(), ScreenWidth, ScreenHeight, state.ticks);
        FramePicture.pixels = shown.data();
        DisplayPresent(Display, &FramePicture);
    }

    ZEB_Transport transport;
    ZEB_KeyEditor editor;
    ZEB_LiveReload reload;
    ZEB_LineProfile profile;
    std::vector<uint32_t> shown; // the screen with the overlay, for the display only
    std::string error;
    bool overlay = true;
    int64_t secondStart = 0;
    int frames = 0;
    double framesPerSecond = 0.0;
    double frameMs = 0.0;
    ZEB_OverlayLine costliest[3];
    int costliestCount = 0;
};

// The author mode's first loading: checked first, like a reload. A broken demo
// leaves an empty engine (a black screen) and the report, to be fixed while the
// player runs.
std::string LoadCheckedDemoScript()
{
    ZEB_LiveReload check(ForgetPlayerObjects);
    std::string report;
    if (check.CheckNow() == ZEB_LiveReload::Step::Clean) {
        LoadDemoScript();
        return report;
    }
    report = check.Report();
    std::fprintf(stderr, "zebplayer: the demo does not load; fix it and it plays:\n%s", report.c_str());
    DemoEngine = new ZEB_DemoEngine;
    return report;
}
} // namespace

void ReleaseAtExit()
{
    ReleaseDemo();
    DisplayClose(Display);
    Display = nullptr;
}

void ForgetPlayerObjects()
{
    Display = nullptr;
    DemoEngine = nullptr;
    ScreenSurface = nullptr;
    CurrentMusicPlayer = nullptr;
    Configuration = nullptr;
}

int PlayerMain()
{
    return PlayerMain(ZEB_PlayerOptions());
}

int PlayerMain(const ZEB_PlayerOptions& options)
{
    FramePicture.pixels = nullptr;
    static const bool registered = std::atexit(ReleaseAtExit) == 0;
    (void)registered;
    // The threads start here, before anything loads.
    SetWorkerThreads(options.threads != 0 ? options.threads : WorkerThreads());

    if (!options.demoFolder.empty() && chdir(options.demoFolder.c_str()) != 0) {
        std::fprintf(stderr, "zebplayer: cannot enter %s: %s\n", options.demoFolder.c_str(), std::strerror(errno));
        return 1;
    }
    Configuration = new QN_INI("Engine.ini");
    ReportSoundtrackSettingProblems("zebplayer");
    SetSoundtrack(Mp3Soundtrack());
    Mp3Soundtrack()->Choose(SoundtrackChoiceOf(Configuration));
    double duration = DefaultDemoSeconds;
    char durationError[512];
    if (ReadDemoDuration(&duration, durationError, sizeof durationError) != 0) {
        std::fprintf(stderr, "zebplayer: %s\n", durationError);
        return 1;
    }

    Display = DisplayOpen(ScreenWidth, ScreenHeight, options.window);
    if (Display == nullptr) return -1;
    // Boxes that move by a step per frame read this while the script loads.
    SetFramePeriodSeconds(static_cast<double>(Display->pacer.Period()) * 1e-9);
    FramePicture.width = ScreenWidth;
    FramePicture.height = ScreenHeight;
    FramePicture.bytesPerRow = ScreenWidth * 4;
    FramePicture.pixelFormat = 2;
    FramePicture.verticalScale = 0xC000;

    CreateScreenSurface();

    ZEB_Surface* startPicture = nullptr;
    if (!options.noIntro) {
        char startImage[256] = "";
        Configuration->GetString("[OPTIONS]", "StartImage", startImage);
        startPicture = LoadStartPicture(startImage);
        ScreenSurface->CopyFrom(startPicture);
        PresentScreen();
    }

    // Boxes, functions and surfaces make their tables and load their files now,
    // behind the start picture.
    std::string startError;
    if (options.edit) startError = LoadCheckedDemoScript();
    else LoadDemoScript();

    if (startPicture != nullptr) {
        FadeStartPicture(startPicture);
        delete startPicture;
    }

    const int32_t lastTick = LastTickWithin(duration);
    int32_t fromTicks = options.fromTicks;
    if (options.fromPattern) {
        // The row's time at the tempo the soundtrack's start sets.
        MusicTempo = SoundtrackChoiceOf(Configuration).tempo;
        fromTicks = FirstTickOfRow(static_cast<int64_t>(options.pattern) * 64 + options.row);
        if (fromTicks < 0) fromTicks = lastTick;
    }
    if (fromTicks > lastTick) fromTicks = lastTick;

    if (options.edit) {
        DemoEngine->StartSeekable(fromTicks);
        AuthorMode author(lastTick, startError);
        author.Run();
        return 0;
    }
    if (fromTicks != 0) DemoEngine->StartSeekable(fromTicks);
    else DemoEngine->Start();
    ZEB_Chrono demoChrono;
    demoChrono.Reset();
    demoChrono.startTick = static_cast<int32_t>(static_cast<uint32_t>(demoChrono.startTick) -
                                                static_cast<uint32_t>(fromTicks));

    // No pacing of its own: the display's presentation sets the frame rate, and
    // demo time comes from the stopwatches.
    for (;;) {
        if (DisplayPollEvent(Display) == 0) break;
        if (demoChrono.Elapsed() > duration) break;
        DemoEngine->RenderFrame(ScreenSurface);
        PresentScreen();
    }
    return 0;
}
