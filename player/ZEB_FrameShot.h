// The author mode's frame shot: the screen as the demo drew it (no overlay, no
// timeline) saved as a PNG file in the demo folder, named after its demo time.
#pragma once

#include <cstdint>
#include <string>

class ZEB_Surface;

// The file name for a shot at ticks: "shot-TTTTTT.png" (the tick, six digits or
// more), or "shot-TTTTTT-N.png" from N = 2 when that name is taken in the current
// folder.
std::string FrameShotName(int32_t ticks);
// Writes screen as that file in the current folder (the demo's); its name, or
// empty when it could not be written (with the reason on standard error).
std::string SaveFrameShot(const ZEB_Surface& screen, int32_t ticks);
