// The four-neighbour blur's loops, built once per instruction set
// (base/ZEB_CodeCopy.h). Surfaces are 512 x 256, row stride 512.
#pragma once

#include "base/ZEB_CodeCopy.h"

#include <cstdint>

struct ZEB_NeighbourLoops {
    // Row y (1 to 254) of source into destination, another surface.
    void (*rowApart)(const uint32_t* source, uint32_t* destination, int y);
    // Rows first to first + count - 1 (within 1 to 254) in place, one after the
    // other, each pixel after the one to its left and the one above it.
    void (*rowsInPlace)(uint32_t* pixels, int first, int count);
    // The same over columns begin to end - 1 (within 1 to 510) only.
    void (*columnsInPlace)(uint32_t* pixels, int first, int count, int begin, int end);
};

ZEB_DECLARE_COPIES(ZEB_NeighbourLoops)
