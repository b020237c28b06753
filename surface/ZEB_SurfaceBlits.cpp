// Blits of one surface (the source) into this one: top-left, centred, stretched
// into a rectangle, zoomed around a point, with five blends. Black source pixels
// are never drawn. The destination is clipped; source samples outside the source
// are skipped (counted as transparent), so no call reads past the source.
#include "surface/ZEB_Surface.h"

#include "base/ZEB_Math.h"
#include "base/ZEB_Workers.h"
#include "surface/ZEB_PixelLoops.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace {

// Scaled channel: (c x alpha) >> 8 in unsigned 32-bit arithmetic, low 8 bits kept,
// so alpha 256 is full strength and larger values wrap.
inline uint32_t ScaleChannel(uint32_t c, uint32_t alpha)
{
    return ((c * alpha) >> 8) & 255u;
}

inline uint32_t Pack(uint32_t r, uint32_t g, uint32_t b)
{
    return r << 16 | g << 8 | b;
}

struct BlendPut {
    static uint32_t Apply(uint32_t, uint32_t s, uint32_t) { return s; }
};
struct BlendPutScaled {
    static uint32_t Apply(uint32_t, uint32_t s, uint32_t alpha)
    {
        return Pack(ScaleChannel(s >> 16 & 255, alpha), ScaleChannel(s >> 8 & 255, alpha), ScaleChannel(s & 255, alpha));
    }
};
struct BlendAdd {
    static uint32_t Apply(uint32_t d, uint32_t s, uint32_t)
    {
        return Pack(std::min(255u, (d >> 16 & 255) + (s >> 16 & 255)), std::min(255u, (d >> 8 & 255) + (s >> 8 & 255)),
                    std::min(255u, (d & 255) + (s & 255)));
    }
};
struct BlendAddScaled {
    static uint32_t Apply(uint32_t d, uint32_t s, uint32_t alpha) { return AddScaledPixel(d, s, alpha); }
};
struct BlendSubScaled {
    static uint32_t Sub(uint32_t d, uint32_t v) { return d > v ? d - v : 0u; }
    static uint32_t Apply(uint32_t d, uint32_t s, uint32_t alpha)
    {
        return Pack(Sub(d >> 16 & 255, ScaleChannel(s >> 16 & 255, alpha)),
                    Sub(d >> 8 & 255, ScaleChannel(s >> 8 & 255, alpha)), Sub(d & 255, ScaleChannel(s & 255, alpha)));
    }
};
struct BlendMaxScaled {
    static uint32_t Apply(uint32_t d, uint32_t s, uint32_t alpha)
    {
        return Pack(std::max(d >> 16 & 255, ScaleChannel(s >> 16 & 255, alpha)),
                    std::max(d >> 8 & 255, ScaleChannel(s >> 8 & 255, alpha)),
                    std::max(d & 255, ScaleChannel(s & 255, alpha)));
    }
};

// The two transparency tests: skip 0, or skip 0 and negative (as signed 32-bit).
enum class Skip { Zero, NonPositive };

template <Skip kSkip>
inline bool Transparent(uint32_t s)
{
    if constexpr (kSkip == Skip::Zero)
        return s == 0;
    else
        return static_cast<int32_t>(s) <= 0;
}

// Rows may go to the worker threads when the source is not the destination itself;
// they do when the blit is large enough to repay waking them (a sprite or a
// particle is not). A pixel blended in place costs about 1 ns on one core, a
// stretched one about 2 (the source is read at scattered columns).
constexpr int64_t BlitPixelNanoseconds = 1;
constexpr int64_t StretchPixelNanoseconds = 2;

// Widest blit whose source columns are listed once for all its rows (on the stack).
constexpr int MaxSampledColumns = ZEB_Surface::MaxSide;

bool Splittable(const ZEB_Surface* src, const ZEB_Surface& dst)
{
    return src != &dst;
}

bool Usable(const ZEB_Surface* s)
{
    return s != nullptr && s->pixels != nullptr && s->width > 0 && s->height > 0;
}

// 16.16 step ((s1 - s0) << 16) / (d1 - d0), wrapping as 32-bit arithmetic does;
// 1 when the destination span is empty.
int32_t StretchStep(int s0, int s1, int d0, int d1)
{
    const int32_t num = WrapShl(static_cast<int32_t>(static_cast<uint32_t>(s1) - static_cast<uint32_t>(s0)), 16);
    const int64_t den = static_cast<int64_t>(d1) - d0;
    if (den == 0) return 1;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(num) / den));
}

// Accumulator value before destination index `first` is reached: s0 << 16
// advanced by (first - d0) steps, modulo 2^32 like the step-by-step walk.
uint32_t AccumulatorBefore(int s0, int32_t step, int d0, int first)
{
    const uint64_t steps = static_cast<uint64_t>(static_cast<int64_t>(first) - d0);
    return (static_cast<uint32_t>(s0) << 16) + static_cast<uint32_t>(steps * static_cast<uint32_t>(step));
}

// True when the n samples (acc + step) >> 16, (acc + 2 step) >> 16, ... all lie
// in 0..size-1 with no wrap of the 32-bit accumulator on the way.
bool SamplesInside(uint32_t acc, int32_t step, int64_t n, int size)
{
    const int64_t first = static_cast<int64_t>(static_cast<int32_t>(acc)) + step;
    const int64_t last = static_cast<int64_t>(static_cast<int32_t>(acc)) + n * step;
    if (last < INT32_MIN || last > INT32_MAX || first < INT32_MIN || first > INT32_MAX) return false;
    const int64_t lo = std::min(first, last) >> 16, hi = std::max(first, last) >> 16;
    return lo >= 0 && hi < size;
}

// The destination rows a blit may write: all of them, or a band of them.
struct RowWindow {
    int begin = 0;
    int end = INT32_MAX;
};

// The stretched blit. Destination columns dx0..dx1-1 and rows dy0..dy1-1, clipped
// to the surface and to the window; the accumulators advance before each use, also
// over clipped pixels, which is what starting them at the first visible pixel
// reproduces, so a row drawn through a window gets the bits of the whole blit.
template <typename Blend, Skip kSkip>
void Stretch(ZEB_Surface& dst, const ZEB_Surface* src, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1,
             int dy1, uint32_t alpha, RowWindow window = {})
{
    if (!Usable(&dst) || !Usable(src)) return;
    if (dx1 <= dx0 || dy1 <= dy0) return;
    const int xBegin = std::max(dx0, 0), xEnd = std::min(dx1, dst.width);
    const int yBegin = std::max({dy0, 0, window.begin}), yEnd = std::min({dy1, dst.height, window.end});
    if (xBegin >= xEnd || yBegin >= yEnd) return;

    const int32_t stepX = StretchStep(sx0, sx1, dx0, dx1);
    const int32_t stepY = StretchStep(sy0, sy1, dy0, dy1);
    const uint32_t accX0 = AccumulatorBefore(sx0, stepX, dx0, xBegin);
    const uint32_t accY0 = AccumulatorBefore(sy0, stepY, dy0, yBegin);
    const int srcW = src->width, srcH = src->height, dstW = dst.width;
    const bool columnsInside = SamplesInside(accX0, stepX, xEnd - xBegin, srcW);
    const uint32_t ustepX = static_cast<uint32_t>(stepX), ustepY = static_cast<uint32_t>(stepY);
    // The source row of destination row yBegin + j, null when it lies outside.
    const auto sourceRow = [&](int j) -> const uint32_t* {
        const uint32_t accY = accY0 + static_cast<uint32_t>(j + 1) * ustepY;
        const int32_t sy = static_cast<int32_t>(accY) >> 16;
        if (sy < 0 || sy >= srcH) return nullptr;
        return src->pixels + static_cast<size_t>(sy) * srcW;
    };

    // The additive sprite of the particles and sprites, from another surface: its
    // columns are taken once, and each row is one loop without branches.
    if constexpr (std::is_same_v<Blend, BlendAddScaled> && kSkip == Skip::Zero) {
        const int n = xEnd - xBegin;
        if (columnsInside && n <= MaxSampledColumns && !dst.SharesPixelsWith(src)) {
            int32_t columns[MaxSampledColumns];
            uint32_t accX = accX0;
            for (int i = 0; i < n; ++i) {
                accX += ustepX;
                columns[i] = static_cast<int32_t>(accX) >> 16;
            }
            const ZEB_PixelLoops& loops = ZEB_COPY_IN_USE(ZEB_PixelLoops);
            ForEachIndex(yEnd - yBegin, StretchPixelNanoseconds * n, [&](int j) {
                const uint32_t* srow = sourceRow(j);
                if (srow != nullptr)
                    loops.addScaledSamples(dst.pixels + static_cast<size_t>(yBegin + j) * dstW + xBegin, srow, columns,
                                           n, alpha);
            });
            return;
        }
    }

    ForEachIndexIf(Splittable(src, dst), yEnd - yBegin, StretchPixelNanoseconds * (xEnd - xBegin), [&](int j) {
        const int y = yBegin + j;
        uint32_t* row = dst.pixels + static_cast<size_t>(y) * dstW;
        const uint32_t* srow = sourceRow(j);
        if (srow == nullptr) return;
        uint32_t accX = accX0;
        if (columnsInside) {
            for (int x = xBegin; x < xEnd; ++x) {
                accX += ustepX;
                const uint32_t s = srow[static_cast<int32_t>(accX) >> 16];
                if (!Transparent<kSkip>(s)) row[x] = Blend::Apply(row[x], s, alpha);
            }
        } else {
            for (int x = xBegin; x < xEnd; ++x) {
                accX += ustepX;
                const int32_t sx = static_cast<int32_t>(accX) >> 16;
                if (sx < 0 || sx >= srcW) continue;
                const uint32_t s = srow[sx];
                if (!Transparent<kSkip>(s)) row[x] = Blend::Apply(row[x], s, alpha);
            }
        }
    });
}

// Top-left blit: source pixel (i, j) to destination (x + i, y + j).
template <typename Blend, Skip kSkip>
void Blit(ZEB_Surface& dst, const ZEB_Surface* src, int x, int y, uint32_t alpha)
{
    if (!Usable(&dst) || !Usable(src)) return;
    const int64_t iBegin = std::max<int64_t>(0, -static_cast<int64_t>(x));
    const int64_t iEnd = std::min<int64_t>(src->width, static_cast<int64_t>(dst.width) - x);
    const int64_t jBegin = std::max<int64_t>(0, -static_cast<int64_t>(y));
    const int64_t jEnd = std::min<int64_t>(src->height, static_cast<int64_t>(dst.height) - y);
    if (iBegin >= iEnd || jBegin >= jEnd) return;
    const int srcW = src->width, dstW = dst.width;
    const int count = static_cast<int>(iEnd - iBegin);
    ForEachIndexIf(Splittable(src, dst), static_cast<int>(jEnd - jBegin), BlitPixelNanoseconds * count, [&](int n) {
        const int64_t j = jBegin + n;
        const uint32_t* srow = src->pixels + j * srcW + iBegin;
        uint32_t* row = dst.pixels + (y + j) * dstW + (x + iBegin);
        for (int i = 0; i < count; ++i) {
            const uint32_t s = srow[i];
            if (!Transparent<kSkip>(s)) row[i] = Blend::Apply(row[i], s, alpha);
        }
    });
}

// Centred blit: top-left = trunc(c - size x 0.5), in double precision.
template <typename Blend, Skip kSkip>
void Center(ZEB_Surface& dst, const ZEB_Surface* src, int cx, int cy, uint32_t alpha)
{
    if (!Usable(src)) return;
    const int x = TruncToInt(static_cast<double>(cx) - src->width * 0.5);
    const int y = TruncToInt(static_cast<double>(cy) - src->height * 0.5);
    Blit<Blend, kSkip>(dst, src, x, y, alpha);
}

// Zoomed blit: the whole source stretched to size x zoom (single precision)
// around (cx, cy), edges truncated in double precision; only the low 8 bits of
// alpha reach the blend, so 256 acts as 0.
template <typename Blend, Skip kSkip>
void Zoom(ZEB_Surface& dst, const ZEB_Surface* src, int cx, int cy, uint32_t alpha, float zoom, RowWindow window = {})
{
    if (!Usable(&dst) || !Usable(src)) return;
    const float zw = static_cast<float>(src->width) * zoom;
    const float zh = static_cast<float>(src->height) * zoom;
    const int dx0 = TruncToInt(static_cast<double>(cx) - static_cast<double>(zw) * 0.5);
    const int dx1 = TruncToInt(static_cast<double>(cx) + static_cast<double>(zw) * 0.5);
    const int dy0 = TruncToInt(static_cast<double>(cy) - static_cast<double>(zh) * 0.5);
    const int dy1 = TruncToInt(static_cast<double>(cy) + static_cast<double>(zh) * 0.5);
    if ((dx0 < 0 && dx1 < 0) || (dx0 > dst.width && dx1 > dst.width)) return;
    if ((dy0 < 0 && dy1 < 0) || (dy0 > dst.height && dy1 > dst.height)) return;
    Stretch<Blend, kSkip>(dst, src, 0, 0, src->width - 1, src->height - 1, dx0, dy0, dx1, dy1, alpha & 255u, window);
}

} // namespace

void ZEB_Surface::StretchPut(const ZEB_Surface* source, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1,
                             int dy1)
{
    Stretch<BlendPut, Skip::NonPositive>(*this, source, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, 0);
}
void ZEB_Surface::StretchPutScaled(const ZEB_Surface* source, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0,
                                   int dx1, int dy1, unsigned alpha)
{
    Stretch<BlendPutScaled, Skip::Zero>(*this, source, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, alpha);
}
void ZEB_Surface::StretchAdd(const ZEB_Surface* source, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1,
                             int dy1)
{
    Stretch<BlendAdd, Skip::NonPositive>(*this, source, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, 0);
}
void ZEB_Surface::StretchAddScaled(const ZEB_Surface* source, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0,
                                   int dx1, int dy1, unsigned alpha)
{
    Stretch<BlendAddScaled, Skip::Zero>(*this, source, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, alpha);
}
void ZEB_Surface::StretchSubScaled(const ZEB_Surface* source, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0,
                                   int dx1, int dy1, unsigned alpha)
{
    Stretch<BlendSubScaled, Skip::NonPositive>(*this, source, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, alpha);
}
void ZEB_Surface::StretchMaxScaled(const ZEB_Surface* source, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0,
                                   int dx1, int dy1, unsigned alpha)
{
    Stretch<BlendMaxScaled, Skip::NonPositive>(*this, source, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, alpha);
}

void ZEB_Surface::ZoomPut(const ZEB_Surface* source, int cx, int cy, float zoom)
{
    Zoom<BlendPut, Skip::NonPositive>(*this, source, cx, cy, 0, zoom);
}
void ZEB_Surface::ZoomAdd(const ZEB_Surface* source, int cx, int cy, float zoom)
{
    Zoom<BlendAdd, Skip::NonPositive>(*this, source, cx, cy, 0, zoom);
}
void ZEB_Surface::ZoomPutScaled(const ZEB_Surface* source, int cx, int cy, unsigned alpha, float zoom)
{
    Zoom<BlendPutScaled, Skip::Zero>(*this, source, cx, cy, alpha, zoom);
}
void ZEB_Surface::ZoomAddScaled(const ZEB_Surface* source, int cx, int cy, unsigned alpha, float zoom)
{
    Zoom<BlendAddScaled, Skip::Zero>(*this, source, cx, cy, alpha, zoom);
}
void ZEB_Surface::ZoomAddScaledRows(const ZEB_Surface* source, int cx, int cy, unsigned alpha, float zoom, int firstRow,
                                    int endRow)
{
    Zoom<BlendAddScaled, Skip::Zero>(*this, source, cx, cy, alpha, zoom, RowWindow{firstRow, endRow});
}
void ZEB_Surface::ZoomSubScaled(const ZEB_Surface* source, int cx, int cy, unsigned alpha, float zoom)
{
    Zoom<BlendSubScaled, Skip::NonPositive>(*this, source, cx, cy, alpha, zoom);
}
void ZEB_Surface::ZoomMaxScaled(const ZEB_Surface* source, int cx, int cy, unsigned alpha, float zoom)
{
    Zoom<BlendMaxScaled, Skip::NonPositive>(*this, source, cx, cy, alpha, zoom);
}

void ZEB_Surface::BlitPut(const ZEB_Surface* source, int x, int y)
{
    Blit<BlendPut, Skip::Zero>(*this, source, x, y, 0);
}
void ZEB_Surface::BlitAdd(const ZEB_Surface* source, int x, int y)
{
    Blit<BlendAdd, Skip::Zero>(*this, source, x, y, 0);
}
void ZEB_Surface::BlitPutScaled(const ZEB_Surface* source, int x, int y, unsigned alpha)
{
    Blit<BlendPutScaled, Skip::Zero>(*this, source, x, y, alpha);
}
void ZEB_Surface::BlitAddScaled(const ZEB_Surface* source, int x, int y, unsigned alpha)
{
    Blit<BlendAddScaled, Skip::Zero>(*this, source, x, y, alpha);
}
void ZEB_Surface::BlitMaxScaled(const ZEB_Surface* source, int x, int y, unsigned alpha)
{
    Blit<BlendMaxScaled, Skip::NonPositive>(*this, source, x, y, alpha);
}

void ZEB_Surface::CenterPut(const ZEB_Surface* source, int cx, int cy)
{
    Center<BlendPut, Skip::Zero>(*this, source, cx, cy, 0);
}
void ZEB_Surface::CenterAdd(const ZEB_Surface* source, int cx, int cy)
{
    Center<BlendAdd, Skip::Zero>(*this, source, cx, cy, 0);
}
void ZEB_Surface::CenterPutScaled(const ZEB_Surface* source, int cx, int cy, int alpha)
{
    Center<BlendPutScaled, Skip::Zero>(*this, source, cx, cy, static_cast<uint32_t>(alpha));
}
void ZEB_Surface::CenterAddScaled(const ZEB_Surface* source, int cx, int cy, int alpha)
{
    Center<BlendAddScaled, Skip::Zero>(*this, source, cx, cy, static_cast<uint32_t>(alpha));
}
void ZEB_Surface::CenterMaxScaled(const ZEB_Surface* source, int cx, int cy, int alpha)
{
    Center<BlendMaxScaled, Skip::NonPositive>(*this, source, cx, cy, static_cast<uint32_t>(alpha));
}
