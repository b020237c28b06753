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
#include "boxes/ZEB_SharedBoxState.h"
#include "player/ZEB_BackgroundLoad.h"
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

// The end-to-end tests' hook: with this variable set, the fade holds the start
// picture as it starts it until a stop event (Escape, a quit), and says once on
// standard error that it is shown, so that a test looks at it without racing the
// fade on a busy machine.
constexpr const char* HoldStartPictureVariable = "ZEBPLAYER_HOLD_START_PICTURE";

// Shows the start picture fading to black, then about 2.5 s of black. A stop
// event ends the fade early only.
void FadeStartPicture(const ZEB_Surface* startPicture)
{
    const bool hold = std::getenv(HoldStartPictureVariable) != nullptr;
    const int32_t startTick = TickCount();
    float level;
    bool said = false;
    do {
        const uint32_t ticks =
            hold ? 0u : static_cast<uint32_t>(TickCount()) - static_cast<uint32_t>(startTick);
        level = StartFadeLevel(ticks);
        ScreenSurface->CopyFrom(startPicture);
        ScreenSurface->ScaleBrightness(StartFadeFactor(level));
        PresentScreen();
        if (hold && !said) {
            std::fprintf(stderr, "zebplayer: holding the start picture\n");
            said = true;
        }
        // Held, the loop rests between two looks at the events.
        if (hold) DisplayWaitEvent(Display, IdleWaitNanoseconds);
    } while (level > StartFadeEndLevel && DisplayPollEvent(Display) != 0);
}

// Reads a number that must be all of text.
bool ReadNumber(const char* text, double* value)
{
    char* end = nullptr;
    errno = 0;
    *value = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0 && std::isfinite(*value);
}

int BadArgument(const char* format, const char* value)
{
    std::fputs("zebplayer: ", stderr);
    std::fprintf(stderr, format, value);
    std::fprintf(stderr, "\n%s\n", PlayerUsage());
    return 2;
}

// The author mode's frame loop with everything it keeps between frames.
class AuthorMode {
public:
    AuthorMode(int32_t durationTicks, std::string startError)
        : transport(DemoEngine, InstalledSoundtrack(), durationTicks), reload(ForgetPlayerObjects),
          shown(ScreenWidth * ScreenHeight),
          error(std::move(startError))
    {
        SetLineProfile(&profile);
        reload.Watch();
        secondStart = Display->platform->Nanoseconds();
    }
    ~AuthorMode() { SetLineProfile(nullptr); }

    void Run()
    {
        for (;;) {
            if (DisplayPollEvent(Display) == 0) {
                ReportSoundDrift(true);
                return;
            }
            bool changed = false;
            const DisplayKey key = DisplayTakeKey(Display);
            if (key == DisplayKey::Tab) {
                overlay = !overlay;
                changed = true;
            } else if (key != DisplayKey::Other) {
                changed = transport.HandleKey(key);
            }
            changed = Reload() || changed;
            if (transport.BeforeFrame()) {
                ReportSoundDrift();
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
    // Each time the picture had to follow the sound, once: the moves of one
    // dropout (the sound stands still for a while, the picture follows it tick by
    // tick) add up to one line, said once the two have kept together for a second.
    void ReportSoundDrift(bool ending = false)
    {
        const int32_t drift = transport.TakeSoundDrift();
        const int32_t now = TickCount();
        if (drift != 0) {
            if (driftTicks == 0) driftAt = transport.Now() - drift;
            driftTicks += drift;
            lastDrift = now;
            if (!ending) return;
        }
        if (driftTicks == 0) return;
        if (!ending && static_cast<uint32_t>(now) - static_cast<uint32_t>(lastDrift) < TicksPerSecond) return;
        std::fprintf(stderr, "zebplayer: at %s the sound was %d ms %s the picture; the picture follows it\n",
                     OverlayTime(driftAt).c_str(), (driftTicks < 0 ? -driftTicks : driftTicks) * (1000 / TicksPerSecond),
                     driftTicks < 0 ? "behind" : "ahead of");
        driftTicks = 0;
    }

    // True when the overlay has something new to show. A clean change is loaded
    // beside the playing engine (ZEB_BackgroundLoad) and takes over between two
    // frames; one that comes while another loads is loaded after it.
    bool Reload()
    {
        bool changed = false;
        switch (reload.Poll()) {
        case ZEB_LiveReload::Step::Clean:
            // A change made while it was checked is checked again, not loaded.
            if (reload.StillAsChecked()) loadWanted = true;
            changed = true;
            break;
        case ZEB_LiveReload::Step::Broken:
            error = reload.Report();
            brokenSinceLoad = true;
            std::fprintf(stderr, "zebplayer: the change is not loaded; the old script plays on:\n%s", error.c_str());
            changed = true;
            break;
        default:
            break;
        }
        if (loadWanted && load.Current() == ZEB_BackgroundLoad::State::Idle) {
            loadWanted = false;
            brokenSinceLoad = false;
            longestGapNs = 0;
            measuringGap = true;
            load.Start();
        }
        switch (load.Current()) {
        case ZEB_BackgroundLoad::State::Loaded:
            TakeOver();
            return true;
        case ZEB_BackgroundLoad::State::Failed:
            measuringGap = false;
            error = load.TakeError();
            std::fprintf(stderr, "zebplayer: the change is not loaded; the old script plays on:\n%s", error.c_str());
            return true;
        default:
            return changed;
        }
    }

    // The loaded engine takes over at the same demo time, between two frames; the
    // soundtrack plays on.
    void TakeOver()
    {
        QN_INI* previous = Configuration;
        ZEB_DemoEngine* engine = nullptr;
        load.TakeLoaded(&engine, &Configuration);
        const ZEB_SoundtrackChoice choice = SoundtrackChoiceOf(Configuration);
        // Duration = music measures the new choice; the sound playing plays on.
        InstalledSoundtrack()->Choose(choice);
        double seconds = DefaultDemoSeconds;
        char message[512];
        if (ReadDemoDuration(&seconds, message, sizeof message) != 0) {
            delete engine;
            delete Configuration;
            Configuration = previous;
            InstalledSoundtrack()->Choose(SoundtrackChoiceOf(Configuration));
            error = std::string(message) + "\n";
            measuringGap = false;
            return;
        }
        delete previous;
        TakeOverSharedBoxState(load.BoxState());
        MusicTempo = choice.tempo;
        engine->TakeOver(*DemoEngine);
        delete DemoEngine;
        DemoEngine = engine;
        transport.SetEngine(engine);
        transport.SetDuration(LastTickWithin(seconds));
        transport.Redraw();
        profile.lines.clear();
        profile.Clear();
        costliestCount = 0;
        if (!brokenSinceLoad) error.clear();
        reload.WatchLoaded();
        reportGap = true;
    }

    // Once the new engine's first frame is up: how long the reload took and the
    // longest wait between two frames meanwhile.
    void ReportReloaded()
    {
        if (!reportGap) return;
        reportGap = false;
        measuringGap = false;
        std::fprintf(stderr,
                     "zebplayer: reloaded %s in %.0f ms while it played (checked in %.0f ms); frames at most %.0f ms apart\n",
                     load.ScriptName().c_str(), reload.CheckMilliseconds() + load.LoadMilliseconds(),
                     reload.CheckMilliseconds(), static_cast<double>(longestGapNs) * 1e-6);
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
        const int64_t now = Display->platform->Nanoseconds();
        if (measuringGap && lastPresentNs != 0) longestGapNs = std::max(longestGapNs, now - lastPresentNs);
        lastPresentNs = now;
        PresentWithOverlay();
        ReportReloaded();
    }

    void PresentWithOverlay()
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
        FramePicture.pixels = shown.data();
        DisplayPresent(Display, &FramePicture);
    }

    ZEB_Transport transport;
    ZEB_LiveReload reload;
    ZEB_BackgroundLoad load;
    bool loadWanted = false;      // a clean change waits for the load under way
    bool brokenSinceLoad = false; // a broken change came after the load began
    bool measuringGap = false;
    bool reportGap = false;
    int64_t lastPresentNs = 0;
    int64_t longestGapNs = 0;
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
    // The picture's moves to follow the sound not yet said: in all, from when, and
    // the tick of the last one.
    int32_t driftTicks = 0;
    int32_t driftAt = 0;
    int32_t lastDrift = 0;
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

const char* PlayerUsage()
{
    return "usage: zebplayer [--demo DIR] [--edit] [--from S | --pattern P[:R]] [--no-intro] [--window]\n"
           "                 [--threads N] [--help | --version]";
}

const char* PlayerHelp()
{
    return "Plays the demo in the current folder (or in DIR): Engine.ini names the start\n"
           "picture, the script and the MP3 soundtrack. F or Space switch between full screen\n"
           "and a window; Escape ends the run, as do a left click in full screen and the\n"
           "window's close button.\n"
           "\n"
           "  --demo DIR      change into DIR first (it holds Engine.ini)\n"
           "  --edit          author mode: the keys below, the overlay, and the script reloaded\n"
           "                  whenever it, Engine.ini or a file it names changes (a change\n"
           "                  with an error keeps the old script playing and shows the error)\n"
           "  --from S        start at demo second S\n"
           "  --pattern P[:R] start at pattern P, row R (at the soundtrack's tempo)\n"
           "  --no-intro      no start picture and no fade\n"
           "  --window        start in a window instead of full screen\n"
           "  --threads N     draw the pictures on N threads, 1 to 64 (default: the cores\n"
           "                  available, at most 8); the pictures are the same at any N\n"
           "\n"
           "Keys in author mode:\n"
           "  P               pause and resume picture and sound\n"
           "  Left, Right     one second back, forward\n"
           "  Page Up, Down   to the start of the pattern before, after\n"
           "  Home            to the start\n"
           "  Up, Down        one row back, forward (while paused)\n"
           "  I, O            the loop's in and out points at the current time\n"
           "  L               the loop on and off\n"
           "  Tab             show or hide the overlay\n";
}

int ParsePlayerArguments(int argc, char** argv, ZEB_PlayerOptions* options)
{
    bool from = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") options->help = true;
        else if (arg == "--version") options->version = true;
        else if (arg == "--edit") options->edit = true;
        else if (arg == "--no-intro") options->noIntro = true;
        else if (arg == "--window") options->window = true;
        else if (arg == "--demo" || arg == "--from" || arg == "--pattern" || arg == "--threads") {
            if (i + 1 >= argc) return BadArgument("%s needs a value", arg.c_str());
            const char* value = argv[++i];
            if (arg == "--demo") {
                if (*value == '\0') return BadArgument("--demo needs a folder%s", "");
                options->demoFolder = value;
            } else if (arg == "--from") {
                double seconds = 0.0;
                if (!ReadNumber(value, &seconds) || seconds < 0.0 || seconds > LongestDemoSeconds)
                    return BadArgument("--from takes seconds from 0 to 86400, not %s", value);
                options->fromTicks = static_cast<int32_t>(std::llround(seconds * TicksPerSecond));
                from = true;
            } else if (arg == "--threads") {
                static_assert(MaxWorkerThreads == 64, "the message below names the limit");
                char* end = nullptr;
                const long threads = std::strtol(value, &end, 10);
                if (end == value || *end != '\0' || threads < 1 || threads > MaxWorkerThreads)
                    return BadArgument("--threads takes a count from 1 to 64, not %s", value);
                options->threads = static_cast<int>(threads);
            } else {
                int pattern = 0, row = 0, used = 0;
                const int read = std::sscanf(value, "%d%n:%d%n", &pattern, &used, &row, &used);
                if (read < 1 || value[used] != '\0' || pattern < 0 || pattern > 100000 || row < 0 || row > 63)
                    return BadArgument("--pattern takes P or P:R (P from 0, R from 0 to 63), not %s", value);
                options->fromPattern = true;
                options->pattern = pattern;
                options->row = read >= 2 ? row : 0;
            }
        } else {
            return BadArgument("unknown argument %s", arg.c_str());
        }
    }
    if (from && options->fromPattern) return BadArgument("--from and --pattern %s", "exclude each other");
    return 0;
}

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
    // The author mode starts on any broken demo: an Engine.ini that does not read
    // is read as an empty one until it is fixed, and the check below shows why.
    bool settingsRead = true;
    if (options.edit) {
        ZEB_LiveReload probe(ForgetPlayerObjects);
        settingsRead = probe.CheckNow(ZEB_LiveReload::CheckSettingsRead) == ZEB_LiveReload::Step::Clean;
    }
    Configuration = new QN_INI(settingsRead ? "Engine.ini" : "/dev/null");
    ReportSoundtrackSettingProblems("zebplayer");
    SetSoundtrack(Mp3Soundtrack());
    Mp3Soundtrack()->Choose(SoundtrackChoiceOf(Configuration));
    double duration = DefaultDemoSeconds;
    char durationError[512];
    if (ReadDemoDuration(&duration, durationError, sizeof durationError) != 0) {
        std::fprintf(stderr, "zebplayer: %s\n", durationError);
        // The author mode plays the default length, in black with the error, until fixed.
        if (!options.edit) return 1;
        duration = DefaultDemoSeconds;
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
        // The run's end moves with the demo's time when it follows the sound.
        const int32_t drift = FollowSound(DemoEngine, InstalledSoundtrack());
        demoChrono.startTick =
            static_cast<int32_t>(static_cast<uint32_t>(demoChrono.startTick) - static_cast<uint32_t>(drift));
        if (demoChrono.Elapsed() > duration) break;
        DemoEngine->RenderFrame(ScreenSurface);
        PresentScreen();
    }
    return 0;
}
