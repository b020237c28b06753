// Drawing and distortion operations: the glow line, the row wave, the map
// displacement, the sine wobble and the radial light smear. The glow line, the
// wobble and the smear work on 512 x 256 surfaces only and do nothing on others.
#include "surface/ZEB_Surface.h"

#include "surface/ZEB_RadialLoops.h"
#include "surface/ZEB_WobbleLoops.h"

#include "base/ZEB_CodeCopy.h"
#include "base/ZEB_Math.h"
#include "base/ZEB_Workers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kScreenWidth = 512;
constexpr int kScreenHeight = 256;

bool IsScreenSized(const ZEB_Surface* s)
{
    return s != nullptr && s->pixels != nullptr && s->width == kScreenWidth && s->height == kScreenHeight;
}

// One row's work on one core, for splitting the rows over the worker threads.
constexpr int64_t DisplacePixelNanoseconds = 1;
constexpr int64_t WobbleRowNanoseconds = 500;

// The glow's weight for the pixel k rows (or columns) from the line's centre,
// with f the 8-bit fraction of the centre; negative values draw nothing.
inline int GlowValue(int intensity, int k, int f)
{
    return (intensity * (255 - (std::abs(256 * k - f) >> 1))) >> 8;
}

inline void AddGrey(uint32_t& pixel, int v)
{
    const uint32_t g = std::min<uint32_t>(255u, (pixel & 255u) + static_cast<uint32_t>(v));
    pixel = g << 16 | g << 8 | g;
}

} // namespace

// The line is walked one row (steep) or one column (flat) at a time with a 16.16
// position across; each step lights five pixels across the line. Only the blue
// channel of what lies under the line is read, and grey is written.
void ZEB_Surface::DrawGlowLine(int intensity, float x0, float y0, float x1, float y1)
{
    if (intensity <= 0 || !IsScreenSized(this)) return;
    if (intensity > 255) intensity = 255;
    const bool flat = std::fabs(x0 - x1) > std::fabs(y0 - y1);

    // Walk along a (y when steep, x when flat); b is the coordinate across.
    float as = y0, bs = x0, ae = y1, be = x1;
    if (flat) {
        as = x0;
        bs = y0;
        ae = x1;
        be = y1;
    }
    if (ae < as) {
        std::swap(as, ae);
        std::swap(bs, be);
    }
    const float da = ae - as, db = be - bs;
    const int32_t slope = TruncToInt(db * 65536.0f / da);
    const int first = TruncToInt(static_cast<double>(as) + 0.5);
    const int last = TruncToInt(static_cast<double>(ae) + 0.5);
    if (first > last) return;
    const float start = bs * 65536.0f + (static_cast<float>(first) - as) * static_cast<float>(slope);
    const uint32_t acc0 = static_cast<uint32_t>(TruncToInt(start)) + 0x8000u;

    // Steps outside the surface along the walk draw nothing; start at the first
    // one inside, with the position it would have reached.
    const int walkLimit = flat ? kScreenWidth - 1 : kScreenHeight - 1;
    const int from = std::max(first, 0), to = std::min(last, walkLimit);
    uint32_t acc = acc0 + static_cast<uint32_t>(static_cast<int64_t>(from) - first) * static_cast<uint32_t>(slope);
    uint32_t* px = pixels;
    for (int a = from; a <= to; ++a, acc += static_cast<uint32_t>(slope)) {
        const int32_t bf = static_cast<int32_t>(acc) >> 8; // 24.8
        const int b = bf >> 8, f = bf & 255;
        if (flat) {
            if (b < 2 || b > kScreenHeight - 3) continue;
            for (int k = -2; k <= 2; ++k) {
                const int v = GlowValue(intensity, k, f);
                if (v > 0) AddGrey(px[(b + k) * kScreenWidth + a], v);
            }
        } else {
            if (b < 2 || b > kScreenWidth - 3) continue;
            uint32_t* row = px + a * kScreenWidth;
            for (int k = -2; k <= 2; ++k) {
                const int v = GlowValue(intensity, k, f);
                if (v > 0) AddGrey(row[b + k], v);
            }
        }
    }
}

// Each row slides sideways by a sine product of its distance from the middle row;
// pixels uncovered at the edge keep their old values. Works on any size.
void ZEB_Surface::ShiftRowsWave(float amount)
{
    const int h = height, w = width;
    if (h <= 0 || w <= 0 || pixels == nullptr) return;
    const double inverseHeight = 1.0 / h;
    for (int y = 0; y < h; ++y) {
        const float t = static_cast<float>(y - (h >> 1)) * amount;
        const double s1 = ZebSin(static_cast<double>(t * 50.0f) * 6.28 * inverseHeight);
        const double s2 = ZebSin(static_cast<double>(t * 45.0f) * 6.28 * inverseHeight);
        const int shift = TruncToInt(((s1 * amount) * s2) * amount * 50.0);
        if (shift == 0 || shift >= w || shift <= -w) continue;
        uint32_t* row = pixels + static_cast<size_t>(y) * w;
        if (shift > 0)
            std::memmove(row + shift, row, static_cast<size_t>(w - shift) * sizeof(uint32_t));
        else
            std::memmove(row, row - shift, static_cast<size_t>(w + shift) * sizeof(uint32_t));
    }
}

namespace {

// Row y of DisplaceByMap, W x H pixels. Its own function: the loop's sizes are
// then values that a pixel written cannot change.
void DisplaceRow(uint32_t* out, const uint32_t* src, const uint32_t* map, int W, int H, int64_t k, int y)
{
    const size_t rowStart = static_cast<size_t>(y) * W;
    for (int x = 0; x < W; ++x) {
        const int64_t d = (static_cast<int64_t>(map[rowStart + x] & 255u) * k) >> 11;
        const int64_t sx = std::min<int64_t>(W - 1, x + d);
        const int64_t sy = std::min<int64_t>(H - 1, y + d);
        out[rowStart + x] = src[sy * W + sx];
    }
}

} // namespace

// this = source moved diagonally by the map's blue channel, edges repeated. The
// source and the map must have this surface's width and at least its height
// (rows are addressed with this width); otherwise nothing is drawn. The source
// may be this surface: every read lies at or after the pixel being written.
void ZEB_Surface::DisplaceByMap(const ZEB_Surface* source, const ZEB_Surface* map, float strength)
{
    const int W = width, H = height;
    if (pixels == nullptr || W <= 0 || H <= 0) return;
    for (const ZEB_Surface* s : {source, map})
        if (s == nullptr || s->pixels == nullptr || s->width != W || s->height < H) return;
    int64_t k = TruncToInt(strength * 255.0f);
    if (k < 0) k = 0;
    // A row reads rows below it, which in place must still be unwritten: only a
    // separate source lets the rows go to several threads.
    ForEachIndexIf(!SharesPixelsWith(source), H, DisplacePixelNanoseconds * W,
                   [&](int y) { DisplaceRow(pixels, source->pixels, map->pixels, W, H, k, y); });
}

namespace {

// T[i] = trunc(sin(i x 0.024542969) x 127), the product in single precision, the
// sine and the scaling in double; a pixel is offset by T[i] >> 3 (-16 to 15), which
// the table holds. Built on first use, kept for the whole run.
const int32_t* WobbleOffsets()
{
    static const struct Table {
        int32_t values[256];
        Table()
        {
            for (int i = 0; i < 256; ++i)
                values[i] = static_cast<int8_t>(TruncToInt(
                                ZebSin(static_cast<double>(static_cast<float>(i) * 0.024542969f)) * 127.0)) >>
                            3;
        }
    } table;
    return table.values;
}

} // namespace

// this = source sampled with offsets of -16..15 pixels from a sine table indexed
// by a rotating 16.16 walk; the source (512 wide, at least 256 rows) wraps at its
// edges. Given this surface as its source, it reads back pixels already written.
void ZEB_Surface::RotoWobble(const ZEB_Surface* source, float angle, float wobble)
{
    if (!IsScreenSized(this) || source == nullptr || source->pixels == nullptr || source->width != kScreenWidth ||
        source->height < kScreenHeight)
        return;
    const int32_t* offsets = WobbleOffsets();

    const int32_t F = TruncToInt(wobble * 655360.0f);
    const float B0 = wobble * 655360.0f;
    const float beta = wobble * 3.14f;
    const int32_t A = TruncToInt(static_cast<double>(F) * 256.0 - 256.0 * ZebCos(beta) * static_cast<double>(B0));
    const int32_t B = TruncToInt(static_cast<double>(F) * 128.0 - 128.0 * ZebSin(beta) * static_cast<double>(B0));

    const double a = angle;
    const float C0 = static_cast<float>(ZebCos(a) * 512.0);
    const float S0 = static_cast<float>(ZebSin(a) * 512.0);
    const float a471 = angle + 4.71f, a157 = angle + 1.57f;
    const int32_t P = TruncToInt((static_cast<float>(ZebCos(a471) * 512.0) - C0) * 8.0f);
    const int32_t Q = TruncToInt((static_cast<float>(ZebSin(a471) * 512.0) - S0) * 8.0f);
    const int32_t R = TruncToInt((static_cast<float>(ZebCos(a157) * 512.0) - C0) * 8.0f);
    const int32_t S = TruncToInt((static_cast<float>(ZebSin(a157) * 512.0) - S0) * 8.0f);
    const int32_t U = TruncToInt(static_cast<double>(C0) * 4096.0);
    const int32_t V = TruncToInt(static_cast<double>(S0) * 4096.0);

    // Row y starts where the walk from (U, V) stands after y + 1 steps of (P, Q),
    // modulo 2^32, so that rows need not follow each other. Drawn in place, rows
    // read rows already written and keep their order.
    const ZEB_WobbleWalk walk{F, A, B, R, S};
    const ZEB_WobbleLoops& loops = ZEB_COPY_IN_USE(ZEB_WobbleLoops);
    const bool apart = !SharesPixelsWith(source);
    const auto row = apart ? loops.row : loops.rowInPlace;
    ForEachIndexIf(apart, kScreenHeight, WobbleRowNanoseconds, [&](int y) {
        row(pixels + y * kScreenWidth, source->pixels, offsets, walk, y, WrapAdd(U, WrapMul(y + 1, P)),
            WrapAdd(V, WrapMul(y + 1, Q)));
    });
}

namespace {

// One ray step, per channel: min(255, trunc(p x 0.996875 + trunc(c x 0.023))),
// c x 0.023 in double, the multiply-add in single precision.
inline uint32_t RayChannel(uint32_t p, uint32_t c)
{
    const float keep = static_cast<float>(p) * 0.996875f;
    const float own = static_cast<float>(static_cast<int>(static_cast<double>(c) * 0.023));
    const int v = static_cast<int>(keep + own);
    return static_cast<uint32_t>(std::min(255, v));
}

inline uint32_t RayPixel(uint32_t previous, uint32_t own)
{
    return RayChannel(previous >> 16 & 255, own >> 16 & 255) << 16 |
           RayChannel(previous >> 8 & 255, own >> 8 & 255) << 8 | RayChannel(previous & 255, own & 255);
}

} // namespace

// Light rays from (cx, cy): first the eight rays (axes and diagonals), each pixel
// taking most of the one before it, then the wedges between them, each pixel
// interpolating the two neighbours nearer the centre along its own ray.
void ZEB_Surface::RadialSmear(int cx, int cy)
{
    if (!IsScreenSized(this)) return;
    cx = std::clamp(cx, 2, kScreenWidth - 2);
    cy = std::clamp(cy, 2, kScreenHeight - 2);
    uint32_t* px = pixels;
    auto at = [px](int x, int y) -> uint32_t& { return px[y * kScreenWidth + x]; };

    // Each ray and then each wedge writes only its own pixels: they go to the
    // worker threads.
    static constexpr int kRays[8][2] = {{1, 1}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}};
    constexpr int64_t RayNanoseconds = 1'400; // one ray from the centre, on one core
    ForEachIndex(8, RayNanoseconds, [&](int r) {
        const auto& ray = kRays[r];
        uint32_t previous = at(cx, cy);
        for (int k = 1; k <= 511; ++k) {
            const int x = cx + k * ray[0], y = cy + k * ray[1];
            if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) break;
            previous = at(x, y) = RayPixel(previous, at(x, y));
        }
    });

    // Then the wedges between the rays, eight of them, on the worker threads
    // (ZEB_RadialLoops.h).
    const ZEB_RadialLoops& loops = ZEB_COPY_IN_USE(ZEB_RadialLoops);
    constexpr int64_t WedgeNanoseconds = 12'000; // an eighth of the screen, on one core
    ForEachIndex(RadialWedges, WedgeNanoseconds, [&](int wedge) { loops.wedge(px, cx, cy, wedge); });
}
