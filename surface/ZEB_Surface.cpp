// The surface core: construction, set-up from a declaration text, and the
// whole-surface operations (clear, copy, brighten, darken, scale, invert).
// Blits, picture files and drawing operations live in their own files.
#include "surface/ZEB_Surface.h"

#include "surface/ZEB_PixelLoops.h"

#include "base/ZEB_CodeCopy.h"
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

// One of the pixel maps of ZEB_PixelLoops.h over the whole surface, a piece per
// worker.
template <typename Map, typename... Arguments>
void MapPixels(uint32_t* px, size_t count, Map map, Arguments... arguments)
{
    ForEachPiece(count, [=](size_t from, size_t to) { map(px + from, to - from, arguments...); });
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

bool ZEB_Surface::SharesPixelsWith(const ZEB_Surface* other) const
{
    const auto begin = [](const ZEB_Surface* s) { return reinterpret_cast<uintptr_t>(s->pixels); };
    const auto end = [&](const ZEB_Surface* s) {
        return begin(s) + static_cast<uintptr_t>(s->width) * static_cast<uintptr_t>(s->height) * sizeof(uint32_t);
    };
    return begin(this) < end(other) && begin(other) < end(this);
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
        LoadError("TAILLE DE LA SURFACE NON VALIDE");
        return;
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

// Amounts beyond 0..255 act as their nearest meaningful value (more than 255 is
// 255, a negative amount moves the other way).
void ZEB_Surface::Brighten(int amount)
{
    if (amount < 0) {
        Darken(amount < -255 ? 255 : -amount);
        return;
    }
    const uint32_t a = amount > 255 ? 255u : static_cast<uint32_t>(amount);
    MapPixels(pixels, PixelCount(*this), ZEB_COPY_IN_USE(ZEB_PixelLoops).brighten, a);
}

void ZEB_Surface::Darken(int amount)
{
    if (amount < 0) {
        Brighten(amount < -255 ? 255 : -amount);
        return;
    }
    const uint32_t a = amount > 255 ? 255u : static_cast<uint32_t>(amount);
    MapPixels(pixels, PixelCount(*this), ZEB_COPY_IN_USE(ZEB_PixelLoops).darken, a);
}

void ZEB_Surface::ScaleBrightness(unsigned factor)
{
    MapPixels(pixels, PixelCount(*this), ZEB_COPY_IN_USE(ZEB_PixelLoops).scale, static_cast<uint32_t>(factor));
}

void ZEB_Surface::Invert()
{
    MapPixels(pixels, PixelCount(*this), ZEB_COPY_IN_USE(ZEB_PixelLoops).invert);
}
