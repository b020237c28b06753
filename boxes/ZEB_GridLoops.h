// The deformation grid's block renderer, built once per instruction set
// (base/ZEB_CodeCopy.h): ZEB_FDGrid's three Draw functions.
#pragma once

#include "boxes/ZEB_FDGrid.h"

#include "base/ZEB_CodeCopy.h"

#include <cstdint>

struct ZEB_GridLoops {
    void (*drawSigned)(const ZEB_FDGrid& grid, uint32_t* output, const uint32_t* texture);
    void (*drawAdditive)(const ZEB_FDGrid& grid, uint32_t* output, const uint32_t* texture);
    void (*drawAdditiveHalfColumns)(const ZEB_FDGrid& grid, uint32_t* output, const uint32_t* picture);
};

ZEB_DECLARE_COPIES(ZEB_GridLoops)
