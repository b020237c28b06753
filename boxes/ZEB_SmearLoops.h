// The smears' loops over the whole output, built once per instruction set
// (base/ZEB_CodeCopy.h). The output is 512 x 256, row stride 512.
#pragma once

#include "boxes/ZEB_PostProcessBoxes.h"

#include "base/ZEB_CodeCopy.h"

#include <cstdint>

struct ZEB_SmearLoops {
    // Row 0 becomes black, every pixel below the mix of itself and the smeared pixel
    // above it, with the weights w[0] (uniform) or w[x] of its column x (shaped).
    void (*columns)(uint32_t* pixels, ZEB_SmearWeights w);
    void (*columnsShaped)(uint32_t* pixels, const ZEB_SmearWeights* w);
};

ZEB_DECLARE_COPIES(ZEB_SmearLoops)
