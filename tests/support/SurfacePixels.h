// Surface helpers for tests and benchmarks: one value or a fixed pattern into every
// pixel, and the pixels read back.
#pragma once

#include "surface/ZEB_Surface.h"

#include <algorithm>
#include <cstdint>
#include <vector>

inline uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return r << 16 | g << 8 | b;
}

inline void Fill(ZEB_Surface& s, uint32_t pixel)
{
    std::fill(s.pixels, s.pixels + s.width * s.height, pixel);
}

inline std::vector<uint32_t> PixelsOf(const ZEB_Surface& s)
{
    return std::vector<uint32_t>(s.pixels, s.pixels + static_cast<size_t>(s.width) * s.height);
}

inline uint32_t At(const ZEB_Surface& s, int x, int y)
{
    return s.pixels[y * s.width + x];
}

// Pixel i = first + i x step, kept to 24 bits (modulo 2^32 before that). Step 1 makes
// every pixel name its own place; a step such as 0x010203 changes all three
// channels from each pixel to the next.
inline void PaintSequence(ZEB_Surface& s, uint32_t first, uint32_t step)
{
    for (int i = 0; i < s.width * s.height; ++i) s.pixels[i] = (first + static_cast<uint32_t>(i) * step) & 0xFFFFFFu;
}

// Every pixel its own index (row x width + column): a pixel copied from this
// picture tells where it was read.
inline void PaintAddresses(ZEB_Surface& s)
{
    PaintSequence(s, 0, 1);
}

// A fixed scramble of all channels: the index times 2654435761 (Knuth's
// multiplicative hash), kept to 24 bits.
inline void PaintNoise(ZEB_Surface& s)
{
    PaintSequence(s, 0, 2654435761u);
}

// A fixed pseudo-random picture: the top 24 bits of a linear congruential sequence
// started at seed.
inline void FillNoise(ZEB_Surface& s, uint32_t seed)
{
    for (int i = 0; i < s.width * s.height; ++i) {
        seed = seed * 1664525u + 1013904223u;
        s.pixels[i] = seed >> 8;
    }
}
