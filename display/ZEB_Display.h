// The display: shows the 512 x 256 screen surface full screen or in a resizable
// desktop window, and hands the player its few commands (switch, stop). The mode
// logic, the scaling rectangles, the key rules and the pacing live here; the
// windowing system is reached only through ZEB_DisplayPlatform (SDL in the player,
// a test double in the tests).
#pragma once

#include "base/ZEB_Services.h"

#include <cstdint>

// The frame record the main program fills in once and hands over every frame.
// Only the low 16 bits of width, height and bytesPerRow are used.
struct DisplayPicture {
    uint32_t* pixels = nullptr; // 0x00RRGGBB words, set before each frame
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerRow = 0;
    uint32_t pixelFormat = 0;   // 2: 32-bit words, top byte ignored, then red, green, blue
    uint32_t verticalScale = 0; // the picture's shape, unsigned 16.16: the part of a 4:3 screen's
                                // height it covers across the whole width (0.75: 16:9)
};

// Target rectangle of a scaled copy, in pixels of the screen or window.
struct DisplayRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Full screen: the largest rectangle of the picture's shape (width : height =
// 4 : 3 x verticalScale) that fits the mode, centred, sizes and offsets rounded
// down. On a 4:3 mode that is the whole width and (modeHeight x verticalScale) >> 16
// lines: 640 x 360 at line 60 on 640 x 480 for the player's 16:9. Other modes get
// the same shape instead of a stretched one, with black bands at the sides or
// above and below.
DisplayRect FullScreenTarget(int modeWidth, int modeHeight, uint32_t verticalScale);

// One input event as the platform reports it.
// Exposed: the window's picture was lost or its size changed, so the last one must be
// shown again. Wheel: the mouse wheel turned, by steps (positive away from the user).
enum class DisplayEventKind {
    KeyPress,
    KeyRelease,
    ButtonPress,
    ButtonRelease,
    PointerMove,
    Wheel,
    CloseWindow,
    Quit,
    Exposed,
    Other
};
// Escape, F and Space are the display's own (the author mode takes Escape); the
// others are the author mode's. The digits, the point, the minus, Enter and
// Backspace type numbers into the key editor, the main keyboard's and the keypad's
// alike. Help is F1 or the key of '?' and '/'.
// clang-format off
enum class DisplayKey {
    Escape, F, Space, P, I, O, L, Tab, Left, Right, Up, Down, PageUp, PageDown, Home,
    K, J, C, V, Enter, Backspace, Delete, Minus, Period,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    T, M, S, LeftBracket, RightBracket, F12, Help, Z, Y, B, Comma, N,
    Other
};
// clang-format on
enum class DisplayButton { Left, Middle, Right, Other };

struct DisplayEvent {
    DisplayEventKind kind = DisplayEventKind::Other;
    DisplayKey key = DisplayKey::Other;          // key events
    bool repeat = false;                         // key events: an auto-repeat, not a press
    bool control = false;                        // key events: with a Control key held
    DisplayButton button = DisplayButton::Other; // button events
    int x = 0, y = 0;                            // button, pointer and wheel events: window pixels
    int steps = 0;                               // wheel events: positive away from the user
};

// A pointer event handed to the player (DisplayTakePointer), in pixels of the
// picture last presented: (0, 0) is its top-left pixel wherever it is shown.
struct DisplayPointer {
    enum Kind { Press, Move, Release, Wheel };
    Kind kind = Move;
    int x = 0, y = 0;
    int steps = 0; // Wheel: positive away from the user
};

// What the display asks of a windowing system. At most one of the two windows is
// open at a time; the display opens and closes them in pairs.
class ZEB_DisplayPlatform {
public:
    virtual ~ZEB_DisplayPlatform() = default;

    // Full screen on the desktop's display mode, pointer hidden. True on success,
    // with the mode's size.
    virtual bool EnterFullScreen(int* modeWidth, int* modeHeight) = 0;
    virtual void LeaveFullScreen() = 0;
    // Resizable desktop window of that inner size; minimum outer size 100 x 84.
    virtual bool OpenDesktopWindow(int innerWidth, int innerHeight) = 0;
    virtual void CloseDesktopWindow() = 0;
    // Current inner (drawing area) size of the open window.
    virtual void InnerSize(int* width, int* height) = 0;

    // Scales the picture (nearest neighbour) into target, black everywhere else,
    // and shows it; waits for the vertical blank where the display offers it.
    virtual void Show(const DisplayPicture& picture, const DisplayRect& target) = 0;
    // Takes one pending event; false when there is none.
    virtual bool NextEvent(DisplayEvent* event) = 0;
    // Sleeps until an event is pending or timeout has passed, whichever is first.
    virtual void WaitForEvent(int64_t timeoutNanoseconds) = 0;

    // The window's title, for the one open now and those opened later.
    virtual void SetTitle(const char* title) { (void)title; }

    // The display's refresh rate in Hz, 0 when unknown.
    virtual int RefreshRate() = 0;
    // Monotonic time and a sleep, both in nanoseconds, for pacing.
    virtual int64_t Nanoseconds() = 0;
    virtual void SleepNanoseconds(int64_t duration) = 0;
};

// Makes the platform of a display being opened; null (with the reason on standard
// error) when the windowing system is not available. DisplayOpen uses the one the
// services hold (ZEB_Services::display); with none it fails.
using DisplayPlatformFactory = ZEB_DisplayBackend;

// Keeps presentations at least one refresh period apart, so that a display that
// does not wait for its vertical blank (a virtual one) is not driven faster than
// its refresh rate. Where the wait works, presentations are already that far apart
// and the pacer never sleeps.
class ZEB_FramePacer {
public:
    // refreshRate in Hz; 0 or less counts as 60.
    void SetRate(int refreshRate);
    int64_t Period() const { return period; }
    // Call right before each presentation; sleeps through the platform when the
    // previous one was less than a period ago.
    void Wait(ZEB_DisplayPlatform* platform);

private:
    int64_t period = 1000000000 / 60;
    int64_t lastPresent = 0;
    bool started = false;
};

enum class DisplayMode { None, FullScreen, Desktop };

// The state of an open display.
class DisplayContext {
public:
    ZEB_DisplayPlatform* platform = nullptr; // owned
    int requestedWidth = 0;                  // size asked for at open: the desktop window's
    int requestedHeight = 0;                 // first inner size
    int modeWidth = 0;                       // full screen size
    int modeHeight = 0;
    DisplayMode mode = DisplayMode::None;    // None after a failed switch: the next poll stops
    bool quitRequested = false;              // a quit (signal, session end) seen: every poll stops
    DisplayKey lastKey = DisplayKey::Other;  // a press the display has no use for, until taken
    bool lastKeyControl = false;             // that press had a Control key held
    ZEB_FramePacer pacer;
    // The author mode takes the left button, the wheel and the pointer
    // (DisplayTakePointer): a click then no longer ends a full-screen run.
    bool pointerForPlayer = false;
    // The author mode takes Escape as a key (DisplayTakeKey): it no longer stops.
    bool escapeForPlayer = false;
    bool exposed = false;                  // an Exposed event seen, until taken
    static constexpr int MaxPointers = 16; // pointer events kept until taken
    DisplayPointer pointers[MaxPointers];
    int pointerCount = 0;
    DisplayRect shownAt; // where the last picture went, and its size
    int shownWidth = 0, shownHeight = 0;

    ~DisplayContext();
};

// Opens the display full screen (or, with window, in the desktop window of that
// inner size). Null when the platform or the mode is not available (everything
// opened so far is closed again).
DisplayContext* DisplayOpen(int width, int height, bool window = false);
// Closes whatever is open and releases the context; null is ignored.
void DisplayClose(DisplayContext* display);
// Shows one frame, scaled to the full screen or to the window's current inner size.
void DisplayPresent(DisplayContext* display, const DisplayPicture* picture);
// Where the next frame of that shape goes: the full screen's rectangle or the
// window's inner size; empty while nothing is open.
DisplayRect DisplayTarget(DisplayContext* display, uint32_t verticalScale);
// Handles at most one event. 0: stop the run; -1: go on. F or Space switch modes;
// Escape stops (unless escapeForPlayer); a left click stops in full screen only; the close button and a quit
// stop. Key repeats and releases do nothing. Other key presses are kept for
// DisplayTakeKey.
int DisplayPollEvent(DisplayContext* display);
// The key of the last press DisplayPollEvent did not act on, once; Other when none.
// control, when given, tells whether a Control key was held with it.
DisplayKey DisplayTakeKey(DisplayContext* display, bool* control = nullptr);
// With pointerForPlayer: the oldest left-button press, pointer move, release or
// wheel turn DisplayPollEvent kept, in picture pixels; false when there is none.
// Moves in a row are kept as the last of them.
bool DisplayTakePointer(DisplayContext* display, DisplayPointer* pointer);
// Whether the window was exposed or resized since the last call: the picture is
// to be presented again.
bool DisplayTakeExposed(DisplayContext* display);
// The window's title.
void DisplaySetTitle(DisplayContext* display, const char* title);
// Sleeps until an event is pending, at most timeout; for a player with nothing to draw.
void DisplayWaitEvent(DisplayContext* display, int64_t timeoutNanoseconds);
