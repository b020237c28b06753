// The display's mode logic over ZEB_DisplayPlatform: opening full screen, the
// switches between full screen and desktop window, the scaling rectangles, the
// event rules and the pacing of presentations.
#include "display/ZEB_Display.h"

#include "base/ZEB_Services.h"

#include <csignal>
#include <cstdio>

namespace {

// On failure the mode stays as it was. Both callers arrive with None, so None itself marks the
// failure. The pacer takes its rate anew after each successful opening, since it depends on the
// platform's answer for the window now open.
bool EnterFullScreen(DisplayContext* display)
{
    if (!display->platform->EnterFullScreen(&display->modeWidth, &display->modeHeight)) return false;
    display->mode = DisplayMode::FullScreen;
    display->pacer.SetRate(display->platform->RefreshRate());
    return true;
}

// Does nothing in mode None, so closing a display after a failed switch does not close a window
// twice.
void LeaveCurrentMode(DisplayContext* display)
{
    if (display->mode == DisplayMode::FullScreen) display->platform->LeaveFullScreen();
    if (display->mode == DisplayMode::Desktop) display->platform->CloseDesktopWindow();
    display->mode = DisplayMode::None;
}

// A failed switch leaves no window open; the next poll then ends the run.
void SwitchMode(DisplayContext* display)
{
    // Kept first, because LeaveCurrentMode resets the mode to None and neither branch below would
    // then match.
    const DisplayMode from = display->mode;
    LeaveCurrentMode(display);
    if (from == DisplayMode::FullScreen) {
        // The window comes back at the size asked for at open, not at the size the user last
        // dragged it to.
        if (display->platform->OpenDesktopWindow(display->requestedWidth, display->requestedHeight)) {
            display->mode = DisplayMode::Desktop;
            display->pacer.SetRate(display->platform->RefreshRate());
        }
    } else if (from == DisplayMode::Desktop) {
        EnterFullScreen(display);
    }
}
// A left-button or pointer event for the player, mapped into the picture.
void KeepPointer(DisplayContext* display, DisplayPointer::Kind kind, int x, int y, int steps = 0)
{
    const DisplayRect& at = display->shownAt;
    // Until a picture has been presented shownAt is empty: there is nothing to map onto, and the
    // divisions below would be by zero.
    if (at.width <= 0 || at.height <= 0) return;
    DisplayPointer pointer;
    pointer.kind = kind;
    pointer.steps = steps;
    // Floor division, so a pixel left of the picture is -1, not 0.
    const auto floorDiv = [](int64_t a, int64_t b) { return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b)); };
    pointer.x = floorDiv(static_cast<int64_t>(x - at.x) * display->shownWidth, at.width);
    pointer.y = floorDiv(static_cast<int64_t>(y - at.y) * display->shownHeight, at.height);
    int& count = display->pointerCount;
    // Only a move directly after a move is replaced, so moves on either side of a press or release
    // keep their order.
    if (kind == DisplayPointer::Move && count > 0 && display->pointers[count - 1].kind == DisplayPointer::Move) {
        display->pointers[count - 1] = pointer;
        return;
    }
    if (count == DisplayContext::MaxPointers) {
        // The oldest goes; a release is never lost behind moves.
        for (int i = 1; i < count; ++i) display->pointers[i - 1] = display->pointers[i];
        // Frees the last slot for the append below, which would otherwise write past the array.
        --count;
    }
    display->pointers[count++] = pointer;
}
} // namespace

// Example: 1920 x 800 at scale 0.75 (49152) has shapeWidth 262144 and shapeHeight 147456. The mode
// is wider than the shape, so the height stays 800, the width is 800 * 262144 / 147456 = 1422 and
// x is (1920 - 1422) / 2 = 249.
DisplayRect FullScreenTarget(int modeWidth, int modeHeight, uint32_t verticalScale)
{
    // The shape as the fraction shapeHeight / shapeWidth, exact in 64 bits.
    const uint64_t shapeWidth = uint64_t{4} << 16;
    const uint64_t shapeHeight = uint64_t{3} * verticalScale;
    // A negative size counts as 0; converted to unsigned directly it would become huge.
    const uint64_t width = static_cast<uint64_t>(modeWidth > 0 ? modeWidth : 0);
    const uint64_t height = static_cast<uint64_t>(modeHeight > 0 ? modeHeight : 0);
    DisplayRect target;
    // Compares the two shapes by cross-multiplying, with no rounding: 1920 x 1080 at 0.75 gives
    // 283115520 on both sides and fills the mode exactly. A scale of 0 also lands here, which
    // keeps it out of the division by shapeHeight.
    if (width * shapeHeight <= height * shapeWidth) {
        // As wide as the mode: the mode is no wider than the shape.
        target.width = static_cast<int>(width);
        target.height = static_cast<int>(width * shapeHeight / shapeWidth);
    } else {
        // As high as the mode: the mode is wider (and shapeHeight is not 0).
        target.width = static_cast<int>(height * shapeWidth / shapeHeight);
        target.height = static_cast<int>(height);
    }
    target.x = (static_cast<int>(width) - target.width) / 2;
    target.y = (static_cast<int>(height) - target.height) / 2;
    return target;
}

void ZEB_FramePacer::SetRate(int refreshRate)
{
    if (refreshRate <= 0) refreshRate = 60;
    // Whole nanoseconds, rounded down: 60 Hz gives 16666666.
    period = 1000000000 / refreshRate;
}

// With a period of 16666666, a call 10000000 after the last presentation sleeps 6666666. The clock
// is read again after the sleep because it may overrun, and the next period counts from that real
// time, so a late frame is not made up for by a shorter gap.
void ZEB_FramePacer::Wait(ZEB_DisplayPlatform* platform)
{
    int64_t now = platform->Nanoseconds();
    // The first call never sleeps: lastPresent holds no real time yet.
    if (started && now - lastPresent < period) {
        platform->SleepNanoseconds(period - (now - lastPresent));
        now = platform->Nanoseconds();
    }
    lastPresent = now;
    started = true;
}

// Does not close an open window; DisplayClose leaves the mode first, and DisplayOpen deletes a
// context only when no mode was entered.
DisplayContext::~DisplayContext()
{
    delete platform;
}

namespace {
// A hang-up (the terminal closed) ends the run as SIGINT and SIGTERM do through the
// backend's quit: noted here, acted on by the next poll with no event queued, so
// that what is under way (a key editor's save) ends first.
volatile std::sig_atomic_t hangUpSeen = 0;
// The SIGHUP action found by DisplayOpen, put back by DisplayClose. There is one slot for the
// process, so it serves one open display at a time.
struct sigaction hangUpBefore;

// Only sets a flag, as little else is allowed inside a signal handler.
void NoteHangUp(int)
{
    hangUpSeen = 1;
}
} // namespace

DisplayContext* DisplayOpen(int width, int height, bool window)
{
    const DisplayPlatformFactory factory = Services().display;
    if (factory == nullptr) {
        std::fprintf(stderr, "display: no display backend installed\n");
        return nullptr;
    }
    ZEB_DisplayPlatform* platform = factory();
    if (platform == nullptr) return nullptr;
    DisplayContext* display = new DisplayContext;
    // From here the context owns the platform, so deleting the context on a failure below releases
    // both.
    display->platform = platform;
    display->requestedWidth = width;
    display->requestedHeight = height;
    if (window) {
        if (!platform->OpenDesktopWindow(width, height)) {
            delete display;
            return nullptr;
        }
        display->mode = DisplayMode::Desktop;
        display->pacer.SetRate(platform->RefreshRate());
    } else if (!EnterFullScreen(display)) {
        delete display;
        return nullptr;
    }
    // Cleared before the handler goes in, so a hang-up noted during an earlier display does not
    // end this one. Installing it last means a failed open leaves the SIGHUP action untouched.
    hangUpSeen = 0;
    struct sigaction hangUp = {};
    hangUp.sa_handler = NoteHangUp;
    sigemptyset(&hangUp.sa_mask);
    hangUp.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &hangUp, &hangUpBefore);
    return display;
}

void DisplayClose(DisplayContext* display)
{
    if (display == nullptr) return;
    sigaction(SIGHUP, &hangUpBefore, nullptr);
    LeaveCurrentMode(display);
    delete display;
}

void DisplayPresent(DisplayContext* display, const DisplayPicture* picture)
{
    if (display == nullptr || picture == nullptr || picture->pixels == nullptr) return;
    const DisplayRect target = DisplayTarget(display, picture->verticalScale);
    if (display->mode == DisplayMode::None) return;
    display->pacer.Wait(display->platform);
    display->platform->Show(*picture, target);
    // Kept for KeepPointer, which maps events against the picture now on view, not the one to
    // come.
    display->shownAt = target;
    display->shownWidth = static_cast<int>(picture->width & 0xFFFF);
    display->shownHeight = static_cast<int>(picture->height & 0xFFFF);
}

// In the desktop window verticalScale plays no part: the picture is stretched over the whole inner
// area.
DisplayRect DisplayTarget(DisplayContext* display, uint32_t verticalScale)
{
    DisplayRect target;
    if (display == nullptr) return target;
    if (display->mode == DisplayMode::FullScreen)
        target = FullScreenTarget(display->modeWidth, display->modeHeight, verticalScale);
    else if (display->mode == DisplayMode::Desktop)
        display->platform->InnerSize(&target.width, &target.height);
    return target;
}

int DisplayPollEvent(DisplayContext* display)
{
    if (display == nullptr || display->mode == DisplayMode::None || display->quitRequested) return 0;
    DisplayEvent event;
    if (!display->platform->NextEvent(&event)) {
        // Looked at only once the queue is empty; turning it into quitRequested makes every later
        // poll return 0 as well.
        if (hangUpSeen == 0) return -1;
        display->quitRequested = true;
        return 0;
    }
    switch (event.kind) {
    case DisplayEventKind::ButtonPress:
    case DisplayEventKind::ButtonRelease:
        if (event.button != DisplayButton::Left) return -1;
        if (display->pointerForPlayer) {
            KeepPointer(display,
                        event.kind == DisplayEventKind::ButtonPress ? DisplayPointer::Press : DisplayPointer::Release,
                        event.x, event.y);
            return -1;
        }
        // Only the press stops the run; the release that follows a click is ignored.
        if (display->mode == DisplayMode::FullScreen && event.kind == DisplayEventKind::ButtonPress) return 0;
        return -1;
    case DisplayEventKind::PointerMove:
        if (display->pointerForPlayer) KeepPointer(display, DisplayPointer::Move, event.x, event.y);
        return -1;
    case DisplayEventKind::Wheel:
        if (display->pointerForPlayer && event.steps != 0)
            KeepPointer(display, DisplayPointer::Wheel, event.x, event.y, event.steps);
        return -1;
    case DisplayEventKind::Exposed:
        display->exposed = true;
        return -1;
    case DisplayEventKind::KeyPress:
        // Without this, holding F or Space down would keep switching modes.
        if (event.repeat) return -1;
        if (event.key == DisplayKey::Escape && !display->escapeForPlayer) return 0;
        if (event.key == DisplayKey::F || event.key == DisplayKey::Space) SwitchMode(display);
        else {
            // There is one slot: a second press before DisplayTakeKey replaces the first. Escape
            // arrives here too when escapeForPlayer is set.
            display->lastKey = event.key;
            display->lastKeyControl = event.control;
        }
        return -1;
    case DisplayEventKind::CloseWindow:
        // Unlike a quit this is not remembered, so a caller that polls again goes on.
        return 0;
    case DisplayEventKind::Quit:
        // A quit asks the whole run to end, not just the fade: it stays in force.
        display->quitRequested = true;
        return 0;
    default:
        return -1;
    }
}

DisplayKey DisplayTakeKey(DisplayContext* display, bool* control)
{
    // Written before the null check, so the caller's flag is set on every path.
    if (control != nullptr) *control = false;
    if (display == nullptr) return DisplayKey::Other;
    const DisplayKey key = display->lastKey;
    if (control != nullptr) *control = display->lastKeyControl;
    display->lastKey = DisplayKey::Other;
    display->lastKeyControl = false;
    return key;
}

bool DisplayTakePointer(DisplayContext* display, DisplayPointer* pointer)
{
    if (display == nullptr || display->pointerCount == 0) return false;
    *pointer = display->pointers[0];
    // Moves the rest down one place, keeping the oldest at index 0.
    for (int i = 1; i < display->pointerCount; ++i) display->pointers[i - 1] = display->pointers[i];
    --display->pointerCount;
    return true;
}

bool DisplayTakeExposed(DisplayContext* display)
{
    if (display == nullptr || !display->exposed) return false;
    display->exposed = false;
    return true;
}

void DisplaySetTitle(DisplayContext* display, const char* title)
{
    if (display != nullptr) display->platform->SetTitle(title);
}

void DisplayWaitEvent(DisplayContext* display, int64_t timeoutNanoseconds)
{
    // Returns at once with no window open, so the caller gets to the poll that stops the run
    // instead of sleeping.
    if (display == nullptr || display->mode == DisplayMode::None) return;
    display->platform->WaitForEvent(timeoutNanoseconds);
}
