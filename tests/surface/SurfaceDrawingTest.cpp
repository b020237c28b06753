// Drawing and distortion operations: the glow line's weights and margins, the row
// wave's shifts, the map displacement, the wobble and the radial smear.
#include "surface/ZEB_Surface.h"

#include "base/ZEB_Workers.h"

#include "support/PixelCompare.h"
#include "support/SurfacePixels.h"
#include "support/VectorLevels.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

uint32_t Grey(uint32_t g) { return Rgb(g, g, g); }

// Each pixel names its position: red and green the column, blue the row.
uint32_t PositionPixel(int x, int y) { return Rgb(x & 255, x >> 8, y & 255); }
void FillPositions(ZEB_Surface& s)
{
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) s.pixels[y * s.width + x] = PositionPixel(x, y);
}

} // namespace

TEST(SurfaceDrawing, GlowLineWeightsAndIntensity)
{
    struct Lit { int x, y; uint32_t grey; };
    struct Case { const char* name; int intensity; float x0, y0, x1, y1; std::vector<Lit> lit; };
    // A horizontal line lights rows 99..102 of columns 10..20 with 62, 190, 190, 62.
    std::vector<Lit> horizontal, vertical, fractional, half;
    for (int x = 10; x <= 20; ++x)
        for (auto [dy, g] : {std::pair{-1, 62u}, {0, 190u}, {1, 190u}, {2, 62u}}) horizontal.push_back({x, 100 + dy, g});
    for (int y = 30; y <= 40; ++y)
        for (auto [dx, g] : {std::pair{-1, 62u}, {0, 190u}, {1, 190u}, {2, 62u}}) vertical.push_back({200 + dx, y, g});
    // x = 10.25: centre 10.75, fraction 192: weights 30, 158, 222, 94 on columns 9..12.
    for (int y = 50; y <= 60; ++y)
        for (auto [x, g] : {std::pair{9, 30u}, {10, 158u}, {11, 222u}, {12, 94u}}) fractional.push_back({x, y, g});
    // Intensity 128 on the horizontal line: (128 x 191) >> 8 = 95, (128 x 63) >> 8 = 31.
    for (int x = 10; x <= 20; ++x)
        for (auto [dy, g] : {std::pair{-1, 31u}, {0, 95u}, {1, 95u}, {2, 31u}}) half.push_back({x, 100 + dy, g});
    const Case cases[] = {
        {"horizontal", 255, 10, 100, 20, 100, horizontal},
        {"horizontalReversed", 255, 20, 100, 10, 100, horizontal},
        {"intensity300", 300, 10, 100, 20, 100, horizontal},
        {"intensity128", 128, 10, 100, 20, 100, half},
        {"vertical", 255, 200, 40, 200, 30, vertical},
        {"fractional", 255, 10.25f, 50, 10.25f, 60, fractional},
        {"intensity0", 0, 10, 100, 20, 100, {}},
        {"negative", -4, 10, 100, 20, 100, {}},
        // Margins: the steep centre must stay within 2..509, the flat one within 2..253.
        {"steepAt510", 255, 510, 10, 510, 20, {}},
        {"flatAt1", 255, 10, 1, 20, 1, {}},
        {"flatAt254", 255, 10, 254, 20, 254, {}},
    };
    for (const Case& c : cases) {
        ZEB_Surface s(512, 256);
        s.Clear();
        s.DrawGlowLine(c.intensity, c.x0, c.y0, c.x1, c.y1);
        std::vector<uint32_t> want(512 * 256, 0);
        for (const Lit& l : c.lit) want[l.y * 512 + l.x] = Grey(l.grey);
        EXPECT_TRUE(SurfaceEquals(c.name, s, want));
    }
}

TEST(SurfaceDrawing, GlowLineEdgesAndWhatItReads)
{
    ZEB_Surface s(512, 256);
    // The steep line at x = 509 lights columns 508..511; at y = 2 the flat one rows 1..4.
    s.Clear();
    s.DrawGlowLine(255, 509, 10, 509, 12);
    EXPECT_EQ(s.pixels[11 * 512 + 508], Grey(62));
    EXPECT_EQ(s.pixels[11 * 512 + 511], Grey(62));
    EXPECT_EQ(s.pixels[11 * 512 + 507], 0u);
    s.Clear();
    s.DrawGlowLine(255, 30, 2, 40, 2);
    EXPECT_EQ(s.pixels[1 * 512 + 35], Grey(62));
    EXPECT_EQ(s.pixels[4 * 512 + 35], Grey(62));
    EXPECT_EQ(s.pixels[0 * 512 + 35], 0u);

    // A line running far off the surface draws its inside part only.
    s.Clear();
    s.DrawGlowLine(255, 100, -1e9f, 100, 1e9f);
    EXPECT_EQ(s.pixels[0 * 512 + 100], Grey(190));
    EXPECT_EQ(s.pixels[255 * 512 + 101], Grey(190));

    // Only blue is read; the result is grey, and overlapping lines saturate.
    Fill(s, Rgb(200, 0, 50));
    s.DrawGlowLine(255, 10, 100, 20, 100);
    EXPECT_EQ(s.pixels[100 * 512 + 15], Grey(240));
    EXPECT_EQ(s.pixels[99 * 512 + 15], Grey(112));
    EXPECT_EQ(s.pixels[98 * 512 + 15], Rgb(200, 0, 50));
    s.DrawGlowLine(255, 10, 100, 20, 100);
    EXPECT_EQ(s.pixels[100 * 512 + 15], Grey(255));

    // Other sizes are left alone.
    ZEB_Surface small(64, 64);
    small.Clear();
    small.DrawGlowLine(255, 10, 10, 20, 10);
    EXPECT_TRUE(SurfaceEquals("glowSmall", small, std::vector<uint32_t>(64 * 64, 0)));
}

TEST(SurfaceDrawing, ShiftRowsWaveMovesRowsByTheWave)
{
    // Shifts worked out by hand from the wave formula for a 256-row surface.
    struct Row { int y, shift; };
    struct Case { float amount; std::vector<Row> rows; };
    const Case cases[] = {
        {1.0f, {{0, 0}, {10, -10}, {60, -16}, {100, -5}, {127, 42}, {128, 0}, {129, 42}, {200, -13}, {255, -44}}},
        {0.37f, {{0, 6}, {10, 0}, {60, -1}, {127, 1}, {200, -5}, {255, 6}}},
        {0.0f, {{0, 0}, {127, 0}, {255, 0}}},
    };
    for (const Case& c : cases) {
        ZEB_Surface s(512, 256);
        FillPositions(s);
        s.ShiftRowsWave(c.amount);
        for (const Row& r : c.rows) {
            for (int x = 0; x < 512; ++x) {
                const int from = (x - r.shift >= 0 && x - r.shift < 512) ? x - r.shift : x; // uncovered keep theirs
                ASSERT_EQ(s.pixels[r.y * 512 + x], PositionPixel(from, r.y))
                    << "amount " << c.amount << " row " << r.y << " x " << x;
            }
        }
    }
    // Shifts of a whole row or more leave the row as it was: a 4-pixel-wide surface.
    ZEB_Surface narrow(4, 256);
    FillPositions(narrow);
    const std::vector<uint32_t> before = PixelsOf(narrow);
    narrow.ShiftRowsWave(1.0f);
    EXPECT_EQ(narrow.pixels[255 * 4 + 0], before[255 * 4 + 0]); // shift -44 >= width
    EXPECT_EQ(narrow.pixels[10 * 4 + 3], before[10 * 4 + 3]);   // shift -10
}

TEST(SurfaceDrawing, DisplaceByMap)
{
    const int W = 40, H = 36;
    ZEB_Surface source(W, H), map(W, H);
    FillPositions(source);
    auto displaced = [&](int d) {
        std::vector<uint32_t> want(W * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) want[y * W + x] = PositionPixel(std::min(W - 1, x + d), std::min(H - 1, y + d));
        return want;
    };
    struct Case { const char* name; uint32_t mapPixel; float strength; int d; };
    const Case cases[] = {
        {"blackMap", 0, 1.0f, 0},
        {"zeroStrength", Rgb(0, 0, 255), 0.0f, 0},
        {"negativeStrength", Rgb(0, 0, 255), -3.0f, 0},
        {"full", Rgb(0, 0, 255), 1.0f, 31},           // 255 x 255 >> 11
        {"half", Rgb(255, 255, 64), 0.5f, 3},         // k = 127: 64 x 127 >> 11, red and green ignored
        {"huge", Rgb(0, 0, 255), 1e6f, W + H},        // clamps at the last row and column
    };
    for (const Case& c : cases) {
        ZEB_Surface out(W, H);
        Fill(out, 0xABCDEF);
        Fill(map, c.mapPixel);
        out.DisplaceByMap(&source, &map, c.strength);
        EXPECT_TRUE(SurfaceEquals(c.name, out, displaced(c.d)));
    }

    // A map that varies per pixel, applied in place and from a separate source.
    for (int i = 0; i < W * H; ++i) map.pixels[i] = static_cast<uint32_t>((i * 37) % 256);
    ZEB_Surface separate(W, H), inPlace(W, H);
    separate.DisplaceByMap(&source, &map, 0.8f);
    inPlace.CopyFrom(&source);
    inPlace.DisplaceByMap(&inPlace, &map, 0.8f);
    EXPECT_TRUE(PixelsEqual("inPlace", inPlace.pixels, separate.pixels, W, H));
    EXPECT_EQ(separate.pixels[0], PositionPixel(0, 0));                  // blue 0
    EXPECT_EQ(separate.pixels[7], PositionPixel(7, 0));                  // blue 3: 3 x 204 >> 11 = 0
    EXPECT_EQ(separate.pixels[83], PositionPixel(3 + 25, 2 + 25));       // blue 255: 255 x 204 >> 11 = 25
}

TEST(SurfaceDrawing, DisplaceByMapNeedsCoveringSurfaces)
{
    ZEB_Surface out(8, 8), source(8, 8), map(8, 8), narrow(7, 8), shortMap(8, 7), empty;
    FillPositions(source);
    Fill(map, 0);
    const std::vector<std::pair<const ZEB_Surface*, const ZEB_Surface*>> cases = {
        {&narrow, &map}, {&source, &shortMap}, {nullptr, &map}, {&source, nullptr}, {&empty, &map}};
    for (const auto& [s, m] : cases) {
        Fill(out, 0x123456);
        out.DisplaceByMap(s, m, 1.0f);
        EXPECT_TRUE(SurfaceEquals("displaceCovers", out, std::vector<uint32_t>(64, 0x123456)));
    }
    // A taller source is fine: rows are read with this surface's width.
    ZEB_Surface tall(8, 20);
    FillPositions(tall);
    out.DisplaceByMap(&tall, &map, 1.0f);
    EXPECT_EQ(out.pixels[63], PositionPixel(7, 7));
}

TEST(SurfaceDrawing, RotoWobble)
{
    ZEB_Surface source(512, 256), out(512, 256);
    FillPositions(source);
    // No wobble: an unshifted copy whatever the angle.
    for (float angle : {0.0f, 1.3f, -4.0f}) {
        Fill(out, 0x010203);
        out.RotoWobble(&source, angle, 0.0f);
        EXPECT_TRUE(PixelsEqual("wobbleZero", out.pixels, source.pixels, 512, 256)) << angle;
    }
    // Angle 0.7, wobble 0.3: where a few pixels are read from, worked out by hand
    // through the sine table and the 16.16 walk.
    struct Sample { int x, y, sx, sy; };
    const Sample samples[] = {
        {0, 0, 13, 250},    {1, 0, 14, 250},    {100, 50, 89, 38},   {511, 0, 502, 15},  {0, 255, 510, 12},
        {300, 200, 309, 186}, {511, 255, 506, 5}, {256, 128, 250, 112}, {17, 3, 23, 0},   {450, 77, 435, 69},
    };
    out.RotoWobble(&source, 0.7f, 0.3f);
    for (const Sample& s : samples)
        EXPECT_EQ(out.pixels[s.y * 512 + s.x], PositionPixel(s.sx, s.sy)) << s.x << "," << s.y;

    // Other sizes draw nothing.
    ZEB_Surface smallSource(256, 256), smallOut(256, 128);
    FillPositions(smallSource);
    Fill(out, 0x010203);
    out.RotoWobble(&smallSource, 0.7f, 0.3f);
    out.RotoWobble(nullptr, 0.7f, 0.3f);
    EXPECT_TRUE(SurfaceEquals("wobbleSmallSource", out, std::vector<uint32_t>(512 * 256, 0x010203)));
    Fill(smallOut, 0x010203);
    smallOut.RotoWobble(&source, 0.7f, 0.3f);
    EXPECT_TRUE(SurfaceEquals("wobbleSmallOut", smallOut, std::vector<uint32_t>(256 * 128, 0x010203)));
}

// Rows of the wobble and of the displacement go to several threads when they read
// another picture. Read from their own pixels, even through another surface that
// shows them (a film frame shows a window onto its strip), they read rows already
// written and must keep to the row-by-row order.
TEST(SurfaceDrawing, WobbleAndDisplacementReadingTheirOwnPixelsKeepTheirOrder)
{
    struct Window : ZEB_Surface {
        explicit Window(const ZEB_Surface& shown)
        {
            width = shown.width;
            height = shown.height;
            pixels = shown.pixels;
        }
        ~Window() override { pixels = nullptr; }
    };
    ZEB_Surface map(512, 256);
    FillNoise(map, 9);
    const std::function<void(ZEB_Surface&, const ZEB_Surface*)> operations[] = {
        [](ZEB_Surface& out, const ZEB_Surface* source) { out.RotoWobble(source, 0.7f, 0.3f); },
        [&](ZEB_Surface& out, const ZEB_Surface* source) { out.DisplaceByMap(source, &map, 0.9f); },
    };
    const int initial = WorkerThreads();
    for (size_t op = 0; op < std::size(operations); ++op) {
        SetWorkerThreads(1);
        ZEB_Surface want(512, 256);
        FillNoise(want, 4);
        operations[op](want, &want);
        for (int threads : {1, 4}) {
            SetWorkerThreads(threads);
            ZEB_Surface out(512, 256);
            FillNoise(out, 4);
            const Window window(out);
            operations[op](out, &window);
            EXPECT_TRUE(PixelsEqual("ownPixels", out.pixels, want.pixels, 512, 256))
                << "operation " << op << ", " << threads << " threads";
        }
    }
    SetWorkerThreads(initial);
}

TEST(SurfaceDrawing, RadialSmearBlackAndCentreClamping)
{
    ZEB_Surface s(512, 256);
    s.Clear();
    s.RadialSmear(100, 100);
    EXPECT_TRUE(SurfaceEquals("smearBlack", s, std::vector<uint32_t>(512 * 256, 0)));

    struct Case { int cx, cy, asX, asY; };
    const Case cases[] = {{600, -5, 510, 2}, {-40, 300, 2, 254}, {1, 1, 2, 2}, {511, 255, 510, 254}};
    for (const Case& c : cases) {
        ZEB_Surface clamped(512, 256), direct(512, 256);
        FillNoise(clamped, 7);
        FillNoise(direct, 7);
        clamped.RadialSmear(c.cx, c.cy);
        direct.RadialSmear(c.asX, c.asY);
        EXPECT_TRUE(PixelsEqual("smearClamp", clamped.pixels, direct.pixels, 512, 256)) << c.cx << "," << c.cy;
    }
    // Other sizes are left alone.
    ZEB_Surface small(16, 16);
    Fill(small, 0x808080);
    small.RadialSmear(8, 8);
    EXPECT_TRUE(SurfaceEquals("smearSmall", small, std::vector<uint32_t>(256, 0x808080)));
}

TEST(SurfaceDrawing, RadialSmearStreaks)
{
    const int cx = 200, cy = 100;
    auto px = [](ZEB_Surface& s, int x, int y) { return s.pixels[y * 512 + x]; };
    {
        // A white centre: each ray step keeps p x 0.996875, which drops exactly one
        // level per pixel, and the wedges between follow.
        ZEB_Surface s(512, 256);
        s.Clear();
        s.pixels[cy * 512 + cx] = Grey(255);
        s.RadialSmear(cx, cy);
        EXPECT_EQ(px(s, cx, cy), Grey(255));
        for (int k : {1, 2, 10, 100}) {
            EXPECT_EQ(px(s, cx + k, cy), Grey(255 - k)) << k;
            EXPECT_EQ(px(s, cx - k, cy + k), Grey(255 - k)) << k;
            EXPECT_EQ(px(s, cx, cy - k), Grey(255 - k)) << k;
        }
        EXPECT_EQ(px(s, cx + 300, cy), 0u);
        // Steep wedge (1, 2): half of 254 from each neighbour.
        EXPECT_EQ(px(s, cx + 1, cy + 2), Grey(254));
    }
    {
        // A white pixel just right of a black centre keeps 2.3 % of itself and
        // hands it on down its ray: 5, 4, 3, 2, 1, then nothing.
        ZEB_Surface s(512, 256);
        s.Clear();
        s.pixels[cy * 512 + cx + 1] = Rgb(255, 0, 0);
        s.RadialSmear(cx, cy);
        const uint32_t reds[] = {5, 4, 3, 2, 1, 0, 0};
        for (int k = 1; k <= 7; ++k) EXPECT_EQ(px(s, cx + k, cy), Rgb(reds[k - 1], 0, 0)) << k;
        // The shallow wedge beside it: (2, 1) takes half of the ray pixel (1, 0) = 5.
        EXPECT_EQ(px(s, cx + 2, cy + 1), Rgb(2, 0, 0));
        EXPECT_EQ(px(s, cx + 2, cy - 1), Rgb(2, 0, 0));
        // Nothing reaches the left half.
        for (int x = 0; x < cx; ++x)
            for (int y = 0; y < 256; ++y) ASSERT_EQ(px(s, x, y), 0u) << x << "," << y;
    }
    {
        // A light below the centre: the steep wedge weighs the diagonal neighbour
        // (toward the centre) by dx / dy and the one straight above by the rest.
        ZEB_Surface s(512, 256);
        s.Clear();
        s.pixels[(cy + 1) * 512 + cx] = Rgb(0, 0, 255); // down ray: 5, 4, 3, ...
        s.RadialSmear(cx, cy);
        EXPECT_EQ(px(s, cx, cy + 2), Rgb(0, 0, 4));
        EXPECT_EQ(px(s, cx + 1, cy + 2), Rgb(0, 0, 2)); // W = 1/2: 5/2 + 0
        EXPECT_EQ(px(s, cx + 2, cy + 3), Rgb(0, 0, 1)); // W = 2/3 of (1, 2) = 2
        EXPECT_EQ(px(s, cx - 2, cy + 3), Rgb(0, 0, 1));
    }
}

namespace {

// The radial smear as its definition reads: the eight rays, then every wedge pixel
// row by row from the centre outward, its weight divided out afresh.
void RadialSmearByDefinition(std::vector<uint32_t>& px, int cx, int cy)
{
    auto at = [&](int x, int y) -> uint32_t& { return px[static_cast<size_t>(y) * 512 + x]; };
    auto channel = [](uint32_t v, int shift) { return v >> shift & 255; };
    auto ray = [&](uint32_t p, uint32_t c) {
        uint32_t out = 0;
        for (int shift : {16, 8, 0}) {
            const float keep = static_cast<float>(channel(p, shift)) * 0.996875f;
            const float own = static_cast<float>(static_cast<int>(static_cast<double>(channel(c, shift)) * 0.023));
            out |= static_cast<uint32_t>(std::min(255, static_cast<int>(keep + own))) << shift;
        }
        return out;
    };
    auto wedge = [&](uint32_t w, uint32_t s, uint32_t v, uint32_t c) {
        uint32_t out = 0;
        for (int shift : {16, 8, 0})
            out |= std::min(255u, ((w * channel(s, shift)) >> 16) + (((65536u - w) * channel(v, shift)) >> 16) +
                                      ((channel(c, shift) * 1507u) >> 16))
                   << shift;
        return out;
    };
    const int rays[8][2] = {{1, 1}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}};
    for (const auto& r : rays) {
        uint32_t previous = at(cx, cy);
        for (int k = 1;; ++k) {
            const int x = cx + k * r[0], y = cy + k * r[1];
            if (x < 0 || x >= 512 || y < 0 || y >= 256) break;
            previous = at(x, y) = ray(previous, at(x, y));
        }
    }
    const int quadrants[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (const auto& q : quadrants) {
        const int sx = q[0], sy = q[1];
        const int rows = sy > 0 ? 255 - cy : cy, columns = sx > 0 ? 511 - cx : cx;
        for (int dy = 1; dy <= rows; ++dy) {
            const int y = cy + sy * dy;
            for (int dx = 1; dx <= columns; ++dx) {
                const int x = cx + sx * dx;
                if (dx < dy)
                    at(x, y) = wedge(static_cast<uint32_t>((dx << 16) / dy), at(x - sx, y - sy), at(x, y - sy),
                                     at(x, y));
                if (dx > dy)
                    at(x, y) = wedge(static_cast<uint32_t>((dy << 16) / dx), at(x - sx, y - sy), at(x - sx, y),
                                     at(x, y));
            }
        }
    }
}

} // namespace

TEST(SurfaceDrawing, RadialSmearFollowsItsDefinitionForEveryCentre)
{
    // Centres in the middle, near each edge and in the corners: every wedge from one
    // pixel wide to the whole width, and every divisor from 1 to 509, at every level.
    const struct {
        int cx, cy;
    } centres[] = {{256, 128}, {2, 2}, {509, 253}, {2, 200}, {400, 2}, {300, 254}, {137, 61}};
    const VectorLevelRestorer restorer;
    for (const auto& c : centres) {
        ZEB_Surface source(512, 256);
        FillNoise(source, 3 + static_cast<uint32_t>(c.cx));
        std::vector<uint32_t> want(source.pixels, source.pixels + 512 * 256);
        RadialSmearByDefinition(want, c.cx, c.cy);
        for (ZEB_VectorLevel level : SupportedVectorLevels()) {
            ASSERT_TRUE(SetVectorLevel(level));
            ZEB_Surface s(512, 256);
            s.CopyFrom(&source);
            s.RadialSmear(c.cx, c.cy);
            EXPECT_TRUE(PixelsEqual("smearDefinition", s.pixels, want.data(), 512, 256))
                << c.cx << "," << c.cy << " at " << VectorLevelName(level);
        }
    }
}
