// The radial smear's wedges, built once per instruction set (base/ZEB_CodeCopy.h).
#pragma once

#include "base/ZEB_CodeCopy.h"

#include <cstdint>

// Two wedges per quadrant about the centre: the steep one (nearer the vertical
// axis) and the shallow one.
constexpr int RadialWedges = 8;

struct ZEB_RadialLoops {
    // Wedge 0 to RadialWedges - 1 of the 512 x 256 pixels about (cx, cy), 2 <= cx <= 510
    // and 2 <= cy <= 254, once the eight rays from the centre are drawn. The wedges
    // read and write nothing of each other.
    void (*wedge)(uint32_t* pixels, int cx, int cy, int wedge);
};

ZEB_DECLARE_COPIES(ZEB_RadialLoops)
