// The surface core: construction, set-up from a declaration text, and the
// whole-surface operations (clear, copy, brighten, darken, scale, invert).
// Blits, picture files and drawing operations live in their own files.
#include "surface/ZEB_Surface.h"

#include "base/ZEB_FatalError.h"
#include "base/ZEB_Numbers.h"
#include "base/ZEB_Workers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

size_t PixelCount(const ZEB_Surface& surface)
{
    if (surface.pixels == nullptr || surface.width <= 0 || surface.height <= 0) return 0;
    return static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height);
}

// Pixels per piece of work given to a worker thread: 16 rows of the screen, which
// one core maps in about 4 us (so a whole screen stays on the caller).
constexpr size_t PixelsPerPiece = 8192;
constexpr int64_t PieceNanoseconds = 4'000;

// body(from, to) over consecutive ranges of the count pixels, split among the
// worker threads.
template <typename Body>
void ForEachPiece(size_t count, const Body& body)
{
    const int pieces = static_cast<int>((count + PixelsPerPiece - 1) / PixelsPerPiece);
    ForEachIndex(pieces, PieceNanoseconds, [&](int piece) {
        const size_t from = static_cast<size_t>(piece) * PixelsPerPiece;
        body(from, std::min(count, from + PixelsPerPiece));
    });
}

// Applies op to count pixels, eight at a time, so the compiler can keep the body
// in vector registers; the remainder goes one by one.
template <typename Op>
void MapRange(uint32_t* px, size_t count, Op op)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
        for (size_t k = 0; k < 8; ++k) px[i + k] = op(px[i + k]);
    for (; i < count; ++i) px[i] = op(px[i]);
}

// MapRange over the whole surface, a piece per worker (the pointer passed by value:
// a captured reference keeps the compiler from vectorising the loop).
template <typename Op>
void MapPixels(uint32_t* px, size_t count, Op op)
{
    ForEachPiece(count, [px, op](size_t from, size_t to) { MapRange(px + from, to - from, op); });
}

} // namespace

// Non-positive sizes give an empty surface, so width and height never promise
// pixels that were not allocated.
ZEB_Surface::ZEB_Surface(int w, int h)
{
    if (w <= 0 || h <= 0) return;
    width = w;
    height = h;
    pixels = new uint32_t[static_cast<size_t>(w) * static_cast<size_t>(h)];
}

ZEB_Surface::~ZEB_Surface()
{
    delete[] pixels;
}

void ZEB_Surface::InitFromText(char* text)
{
    char* p = text;
    while (*p == ' ') ++p;
    if (*p == '"') {
        // The last character of the whole text is taken to be the closing quote.
        text[std::strlen(text) - 1] = '\0';
        LoadPicture(p + 1);
        return;
    }
    // Read without wrapping: "4294967808 256" is refused, not taken for 512 x 256.
    long long w = 0, h = 0;
    const char* rest = ScanWholeNumber(p, &w);
    if (rest != nullptr) rest = ScanWholeNumber(rest, &h);
    if (rest == nullptr || w > MaxSide || h > MaxSide || h < 1 || w < 1) {
        ReportReason("surface \"%.64s\": width and height must be whole numbers from 1 to %d", p, MaxSide);
        FatalError("TAILLE DE LA SURFACE NON VALIDE");
    }
    delete[] pixels;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    pixels = new uint32_t[static_cast<size_t>(w) * static_cast<size_t>(h)];
}

void ZEB_Surface::Clear()
{
    const size_t count = PixelCount(*this);
    if (count != 0) std::memset(pixels, 0, count * sizeof(uint32_t));
}

// Copies this surface's pixel count from the source. A source holding fewer
// pixels (or none) leaves this surface untouched instead of being read past its end.
void ZEB_Surface::CopyFrom(const ZEB_Surface* source)
{
    if (source == nullptr || source == this) return;
    const size_t count = PixelCount(*this);
    if (count == 0 || PixelCount(*source) < count) return;
    ForEachPiece(count, [&](size_t from, size_t to) {
        std::memcpy(pixels + from, source->pixels + from, (to - from) * sizeof(uint32_t));
    });
}

// Brighten and Darken work on two lanes at once: red and blue in 0x00FF00FF, green
// alone; a ninth bit per lane catches the carry (or borrow) that saturates it.
// Amounts beyond 0..255 act as their nearest meaningful value (more than 255 is
// 255, a negative amount moves the other way).
void ZEB_Surface::Brighten(int amount)
{
    if (amount < 0) {
        Darken(amount < -255 ? 255 : -amount);
        return;
    }
    const uint32_t a = amount > 255 ? 255u : static_cast<uint32_t>(amount);
    MapPixels(pixels, PixelCount(*this), [a](uint32_t p) {
        uint32_t rb = (p & 0xFF00FFu) + (a << 16 | a);
        uint32_t g = (p & 0xFF00u) + (a << 8);
        const uint32_t rbCarry = rb & 0x1000100u;
        const uint32_t gCarry = g & 0x10000u;
        rb = (rb | (rbCarry - (rbCarry >> 8))) & 0xFF00FFu;
        g = (g | (gCarry - (gCarry >> 8))) & 0xFF00u;
        return rb | g;
    });
}

void ZEB_Surface::Darken(int amount)
{
    if (amount < 0) {
        Brighten(amount < -255 ? 255 : -amount);
        return;
    }
    const uint32_t a = amount > 255 ? 255u : static_cast<uint32_t>(amount);
    MapPixels(pixels, PixelCount(*this), [a](uint32_t p) {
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
void ZEB_Surface::ScaleBrightness(unsigned factor)
{
    const size_t count = PixelCount(*this);
    uint32_t* px = pixels;
    if (factor <= 256) {
        // No channel can grow, and red x factor still fits in the top 16 bits.
        MapPixels(px, count, [factor](uint32_t p) {
            return ((((p & 0xFF00FFu) * factor) >> 8) & 0xFF00FFu) | ((((p & 0xFF00u) * factor) >> 8) & 0xFF00u);
        });
        return;
    }
    MapPixels(px, count, [factor](uint32_t p) {
        uint32_t r = ((p >> 16 & 255) * factor) >> 8;
        uint32_t g = ((p >> 8 & 255) * factor) >> 8;
        uint32_t b = ((p & 255) * factor) >> 8;
        if (r > 255) r = 255;
        if (g > 255) g = 255;
        if (b > 255) b = 255;
        return r << 16 | g << 8 | b;
    });
}

void ZEB_Surface::Invert()
{
    MapPixels(pixels, PixelCount(*this), [](uint32_t p) { return 0xFFFFFFu - p; });
}
