// The whole-surface pixel maps, built once per instruction set (base/ZEB_CodeCopy.h):
// each maps count pixels in place.
#pragma once

#include "base/ZEB_CodeCopy.h"

#include <cstddef>
#include <cstdint>

struct ZEB_PixelLoops {
    // Every channel + amount, at most 255 (amount 0 to 255).
    void (*brighten)(uint32_t* px, size_t count, uint32_t amount);
    // Every channel - amount, at least 0 (amount 0 to 255).
    void (*darken)(uint32_t* px, size_t count, uint32_t amount);
    // Every channel x factor / 256, in unsigned 32-bit arithmetic, at most 255.
    void (*scale)(uint32_t* px, size_t count, uint32_t factor);
    // 0xFFFFFF - pixel.
    void (*invert)(uint32_t* px, size_t count);
};

ZEB_DECLARE_COPIES(ZEB_PixelLoops)
