// The player's run and its exit handler; the command line; the author mode's loop.
#include "player/ZEB_Player.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_Files.h"
#include "base/ZEB_LineProfile.h"
#include "base/ZEB_Screen.h"
#include "base/ZEB_Services.h"
#include "base/ZEB_Workers.h"
#include "boxes/ZEB_NeighbourBlur.h"
#include "engine/ZEB_DemoEngine.h"
#include "engine/ZEB_ParameterTrack.h"
#include "music/ZEB_Music.h"
#include "player/ZEB_AuthorState.h"
#include "player/ZEB_BackgroundLoad.h"
#include "player/ZEB_FrameShot.h"
#include "player/ZEB_KeyEditor.h"
#include "player/ZEB_LiveReload.h"
#include "player/ZEB_Overlay.h"
#include "player/ZEB_SoundPeaks.h"
#include "player/ZEB_SyncSession.h"
#include "player/ZEB_TimelineView.h"
#include "player/ZEB_Transport.h"
#include "startup/ZEB_Demo.h"
#include "startup/ZEB_DemoCheck.h"
#include "startup/ZEB_StartPicture.h"
#include "surface/ZEB_SmallFont.h"
#include "surface/ZEB_Surface.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

DisplayContext* Display = nullptr;
DisplayPicture FramePicture;

namespace {
// How long the author mode sleeps, at most, while nothing is to be drawn; less
// while a sync editor is connected, whose changes are to show at once.
constexpr int64_t IdleWaitNanoseconds = 50000000;
constexpr int64_t SyncIdleWaitNanoseconds = 5000000;
// How long the picture and the sound keep together before the moves that made
// them meet are said as one: 200 ms.
constexpr uint32_t SoundCalmTicks = 10;

// Presents the screen surface.
void PresentScreen()
{
    FramePicture.pixels = ScreenSurface->pixels;
    FramePicture.width = ScreenWidth;
    FramePicture.height = ScreenHeight;
    FramePicture.bytesPerRow = ScreenWidth * 4;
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
        const uint32_t ticks = hold ? 0u : TicksSince(startTick);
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

// The author mode's window title: the demo folder's name, then the program's.
std::string AuthorWindowTitle()
{
    char here[4096];
    std::string folder = getcwd(here, sizeof here) != nullptr ? here : "";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const size_t slash = folder.rfind('/');
    if (slash != std::string::npos && folder.size() > 1) folder = folder.substr(slash + 1);
    return folder.empty() ? "Zebrane - Orvalis" : folder + " - Zebrane - Orvalis";
}

// The author mode's frame loop with everything it keeps between frames.
class AuthorMode {
public:
    AuthorMode(int32_t durationTicks, std::string startError, const ZEB_LineSwitches& switches,
               std::unique_ptr<ZEB_SyncSession> syncSession)
        : transport(DemoEngine, Services().soundtrack, durationTicks), editor(DemoEngine), reload(CheckingSoundtrack()),
          shown(ScreenWidth * ScreenHeight), error(std::move(startError)), plainServices(Services()),
          sync(std::move(syncSession))
    {
        if (sync) sync->SetEngine(DemoEngine);
        ZEB_Services timed = plainServices;
        timed.lineProfile = &profile;
        InstallServices(timed);
        reload.Watch();
        secondStart = Display->platform->Nanoseconds();
        transport.SetLog(stderr);
        view.SetSwitches(switches);
        view.Rebuild(*DemoEngine, durationTicks, transport.Now());
        // Bookmarks and loop as the last session left them.
        keptState = ReadAuthorState(AuthorStateFile);
        transport.SetLoop(keptState.loopIn, keptState.loopOut, keptState.looping);
        transport.SetBookmarks(keptState.bookmarks);
        Display->pointerForPlayer = true;
        // Escape is ours: it first drops what is typed, and ends the run only twice.
        Display->escapeForPlayer = true;
        SetBoxBlurTraceCounted(true);
    }
    ~AuthorMode()
    {
        Display->escapeForPlayer = false;
        // A load under way reads the services: it ends first.
        load.Wait();
        InstallServices(plainServices);
        // The blur box's trace line once, with its count, where a plain run writes it.
        SetBoxBlurTraceCounted(false);
        if (CountedBoxBlurTraces() > 0)
            std::printf("%s (%lld times)\n", BoxBlurTraceLine, static_cast<long long>(CountedBoxBlurTraces()));
    }

    void Run()
    {
        for (;;) {
            if (DisplayPollEvent(Display) == 0) {
                ReportSoundDrift(true);
                return;
            }
            bool changed = DisplayTakeExposed(Display);
            bool control = false;
            const DisplayKey key = DisplayTakeKey(Display, &control);
            // One Escape arms the quit, a second one quits; any other key disarms it.
            if (key != DisplayKey::Other && key != DisplayKey::Escape && quitArmed) {
                quitArmed = false;
                changed = true;
            }
            if (key == DisplayKey::Escape) {
                if (!Cancel()) {
                    if (quitArmed) {
                        ReportSoundDrift(true);
                        return;
                    }
                    quitArmed = true;
                }
                changed = true;
            } else if (key == DisplayKey::Help) {
                keyCard = !keyCard;
                changed = true;
            } else if (key == DisplayKey::Tab) {
                overlay = !overlay;
                changed = true;
            } else if (key == DisplayKey::F12) {
                if (const std::string shot = SaveFrameShot(ShownSurface(), transport.Now()); !shot.empty())
                    std::fprintf(stderr, "zebplayer: saved %s\n", shot.c_str());
            } else if (control && view.HandleKey(key, *DemoEngine, transport, true)) {
                // Control with Up or Down scrolls the lanes, also while the key editor is open.
                changed = true;
            } else if (editor.HandleKey(key, control, transport)) {
                // The editor's own writes are no outside change to reload; the
                // timeline's gates and curves take the new keys.
                bool wrote = false;
                for (const ZEB_KeyEditor::Written& file : editor.TakeWritten()) {
                    reload.Accept(file.file, file.keys->Text());
                    wrote = true;
                }
                if (wrote) view.Rebuild(*DemoEngine, DemoLastTick(), transport.Now());
                // Undo and redo act with the editor closed too: the overlay says what they did.
                if (control && (key == DisplayKey::Z || key == DisplayKey::Y)) trackNote = editor.Status();
                changed = true;
            } else if (key == DisplayKey::V && !control) {
                StepShownSurface();
                changed = true;
            } else if (view.Visible() && view.Selected() >= 0 && key >= DisplayKey::Digit1 &&
                       key <= DisplayKey::Digit9) {
                ChooseParameter(static_cast<int>(key) - static_cast<int>(DisplayKey::Digit1));
                changed = true;
            } else if (key == DisplayKey::N) {
                MakeKeysTrack();
                changed = true;
            } else if (view.HandleKey(key, *DemoEngine, transport)) {
                // A mute or a solo changes the picture: a paused one is drawn again.
                if (key == DisplayKey::M || key == DisplayKey::S) transport.Redraw();
                changed = true;
            } else if (key != DisplayKey::Other) {
                const bool moved = transport.HandleKey(key);
                if (moved) KeepState();
                changed = moved || changed;
            }
            for (DisplayPointer pointer; DisplayTakePointer(Display, &pointer);)
                changed = view.HandlePointer(pointer, shownWidth, shownHeight, transport) || changed;
            changed = Reload() || changed;
            changed = FollowSound() || changed;
            changed = Sync() || changed;
            if (transport.BeforeFrame()) {
                ReportSoundDrift();
                const int64_t start = Display->platform->Nanoseconds();
                DemoEngine->RenderFrame(ScreenSurface);
                Measure(start, Display->platform->Nanoseconds());
                Present();
            } else if (changed) {
                Present();
            } else {
                DisplayWaitEvent(Display, sync && sync->Connected() ? SyncIdleWaitNanoseconds : IdleWaitNanoseconds);
            }
        }
    }

private:
    // The bookmarks and loop written to the state file when a key changed them.
    void KeepState()
    {
        ZEB_AuthorState now{transport.Bookmarks(), transport.LoopIn(), transport.LoopOut(), transport.Looping()};
        if (now == keptState) return;
        if (const std::string why = WriteAuthorState(AuthorStateFile, now); !why.empty())
            std::fprintf(stderr, "zebplayer: %s: the bookmarks and loop are not kept: %s\n", AuthorStateFile,
                         why.c_str());
        keptState = std::move(now);
    }

    // Escape before it quits: drops what the key editor has typed, else closes it,
    // else closes the key card. False when there was nothing to drop.
    bool Cancel()
    {
        if (editor.Cancel()) return true;
        if (!keyCard) return false;
        keyCard = false;
        return true;
    }

    // The soundtrack's waveform for the timeline and the key editor, measured on
    // its own thread; true when it has just come (or gone with a new soundtrack).
    bool FollowSound()
    {
        if (sound.Follow(plainServices.soundtrack, DemoSettings().soundtrack)) {
            view.SetSoundPeaks(nullptr);
            editor.SetSoundPeaks(nullptr);
            soundShown = false;
            return true;
        }
        if (soundShown || sound.Peaks() == nullptr) return false;
        view.SetSoundPeaks(sound.Peaks());
        editor.SetSoundPeaks(sound.Peaks());
        soundShown = true;
        return true;
    }

    // Each dropout once: the moves of one (the sound stands still for a while,
    // the picture follows it tick by tick) add up to one line, said once the two
    // have kept together for SoundCalmTicks. A device's own pace, a little fast or
    // slow, moves the picture a tick or two at a time, far apart: it follows
    // without a word.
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
        if (!ending && static_cast<uint32_t>(now) - static_cast<uint32_t>(lastDrift) < SoundCalmTicks) return;
        if (driftTicks > 2 * MaxSoundDriftTicks || driftTicks < -2 * MaxSoundDriftTicks)
            std::fprintf(stderr, "zebplayer: at %s the sound was %d ms %s the picture; the picture follows it\n",
                         OverlayTime(driftAt).c_str(),
                         (driftTicks < 0 ? -driftTicks : driftTicks) * (1000 / TicksPerSecond),
                         driftTicks < 0 ? "behind" : "ahead of");
        driftTicks = 0;
    }

    // The sync editor's commands, before the frame that shows them; true when the
    // overlay has something new to show.
    bool Sync()
    {
        if (!sync) return false;
        const bool changed = sync->Step(TickCount(), transport);
        editor.SetKeysSource(sync->Connected() ? "the sync editor" : "");
        bool wrote = false;
        for (const ZEB_KeysWritten& file : sync->TakeWritten()) {
            reload.Accept(file.file, file.keys->Text());
            wrote = true;
        }
        if (changed) view.Rebuild(*DemoEngine, DemoLastTick(), transport.Now());
        return changed || wrote;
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
        ZEB_CheckProblem problem;
        if (load.TakeOver(&problem) != 0) {
            error = FormatProblem(problem) + "\n";
            measuringGap = false;
            return;
        }
        transport.SetEngine(DemoEngine);
        editor.SetEngine(DemoEngine);
        if (sync) sync->SetEngine(DemoEngine);
        transport.SetDuration(DemoLastTick());
        transport.Redraw();
        view.Rebuild(*DemoEngine, DemoLastTick(), transport.Now());
        profile.lines.clear();
        profile.Clear();
        costliestCount = 0;
        // The loaded change's warnings stay on the overlay; a broken change checked
        // since keeps its report.
        loadedWarnings.clear();
        if (!brokenSinceLoad) {
            error = reload.Report();
            loadedWarnings = error;
        }
        reloadedFiles = reload.ChangedFiles();
        if (reloadedFiles.empty()) reloadedFiles = DemoSettings().script.value;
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
        const char* files = reloadedFiles.c_str();
        const double loadMs = reload.CheckMilliseconds() + load.LoadMilliseconds();
        // While paused no frame is due: the wait between two frames is the pause.
        if (transport.Paused())
            std::fprintf(stderr, "zebplayer: reloaded %s in %.0f ms while paused (checked in %.0f ms)\n", files, loadMs,
                         reload.CheckMilliseconds());
        else
            std::fprintf(stderr,
                         "zebplayer: reloaded %s in %.0f ms while it played (checked in %.0f ms); "
                         "frames at most %.0f ms apart\n",
                         files, loadMs, reload.CheckMilliseconds(), static_cast<double>(longestGapNs) * 1e-6);
        if (!loadedWarnings.empty()) std::fprintf(stderr, "zebplayer: with warnings:\n%s", loadedWarnings.c_str());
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
        // Only the waits between two frames shown while playing count.
        const bool playing = !transport.Paused();
        if (measuringGap && playing && lastPresentPlayed && lastPresentNs != 0)
            longestGapNs = std::max(longestGapNs, now - lastPresentNs);
        lastPresentNs = now;
        lastPresentPlayed = playing;
        PresentWithOverlay();
        ReportReloaded();
    }

    // 1 to 9 with a line selected: its parameter to make a keys track of.
    void ChooseParameter(int k)
    {
        const int line = view.Selected();
        const ZEB_DemoEngine::LineView wired = DemoEngine->WiringLine(line);
        if (k >= wired.functionCount) {
            trackNote = "line " + std::to_string(wired.scriptLine) + " has no parameter " + std::to_string(k);
            return;
        }
        chosenParameter = k;
        chosenLine = wired.scriptLine;
        trackNote = "parameter " + std::to_string(k) + " (" +
                    DemoEngine->FunctionName(DemoEngine->LineFunction(line, k)) + ") of line " +
                    std::to_string(wired.scriptLine) + ": N makes it a keys track";
    }

    // N: the chosen parameter of the selected line reads a new keys function, with
    // one key at the current row holding its value; the keys file first, then the
    // script, each in one step. The reload takes it, and the key editor opens on it;
    // Control Z takes both back as one step of the editor's history.
    void MakeKeysTrack()
    {
        const auto refuse = [&](const std::string& why) {
            trackNote = "N: " + why;
            std::fprintf(stderr, "zebplayer: no keys track: %s\n", why.c_str());
        };
        const int line = view.Visible() ? view.Selected() : -1;
        if (line < 0) return refuse("select a line in the timeline (T, then a click), then a parameter (1 to 9)");
        if (chosenParameter < 0 || DemoEngine->WiringLine(line).scriptLine != chosenLine)
            return refuse("choose the parameter first, 1 to 9");
        const std::string& scriptFile = DemoSettings().script.value;
        std::ifstream in(scriptFile, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) return refuse("cannot read " + scriptFile);
        const float value = DemoEngine->Function(DemoEngine->LineFunction(line, chosenParameter))->GetValue();
        ZEB_ParameterTrack made;
        const auto taken = [](const std::string& file) { return access(file.c_str(), F_OK) == 0; };
        if (const std::string why = MakeParameterTrack(*DemoEngine, text, line, chosenParameter, value,
                                                       static_cast<int>(ZEB_KeyEditor::CursorRowAt(transport.Now())),
                                                       taken, &made);
            !why.empty())
            return refuse(why);
        if (const std::string why = ReplaceFile(made.keysFile, made.keysText); !why.empty())
            return refuse("cannot write " + made.keysFile + ": " + why);
        if (const std::string why = ReplaceFile(scriptFile, made.script); !why.empty()) {
            std::remove(made.keysFile.c_str());
            return refuse("cannot write " + scriptFile + ": " + why);
        }
        const std::string report = "parameter " + std::to_string(chosenParameter) + " of line " +
                                   std::to_string(chosenLine) + " reads " + made.name + ", from " + made.keysFile +
                                   ": " + made.keysText;
        std::fprintf(stderr, "zebplayer: %s: %s", scriptFile.c_str(), report.c_str());
        editor.MadeKeysTrack(scriptFile, std::move(text), made.script, made.keysFile, made.keysText, report);
        trackNote = "parameter " + std::to_string(chosenParameter) + " of line " + std::to_string(chosenLine) +
                    " reads " + made.name + " (" + made.keysFile + ")";
        editor.OpenOnColumn(made.name);
        chosenParameter = -1;
    }

    // V: the window shows the script's surfaces in turn, then the screen again.
    // -1 for the screen.
    void StepShownSurface()
    {
        const int count = DemoEngine->SurfaceCount();
        shownSurface = shownSurface + 1 < count ? shownSurface + 1 : -1;
        if (shownSurface < 0) {
            std::fprintf(stderr, "zebplayer: showing the screen\n");
            return;
        }
        const ZEB_Surface& surface = ShownSurface();
        std::fprintf(stderr, "zebplayer: showing surface '%s' (%d x %d)\n", DemoEngine->SurfaceName(shownSurface),
                     surface.width, surface.height);
    }

    // The surface the window shows: the screen, or the one V chose while it is
    // still the engine's (a reload may have taken it away).
    const ZEB_Surface& ShownSurface()
    {
        if (shownSurface >= DemoEngine->SurfaceCount()) shownSurface = -1;
        if (shownSurface < 0) return *ScreenSurface;
        const ZEB_Surface* surface = DemoEngine->Surface(shownSurface);
        if (surface == nullptr || surface->pixels == nullptr || surface->width <= 0 || surface->height <= 0) {
            shownSurface = -1;
            return *ScreenSurface;
        }
        return *surface;
    }

    // Its name over the picture's top rows, on a darkened band.
    void NameShownSurface(int width, int height)
    {
        if (shownSurface < 0) return;
        const ZEB_Surface& surface = ShownSurface();
        char text[320];
        std::snprintf(text, sizeof text, "surface %.200s  %d x %d  (V: next)", DemoEngine->SurfaceName(shownSurface),
                      surface.width, surface.height);
        const int top = height / 2 - OverlayRowHeight;
        for (int y = std::max(top, 0); y < top + OverlayRowHeight && y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t& pixel = shown[static_cast<size_t>(y) * width + x];
                pixel = pixel >> 2 & 0x3F3F3F;
            }
        DrawSmallText(shown.data(), width, height, 2, top + 1, text, OverlayInk);
    }

    void PresentWithOverlay()
    {
        if (!overlay && !view.Visible() && !quitArmed && shownSurface < 0) {
            PresentScreen();
            shownWidth = ScreenWidth;
            shownHeight = ScreenHeight;
            return;
        }
        // The overlay's picture: the window's size over its whole magnification,
        // remade only when that changes; the screen copied onto it pixel by pixel.
        const DisplayRect target = DisplayTarget(Display, FramePicture.verticalScale);
        const int scale = OverlayScale(target.width, target.height);
        const int width = std::max(ScreenWidth, target.width / scale);
        const int height = std::max(ScreenHeight, target.height / scale);
        if (shown.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
            shown.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        const ZEB_Surface& picture = ShownSurface();
        for (int y = 0; y < height; ++y) {
            const uint32_t* from = picture.pixels +
                                   static_cast<size_t>(static_cast<int64_t>(y) * picture.height / height) *
                                       picture.width;
            uint32_t* to = shown.data() + static_cast<size_t>(y) * width;
            for (int x = 0; x < width; ++x) to[x] = from[static_cast<int64_t>(x) * picture.width / width];
        }
        // With the timeline up, the overlay stands above it and its list.
        const int bottom = view.Visible() ? ZEB_TimelineView::AreaFor(width, height).y - view.ListHeight(*DemoEngine)
                                          : height;
        if (overlay)
            DrawOverlayState(width, height, bottom);
        else if (quitArmed)
            DrawOverlayLastLine(shown.data(), width, height, OverlayStateOf(bottom));
        view.Draw(shown.data(), width, height, transport, *DemoEngine);
        NameShownSurface(width, height);
        FramePicture.pixels = shown.data();
        FramePicture.width = static_cast<uint32_t>(width);
        FramePicture.height = static_cast<uint32_t>(height);
        FramePicture.bytesPerRow = static_cast<uint32_t>(width) * 4;
        DisplayPresent(Display, &FramePicture);
        // Pointer events come in pixels of the picture presented.
        shownWidth = width;
        shownHeight = height;
    }

    void DrawOverlayState(int width, int height, int bottom)
    {
        DrawOverlay(shown.data(), width, height, OverlayStateOf(bottom));
        if (editor.Open()) editor.SetMatterSpans(&view.MatterSpans(*DemoEngine, transport.Now()));
        // Above the overlay's last line, which stands above the timeline when it is up.
        editor.Draw(shown.data(), width, height, transport.Now(), view.Visible() ? bottom - OverlayRowHeight : 0);
    }

    ZEB_OverlayState OverlayStateOf(int bottom)
    {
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
        if (sync) state.note = sync->Note(TickCount());
        if (state.note.empty()) state.note = trackNote;
        state.ended = transport.AtEnd();
        state.quitArmed = quitArmed;
        state.keyCard = keyCard;
        state.bottom = bottom;
        return state;
    }

    ZEB_Transport transport;
    ZEB_TimelineView view;
    ZEB_KeyEditor editor;
    ZEB_LiveReload reload;
    ZEB_BackgroundLoad load;
    ZEB_SoundPeaks sound;
    bool soundShown = false;
    ZEB_AuthorState keptState;    // as the state file holds it
    int shownSurface = -1;        // V's choice: a surface index, -1 for the screen
    int chosenParameter = -1;     // 1 to 9's choice on the selected line, for N
    int chosenLine = 0;           // that line's script line
    std::string trackNote;        // what 1 to 9 and N did, on the overlay
    bool loadWanted = false;      // a clean change waits for the load under way
    bool brokenSinceLoad = false; // a broken change came after the load began
    bool measuringGap = false;
    bool reportGap = false;
    int64_t lastPresentNs = 0;
    bool lastPresentPlayed = false;
    int64_t longestGapNs = 0;
    std::string loadedWarnings;   // said after the reload's line
    std::string reloadedFiles;    // the changed files the reload's line names
    int shownWidth = ScreenWidth; // the picture last presented
    int shownHeight = ScreenHeight;
    ZEB_LineProfile profile;
    std::vector<uint32_t> shown; // the screen with the overlay, for the display only
    std::string error;
    bool overlay = true;
    bool quitArmed = false; // one Escape taken
    bool keyCard = false;
    int64_t secondStart = 0;
    int frames = 0;
    double framesPerSecond = 0.0;
    double frameMs = 0.0;
    ZEB_OverlayLine costliest[3];
    int costliestCount = 0;
    ZEB_Services plainServices; // as they were before the author mode timed the lines
    std::unique_ptr<ZEB_SyncSession> sync; // with --sync
    // The picture's moves to follow the sound not yet said: in all, from when, and
    // the tick of the last one.
    int32_t driftTicks = 0;
    int32_t driftAt = 0;
    int32_t lastDrift = 0;
};

// The author mode's first loading: checked first, like a reload. A broken demo
// leaves an empty engine (a black screen) and the report, to be fixed while the
// player runs.
std::string LoadCheckedDemoScript(double framePeriodSeconds)
{
    ZEB_LiveReload check(CheckingSoundtrack());
    if (check.CheckNow() == ZEB_LiveReload::Step::Clean) {
        LoadDemoScript(framePeriodSeconds);
        // Warnings stop nothing: said once, and the overlay keeps to errors.
        if (!check.Report().empty())
            std::fprintf(stderr, "zebplayer: the demo loads, with warnings:\n%s", check.Report().c_str());
        return "";
    }
    std::fprintf(stderr, "zebplayer: the demo does not load; fix it and it plays:\n%s", check.Report().c_str());
    LoadNoScript(framePeriodSeconds);
    return check.Report();
}
} // namespace

void ReleaseAtExit()
{
    CloseDemo();
    DisplayClose(Display);
    Display = nullptr;
}

ZEB_Soundtrack* CheckingSoundtrack()
{
    // The check runs beside the soundtrack playing: the MP3 one has a twin for it.
    ZEB_Soundtrack* playing = Services().soundtrack;
    return playing == Mp3Soundtrack() ? Mp3CheckingSoundtrack() : playing;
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

    // The sync editor's host is looked up once, before anything shows.
    std::unique_ptr<ZEB_SyncSession> sync;
    if (options.sync) {
        sync = std::make_unique<ZEB_SyncSession>(options.syncHost, options.syncPort, stderr);
        if (const std::string why = sync->Resolve(); !why.empty()) {
            std::fprintf(stderr, "zebplayer: sync: %s\n", why.c_str());
            return 2;
        }
    }

    ZEB_DemoOpening opening;
    opening.folder = options.demoFolder;
    opening.restartClock = false; // the wall clock counts from the program's start
    opening.loadScript = false;   // once the display gives the frame period, behind the start picture
    // The author mode starts on any broken demo, black with its check's report
    // until it is fixed: an Engine.ini that does not read or a Duration that is no
    // length included.
    if (options.edit) {
        opening.keepOnBadSettings = true;
        opening.keepOnBadLength = true;
    }
    ZEB_CheckProblem problem;
    if (OpenDemo(opening, &problem) != 0) {
        std::fprintf(stderr, "zebplayer: %s\n", FormatProblem(problem).c_str());
        return 1;
    }

    Display = DisplayOpen(ScreenWidth, ScreenHeight, options.window);
    if (Display == nullptr) {
        CloseDemo(); // nothing of the demo was shown: nothing of it stays
        return -1;
    }
    // The author mode's window says which demo it edits; a plain run keeps its title.
    if (options.edit) DisplaySetTitle(Display, AuthorWindowTitle().c_str());
    // What the settings hold that cannot work (the author mode's check says it there).
    if (!options.edit)
        for (const ZEB_CheckProblem& found : CheckDemoSettings(DemoSettings(), Services().soundtrack))
            std::fprintf(stderr, "zebplayer: %s\n", FormatProblem(found).c_str());
    FramePicture.width = ScreenWidth;
    FramePicture.height = ScreenHeight;
    FramePicture.bytesPerRow = ScreenWidth * 4;
    FramePicture.pixelFormat = 2;
    FramePicture.verticalScale = 0xC000;

    ZEB_Surface* startPicture = nullptr;
    if (!options.noIntro) {
        startPicture = LoadStartPicture(DemoSettings().startImage, "zebplayer");
        ScreenSurface->CopyFrom(startPicture);
        PresentScreen();
    }

    // Boxes, functions and surfaces make their tables and load their files now,
    // behind the start picture; boxes that move by a step per frame read the
    // display's refresh period meanwhile.
    const double framePeriod = static_cast<double>(Display->pacer.Period()) * 1e-9;
    std::string startError;
    if (options.edit) startError = LoadCheckedDemoScript(framePeriod);
    else LoadDemoScript(framePeriod);

    // Mutes and solos must name wiring lines, except in the author mode, where the
    // lines may come with an edit.
    const ZEB_LineSwitches switches = LineSwitchesOf(options.mute, options.solo);
    if (const std::string unwired = DemoEngine->UnwiredSwitch(switches); !unwired.empty()) {
        std::fprintf(stderr, "zebplayer: %s\n", unwired.c_str());
        if (!options.edit) {
            delete startPicture;
            return 2;
        }
    }
    DemoEngine->SwitchLines(switches);

    if (startPicture != nullptr) {
        FadeStartPicture(startPicture);
        delete startPicture;
    }

    const int32_t lastTick = DemoLastTick();
    int32_t fromTicks = options.fromTicks;
    if (options.fromPattern) {
        // The row's time at the tempo the soundtrack's start sets.
        MusicTempo = DemoSettings().soundtrack.tempo;
        fromTicks = FirstTickOfRow(PatternStartRow(options.pattern) + options.row, MusicTempo);
        if (fromTicks < 0) fromTicks = lastTick;
    }
    if (fromTicks > lastTick) {
        std::fprintf(stderr,
                     "zebplayer: the start, %.2f s, is past the demo's end, %.2f s: starting at its last frame\n",
                     fromTicks * SecondsPerTick, lastTick * SecondsPerTick);
        fromTicks = lastTick;
    }

    if (options.edit) {
        StartDemo(fromTicks, true);
        AuthorMode author(lastTick, startError, switches, std::move(sync));
        author.Run();
        return 0;
    }
    StartDemo(fromTicks);

    // No pacing of its own: the display's presentation sets the frame rate, and
    // demo time comes from the stopwatches.
    for (;;) {
        if (DisplayPollEvent(Display) == 0) break;
        // The run's end moves with the demo's time when it follows the sound.
        FollowSound(DemoEngine, Services().soundtrack);
        if (DemoEnded()) break;
        DemoEngine->RenderFrame(ScreenSurface);
        PresentScreen();
    }
    return 0;
}
