// The ripple deformation (its plain zoom at b = 0, its light, its half-column texel
// address) and the magnifying ball (its disc, its symmetry, its clipping at the edges).
#include "boxes/ZEB_DeformationBoxes.h"

#include "base/ZEB_Math.h"
#include "support/FixedFunction.h"
#include "support/PixelCompare.h"
#include "support/SurfacePixels.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int W = 512, H = 256;
constexpr uint32_t Untouched = 0xFFFFFF; // no address below collides with it

// Draws a ball of radius R at (cx, cy) from an address picture onto an untouched output.
void DrawBall(ZEB_Surface& out, float cx, float cy, float R)
{
    ZEB_Surface in(W, H);
    PaintAddresses(in);
    Fill(out, Untouched);
    WiredFunctions wired{cx, cy, R, 1.0f};
    ZEB_Surface* inputs[10] = {&in};
    ZEB_BouleDeforme box;
    box.Trace(&out, wired.get(), inputs);
}

} // namespace

TEST(DeformationBoxes, WithoutRipplesTheGridIsAPlainZoomLitByOne)
{
    ZEB_FDGrid grid;
    ZEB_BoxDeformation::FillGrid(0.7f, 0.0f, 1.0f, grid);
    const int centre = ZEB_FDGrid::At(32, 16); // screen pixel (256, 128)
    EXPECT_EQ((grid.U[centre] >> 15) & 511, 256);
    EXPECT_EQ((grid.V[centre] >> 16) & 255, 124);
    for (int n = 0; n < ZEB_FDGrid::Points; ++n) ASSERT_EQ(grid.S[n], 256) << n;

    // Drawn: every pixel comes from the picture, one brighter per channel, saturating.
    ZEB_Surface in(W, H), out(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) in.pixels[y * W + x] = 0xFF0000 | static_cast<uint32_t>(y << 8 | (x >> 1));
    WiredFunctions wired{0.7f, 0.0f, 1.0f, 1.0f, 1.0f};
    ZEB_Surface* inputs[10] = {&in};
    ZEB_BoxDeformation box;
    box.Trace(&out, wired.get(), inputs);
    EXPECT_EQ(out.pixels[128 * W + 256], 0xFF0000u | (124 + 1) << 8 | (256 / 2 + 1));
    // Screen point (260, 132) sits on picture point (260, 128), midway between grid
    // points; the interpolation's floor steps land it just short, on (259, 127).
    EXPECT_EQ(out.pixels[132 * W + 260], 0xFF0000u | (127 + 1) << 8 | (259 / 2 + 1));
    for (int n = 0; n < W * H; ++n) ASSERT_EQ(out.pixels[n] >> 16, 0xFFu) << n;
}

TEST(DeformationBoxes, RipplesDisplaceAndLightTheCrests)
{
    // b = 1: displacement up to 25 before the zoom, light from about 0 up to +104.
    ZEB_FDGrid flat, rippled;
    ZEB_BoxDeformation::FillGrid(0.0f, 0.0f, 1.0f, flat);
    ZEB_BoxDeformation::FillGrid(0.0f, 1.0f, 1.0f, rippled);
    int32_t lightMax = 0;
    bool moved = false;
    for (int n = 0; n < ZEB_FDGrid::Points; ++n) {
        lightMax = std::max(lightMax, rippled.S[n] >> 8);
        ASSERT_GE(rippled.S[n], 0) << n;
        ASSERT_LE(std::abs(rippled.U[n] - flat.U[n]), TruncToInt(25 * 0.37 * 65536) + 65536) << n;
        moved |= rippled.U[n] != flat.U[n];
    }
    EXPECT_TRUE(moved);
    EXPECT_LE(lightMax, 104);
    EXPECT_GE(lightMax, 100);
}

TEST(DeformationBoxes, PhaseAndZoomEnterInDoublePrecision)
{
    // The phase is added to single(7r) in double: a phase of 2^24 (a float step of 2
    // there) still lets the rings follow the radius, as the equivalent small phase does.
    const double big = 16777216.0;
    const float small = static_cast<float>(big - 2 * M_PI * std::floor(big / (2 * M_PI)));
    ZEB_FDGrid far, near;
    ZEB_BoxDeformation::FillGrid(static_cast<float>(big), 1.0f, 1.0f, far);
    ZEB_BoxDeformation::FillGrid(small, 1.0f, 1.0f, near);
    for (int n = 0; n < ZEB_FDGrid::Points; ++n) {
        ASSERT_NEAR(far.U[n], near.U[n], 8) << n;
        ASSERT_NEAR(far.V[n], near.V[n], 8) << n;
        ASSERT_NEAR(far.S[n], near.S[n], 2) << n;
    }

    // X x zoom and Y x zoom are double products: at column 0, X = -320 and -320 x 1.3f
    // is -415.99998474, which single precision would round to -416 (U one unit lower).
    const struct { float zoom; int i, j; int32_t U, V; } cases[] = {
        {1.3f, 0, 5, -1567620, 1249903},
        {1.1f, 5, 1, 1297411, 247140},
    };
    for (const auto& c : cases) {
        ZEB_FDGrid grid;
        ZEB_BoxDeformation::FillGrid(0.0f, 0.0f, c.zoom, grid);
        EXPECT_EQ(grid.U[ZEB_FDGrid::At(c.i, c.j)], c.U) << c.zoom;
        EXPECT_EQ(grid.V[ZEB_FDGrid::At(c.i, c.j)], c.V) << c.zoom;
    }
}

TEST(DeformationBoxes, NegativeLightNeverSpillsOutOfThePixel)
{
    // b = 3 makes the light negative (-2) in the troughs; blue is floored at 0.
    ZEB_Surface in(W, H), out(W, H);
    Fill(in, 0x102001);
    WiredFunctions wired{0.0f, 3.0f, 1.0f, 1.0f, 1.0f};
    ZEB_Surface* inputs[10] = {&in};
    ZEB_BoxDeformation box;
    box.Trace(&out, wired.get(), inputs);
    bool floored = false;
    for (int n = 0; n < W * H; ++n) {
        ASSERT_EQ(out.pixels[n] >> 24, 0u) << n;
        floored |= (out.pixels[n] & 255) == 0;
    }
    EXPECT_TRUE(floored);
}

TEST(DeformationBoxes, BallOfRadiusTwoWritesTheEightNeighboursFromTheCentre)
{
    const struct { float R; bool draws; } cases[] = {{0.0f, false}, {1.0f, false}, {1.9f, false}, {2.0f, true}, {2.9f, true}};
    for (const auto& c : cases) {
        ZEB_Surface out(W, H);
        DrawBall(out, 100.0f, 50.0f, c.R);
        std::vector<uint32_t> want(W * H, Untouched);
        if (c.draws)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx || dy) want[(50 + dy) * W + 100 + dx] = 50 << 9 | 100;
        EXPECT_TRUE(SurfaceEquals("ball-r2", out, want)) << c.R;
    }
}

TEST(DeformationBoxes, BallMagnifiesTheCentreAndMeetsThePictureAtTheRim)
{
    EXPECT_NEAR(ZEB_BouleDeforme::Factor(0, 1000), 0.43, 0.01);
    EXPECT_LT(ZEB_BouleDeforme::Factor(999, 1000), 1.0f);
    EXPECT_GT(ZEB_BouleDeforme::Factor(999, 1000), 0.95f);
    for (int i = 1; i < 1000; ++i) ASSERT_GT(ZEB_BouleDeforme::Factor(i, 1000), ZEB_BouleDeforme::Factor(i - 1, 1000));

    const int cx = 256, cy = 128, R = 100;
    ZEB_Surface out(W, H);
    DrawBall(out, cx, cy, R);
    auto source = [&](int x, int y) { const uint32_t p = out.pixels[y * W + x]; return std::pair<int, int>(p & 511, p >> 9); };
    // Near the centre a step of one pixel moves less than one source pixel.
    EXPECT_EQ(source(cx - 1, cy), source(cx - 2, cy));
    EXPECT_EQ(source(cx - 1, cy).first, cx);
    // Toward the rim the factor nears 1: offset 99 of radius 100 takes factor 0.923
    // (table index 98), on the centre row and on the vertical axis alike.
    EXPECT_EQ(source(cx - 99, cy).first, cx - 91);
    EXPECT_EQ(source(cx + 99, cy).first, cx + 91);
    EXPECT_EQ(source(cx, cy + 99).second, cy + 91);
    EXPECT_EQ(source(cx, cy - 99).second, cy - 91);
    EXPECT_EQ(out.pixels[cy * W + cx], Untouched);

    // The disc: exactly the pixels with k^2 + j^2 <= R^2 - 1, the centre excepted;
    // the four quadrants mirror each other about the centre.
    for (int j = -(R + 1); j <= R + 1; ++j)
        for (int k = -(R + 1); k <= R + 1; ++k) {
            const uint32_t p = out.pixels[(cy + j) * W + cx + k];
            const bool inDisc = (j || k) && k * k + j * j <= R * R - 1;
            ASSERT_EQ(p != Untouched, inDisc) << k << "," << j;
            if (!inDisc) continue;
            const auto [sx, sy] = source(cx + k, cy + j);
            const auto [mx, my] = source(cx - k, cy - j);
            ASSERT_EQ(sx - cx, -(mx - cx)) << k << "," << j;
            ASSERT_EQ(sy - cy, -(my - cy)) << k << "," << j;
            ASSERT_LE(std::abs(sx - cx), std::abs(k));
            ASSERT_LE(std::abs(sy - cy), std::abs(j));
        }
}

TEST(DeformationBoxes, BallPastAnEdgeDrawsOnlyWhatLiesOnBothSurfaces)
{
    // The ball drawn well inside gives every offset's source offset; a ball past an
    // edge must draw the same offsets where destination and source are on the surface.
    const int R = 100, refX = 256, refY = 128;
    ZEB_Surface ref(W, H);
    DrawBall(ref, refX, refY, R);
    const struct { int cx, cy; } centres[] = {{30, 128}, {480, 20}, {256, 250}, {-50, 128}, {0, 0}, {560, 300}, {511, 255}};
    for (const auto& c : centres) {
        ZEB_Surface out(W, H);
        DrawBall(out, static_cast<float>(c.cx), static_cast<float>(c.cy), R);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int k = x - c.cx, j = y - c.cy;
                uint32_t want = Untouched;
                if (std::abs(k) < R && std::abs(j) < R) {
                    const uint32_t r = ref.pixels[(refY + j) * W + refX + k];
                    if (r != Untouched) {
                        const int sx = static_cast<int>(r & 511) - refX + c.cx, sy = static_cast<int>(r >> 9) - refY + c.cy;
                        if (sx >= 0 && sx < W && sy >= 0 && sy < H) want = static_cast<uint32_t>(sy << 9 | sx);
                    }
                }
                ASSERT_EQ(out.pixels[y * W + x], want) << "centre " << c.cx << "," << c.cy << " pixel " << x << "," << y;
            }
    }
}

TEST(DeformationBoxes, HugeBallsOffTheSurfaceStayWithinIt)
{
    // Corner balls and radii far beyond the surface: no read or write outside it
    // (run under valgrind), every drawn pixel from a source between it and the centre.
    const struct { float cx, cy, R; } cases[] = {
        {0, 0, 400}, {511, 255, 400}, {-300, 100, 400}, {256, 128, 5000}, {-1e9f, 128, 1.0000003e9f}, {3e9f, -3e9f, 3e9f},
    };
    for (const auto& c : cases) {
        ZEB_Surface out(W, H);
        DrawBall(out, c.cx, c.cy, c.R);
        for (int n = 0; n < W * H; ++n) ASSERT_TRUE(out.pixels[n] == Untouched || out.pixels[n] < (1u << 17)) << n;
    }
    ZEB_Surface out(W, H);
    DrawBall(out, 0, 0, 400);
    EXPECT_NE(out.pixels[10 * W + 10], Untouched);
    EXPECT_EQ(out.pixels[0], Untouched);
}

TEST(DeformationBoxes, ClosedGatesAndUnfitSurfacesLeaveTheOutputUntouched)
{
    ZEB_Surface picture(W, H), narrow(W - 1, H), low(W, H - 1);
    PaintAddresses(picture);
    Fill(narrow, 1);
    Fill(low, 1);
    const struct { const char* what; float g3, g4; ZEB_Surface* in; int ow, oh; bool ballDraws; } cases[] = {
        {"gate 3 closed", 0.0f, 1.0f, &picture, W, H, false},
        {"gate 3 negative", -1.0f, 1.0f, &picture, W, H, false},
        {"gate 4 closed", 1.0f, 0.0f, &picture, W, H, true},
        {"no input", 1.0f, 1.0f, nullptr, W, H, false},
        {"narrow input", 1.0f, 1.0f, &narrow, W, H, false},
        {"low input", 1.0f, 1.0f, &low, W, H, false},
        {"narrow output", 1.0f, 1.0f, &picture, W - 1, H, false},
        {"low output", 1.0f, 1.0f, &picture, W, H - 1, false},
    };
    for (const auto& c : cases) {
        for (int which = 0; which < 2; ++which) {
            ZEB_Surface out(c.ow, c.oh);
            Fill(out, Untouched);
            WiredFunctions wired{100.0f, 100.0f, 20.0f, c.g3, c.g4};
            ZEB_Surface* inputs[10] = {c.in};
            if (which == 0) {
                ZEB_BoxDeformation box;
                box.Trace(&out, wired.get(), inputs);
            } else {
                ZEB_BouleDeforme box;
                box.Trace(&out, wired.get(), inputs);
            }
            const bool drawn = PixelsOf(out) != std::vector<uint32_t>(c.ow * c.oh, Untouched);
            EXPECT_EQ(drawn, which == 1 && c.ballDraws) << c.what << (which ? " ball" : " ripples");
        }
    }
    WiredFunctions wired{1.0f, 1.0f, 5.0f, 1.0f, 1.0f};
    ZEB_Surface* inputs[10] = {&picture};
    ZEB_BoxDeformation ripples;
    ZEB_BouleDeforme ball;
    ripples.Trace(nullptr, wired.get(), inputs);
    ball.Trace(nullptr, wired.get(), inputs);
}
