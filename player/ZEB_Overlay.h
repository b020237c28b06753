// The author mode's overlay: where the demo is (mm:ss.cc, pattern:row), how fast it
// runs (frames per second, this frame's ms), the three costliest wiring lines of the
// last second, a reload's error and the keys, drawn in the small font over a copy
// of the screen that only the display sees. Readable at 512 x 256: one text row
// is 9 pixels, on a darkened band.
#pragma once

#include <cstdint>
#include <string>

struct ZEB_OverlayLine {
    int scriptLine = 0;
    std::string box;
    double ms = 0.0; // mean per frame over the last second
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
};

constexpr int OverlayRowHeight = 9;
constexpr uint32_t OverlayInk = 0xFFFFFF;
constexpr uint32_t OverlayErrorInk = 0xFF7060;
// The keys, as the overlay's last line shows them.
extern const char* const OverlayKeyHelp;

class ZEB_DemoEngine;
struct ZEB_LineProfile;

// Up to three wiring lines of profile that cost most, costliest first, with the
// mean ms per frame and the box name from engine; returns how many.
int CostliestLines(const ZEB_LineProfile& profile, const ZEB_DemoEngine& engine, ZEB_OverlayLine lines[3]);

// "mm:ss.cc" of ticks (1/50 s).
std::string OverlayTime(int32_t ticks);
// Draws the overlay into pixels (width x height, row stride width).
void DrawOverlay(uint32_t* pixels, int width, int height, const ZEB_OverlayState& state);
