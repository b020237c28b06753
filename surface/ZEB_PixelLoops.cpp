// The whole-surface pixel maps: brighten, darken, scale and invert, each a plain
// loop over the pixels that the compiler vectorises; and the additive blit's row.
#include "surface/ZEB_PixelLoops.h"

namespace {

template <typename Op>
void MapRange(uint32_t* px, size_t count, Op op)
{
    for (size_t i = 0; i < count; ++i) px[i] = op(px[i]);
}

// Brighten and Darken work on two lanes at once: red and blue in 0x00FF00FF, green
// alone; a ninth bit per lane catches the carry (or borrow) that saturates it.
void Brighten(uint32_t* px, size_t count, uint32_t a)
{
    MapRange(px, count, [a](uint32_t p) {
        uint32_t rb = (p & 0xFF00FFu) + (a << 16 | a);
        uint32_t g = (p & 0xFF00u) + (a << 8);
        const uint32_t rbCarry = rb & 0x1000100u;
        const uint32_t gCarry = g & 0x10000u;
        rb = (rb | (rbCarry - (rbCarry >> 8))) & 0xFF00FFu;
        g = (g | (gCarry - (gCarry >> 8))) & 0xFF00u;
        return rb | g;
    });
}

void Darken(uint32_t* px, size_t count, uint32_t a)
{
    MapRange(px, count, [a](uint32_t p) {
        uint32_t rb = ((p & 0xFF00FFu) | 0x1000100u) - (a << 16 | a);
        uint32_t g = ((p & 0xFF00u) | 0x10000u) - (a << 8);
        const uint32_t rbKeep = rb & 0x1000100u; // lanes that did not borrow
        const uint32_t gKeep = g & 0x10000u;
        rb &= (rbKeep - (rbKeep >> 8)) & 0xFF00FFu;
        g &= (gKeep - (gKeep >> 8)) & 0xFF00u;
        return rb | g;
    });
}

// factor / 256 per channel, in unsigned 32-bit arithmetic (so a huge factor wraps
// as it always has), saturating at 255.
void Scale(uint32_t* px, size_t count, uint32_t factor)
{
    if (factor <= 256) {
        // No channel can grow, and red x factor still fits in the top 16 bits.
        MapRange(px, count, [factor](uint32_t p) {
            return ((((p & 0xFF00FFu) * factor) >> 8) & 0xFF00FFu) | ((((p & 0xFF00u) * factor) >> 8) & 0xFF00u);
        });
        return;
    }
    MapRange(px, count, [factor](uint32_t p) {
        uint32_t r = ((p >> 16 & 255) * factor) >> 8;
        uint32_t g = ((p >> 8 & 255) * factor) >> 8;
        uint32_t b = ((p & 255) * factor) >> 8;
        if (r > 255) r = 255;
        if (g > 255) g = 255;
        if (b > 255) b = 255;
        return r << 16 | g << 8 | b;
    });
}

void Invert(uint32_t* px, size_t count)
{
    MapRange(px, count, [](uint32_t p) { return 0xFFFFFFu - p; });
}

// Every pixel is written, a transparent sample's with its old value chosen by a
// mask, so that the loop has no branch and vectorises, the samples gathered.
void AddScaledSamples(uint32_t* __restrict row, const uint32_t* __restrict source, const int32_t* __restrict columns,
                      int count, uint32_t alpha)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t s = source[columns[i]];
        const uint32_t d = row[i];
        const uint32_t keep = -static_cast<uint32_t>(s == 0);
        row[i] = (d & keep) | (AddScaledPixel(d, s, alpha) & ~keep);
    }
}

} // namespace

const ZEB_PixelLoops ZEB_THIS_COPY(ZEB_PixelLoops) = {Brighten, Darken, Scale, Invert, AddScaledSamples};
