// The whole-surface pixel maps, built once per instruction set (base/ZEB_CodeCopy.h):
// each maps count pixels in place; and the row of a zoomed additive blit.
#pragma once

#include "base/ZEB_CodeCopy.h"

#include <cstddef>
#include <cstdint>

// d plus s x alpha / 256 per channel, saturating at 255: the scaled channel is
// (c x alpha) >> 8 in unsigned 32-bit arithmetic with its low 8 bits kept, so alpha
// 256 is full strength and larger values wrap.
inline uint32_t AddScaledPixel(uint32_t d, uint32_t s, uint32_t alpha)
{
    const auto channel = [&](int shift) {
        const uint32_t scaled = (((s >> shift) & 255u) * alpha >> 8) & 255u;
        const uint32_t sum = ((d >> shift) & 255u) + scaled;
        return (sum < 255u ? sum : 255u) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

struct ZEB_PixelLoops {
    // Every channel + amount, at most 255 (amount 0 to 255).
    void (*brighten)(uint32_t* px, size_t count, uint32_t amount);
    // Every channel - amount, at least 0 (amount 0 to 255).
    void (*darken)(uint32_t* px, size_t count, uint32_t amount);
    // Every channel x factor / 256, in unsigned 32-bit arithmetic, at most 255.
    void (*scale)(uint32_t* px, size_t count, uint32_t factor);
    // 0xFFFFFF - pixel.
    void (*invert)(uint32_t* px, size_t count);
    // row[i] = AddScaledPixel(row[i], source[columns[i]], alpha) for 0 <= i < count,
    // except where that source pixel is 0 (transparent). row must not overlap source.
    void (*addScaledSamples)(uint32_t* row, const uint32_t* source, const int32_t* columns, int count, uint32_t alpha);
};

ZEB_DECLARE_COPIES(ZEB_PixelLoops)
