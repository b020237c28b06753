// The smears' loops over the whole output, built once per instruction set
// (base/ZEB_CodeCopy.h). The output is 512 x 256, row stride 512.
#pragma once

#include "boxes/ZEB_PostProcessBoxes.h"

#include "base/ZEB_CodeCopy.h"

#include <cstdint>

// Rows taken together by rows(): the smear along a row is a chain from pixel to
// pixel, and SmearRowGroup independent chains (two vectors of eight rows where the
// copy has them) keep the processor busy.
constexpr int SmearRowGroup = 16;

struct ZEB_SmearLoops {
    // Rows first to first + SmearRowGroup - 1: column 0 becomes black, every other
    // pixel the mix of itself and the smeared pixel to its left.
    void (*rows)(uint32_t* pixels, int first, ZEB_SmearWeights w);
    // Row 0 becomes black, every pixel below the mix of itself and the smeared pixel
    // above it, with the weights w[0] (uniform) or w[x] of its column x (shaped).
    void (*columns)(uint32_t* pixels, ZEB_SmearWeights w);
    void (*columnsShaped)(uint32_t* pixels, const ZEB_SmearWeights* w);
};

ZEB_DECLARE_COPIES(ZEB_SmearLoops)
