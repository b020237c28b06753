// The author mode's overlay: where the demo is (mm:ss.cc, pattern:row), how fast it
// runs (frames per second, this frame's ms), the three costliest wiring lines of the
// last second (ms per frame and their share of the whole), a reload's error or
// warnings (wrapped) and the keys, drawn in the small font, upper and lower case as
// written, over a copy of the screen that only the display sees. Readable at
// 512 x 256: one text row is 9 pixels, on a darkened band.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ZEB_OverlayLine {
    int scriptLine = 0;
    std::string box;
    double ms = 0.0;    // mean per frame in which it drew, over the last second
    double share = 0.0; // its part of all the lines' time then, 0 to 1
};

struct ZEB_OverlayState {
    int32_t ticks = 0;
    int pattern = 0;
    int row = 0;
    double framesPerSecond = 0.0;
    double frameMs = 0.0;
    bool paused = false;
    int32_t loopIn = -1;
    int32_t loopOut = -1;
    bool looping = false;
    ZEB_OverlayLine costliest[3];
    int costliestCount = 0;
    std::string error; // a reload's report, lines separated by '\n'; empty for none
    std::string note;  // under the first rows, in the overlay's ink: the sync editor's link
    bool ended = false;     // paused at the end of the demo
    bool quitArmed = false; // one Escape taken: the last line says a second one quits
    bool keyCard = false;   // the card of every key over the picture
    // The row the overlay stands above (the timeline's top, with the timeline up),
    // 0 for the picture's bottom: the errors and the last line keep above it.
    int bottom = 0;
};

constexpr int OverlayRowHeight = 9;
constexpr uint32_t OverlayInk = 0xFFFFFF;
constexpr uint32_t OverlayErrorInk = 0xFF7060;
constexpr uint32_t OverlayKeyInk = 0xFFE060; // the key card's keys
// The overlay's last line: the most used keys, and the one that shows the rest; after
// one Escape, what a second one does.
extern const char* const OverlayKeyHelp;
extern const char* const OverlayQuitHelp;
// The key card's rows (F1 or ?): each author-mode key and what it does, the
// transport's and the timeline's first, then the key editor's.
struct ZEB_KeyCardRow {
    const char* keys;
    const char* does;
};
extern const ZEB_KeyCardRow OverlayKeyCard[];
extern const int OverlayKeyCardRows;

class ZEB_DemoEngine;
struct ZEB_LineProfile;

// Up to three wiring lines of profile that cost most, costliest first, with the
// mean ms per frame and the box name from engine; returns how many.
int CostliestLines(const ZEB_LineProfile& profile, const ZEB_DemoEngine& engine, ZEB_OverlayLine lines[3]);

// The overlay is laid out on a picture of at least 512 x 256 and shown magnified by
// a whole factor: the largest that fits the target (the window or the full
// screen's rectangle) OverlayScale times, at least 1. The author mode draws it on a
// picture of the target's size divided by that factor, which the display then
// shows at the factor, so its letters stay sharp and grow with the window.
constexpr int OverlayBaseWidth = 512;
constexpr int OverlayBaseHeight = 256;
int OverlayScale(int targetWidth, int targetHeight);

// The rows of text (lines separated by '\n') at most columns wide: each line
// broken after the last space that fits, a word wider than a row cut.
std::vector<std::string> WrapOverlayText(const std::string& text, size_t columns);

// "mm:ss.cc" of ticks (1/50 s).
std::string OverlayTime(int32_t ticks);
// Draws the overlay into pixels (width x height, row stride width).
void DrawOverlay(uint32_t* pixels, int width, int height, const ZEB_OverlayState& state);
// Only the last line, for a hidden overlay that has something to say (Escape once).
void DrawOverlayLastLine(uint32_t* pixels, int width, int height, const ZEB_OverlayState& state);
