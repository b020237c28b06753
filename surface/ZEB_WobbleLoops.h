// The sine wobble's rows, built once per instruction set (base/ZEB_CodeCopy.h).
#pragma once

#include "base/ZEB_CodeCopy.h"

#include <cstdint>

// The wobble's 16.16 walk along a row: the steps (R, S) and the scaling (F, A, B)
// from which the offset table is indexed.
struct ZEB_WobbleWalk {
    int32_t F, A, B, R, S;
};

struct ZEB_WobbleLoops {
    // Row y (0 to 255) of a 512 x 256 output: pixel x reads the source (512 x 256
    // read, rows wrapping) offset by offsets[] (256 entries of -16 to 15) at the
    // walk's two indices, the walk starting at (u, v). row and source do not overlap.
    void (*row)(uint32_t* row, const uint32_t* source, const int32_t* offsets, ZEB_WobbleWalk walk, int y, int32_t u,
                int32_t v);
    // The same where the source is the output itself: pixel by pixel, each read
    // after every write before it.
    void (*rowInPlace)(uint32_t* row, const uint32_t* source, const int32_t* offsets, ZEB_WobbleWalk walk, int y,
                       int32_t u, int32_t v);
};

ZEB_DECLARE_COPIES(ZEB_WobbleLoops)
