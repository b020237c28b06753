// The explosion (its start, its random draws, its sort, projection and triangle
// filler, and a picture reproduced at the start) and the animator's film strip.
#include "boxes/ZEB_ExplosionBoxes.h"

#include "base/ZEB_Math.h"
#include "base/ZEB_Workers.h"
#include "boxes/ZEB_SharedBoxState.h"
#include "support/FixedFunction.h"
#include "support/PixelCompare.h"
#include "support/SurfacePixels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Point = ZEB_Box_Explosion::Point;

// Pictures are PaintSequence(s, 1, 1): every pixel distinct and non-black, 1 + its
// index, and never Marker on 512 x 256.
constexpr uint32_t Marker = 0xFF00FF;

// One explosion frame with parameter 0 = t and both gates given.
void Explode(ZEB_Box_Explosion& box, ZEB_Surface& out, ZEB_Surface* picture, float t, float gate1 = 1.0f,
             float gate2 = 1.0f)
{
    WiredFunctions wired({t, gate1, gate2});
    ZEB_Surface* inputs[10] = {picture};
    box.Trace(&out, wired.get(), inputs);
}

// Counts the pixels that show the picture in place.
int CountInPlace(const ZEB_Surface& out, const ZEB_Surface& picture)
{
    int inPlace = 0;
    for (int i = 0; i < out.width * out.height; ++i) inPlace += out.pixels[i] == picture.pixels[i];
    return inPlace;
}

// True when at least 99 % of the pixels show the picture, each from its own place
// or from one pixel up, left or both (the 16.16 texture walk truncates, and screen
// corners land a few millionths of a pixel off their texture corners), and the
// rest still hold the marker.
::testing::AssertionResult ShowsThePicture(const ZEB_Surface& out, const ZEB_Surface& picture)
{
    int covered = 0;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const uint32_t p = out.pixels[y * out.width + x];
            if (p == Marker) continue;
            ++covered;
            bool near = false;
            for (int dy = -1; dy <= 0; ++dy)
                for (int dx = -1; dx <= 0; ++dx)
                    near = near || (x + dx >= 0 && y + dy >= 0 && p == picture.pixels[(y + dy) * picture.width + x + dx]);
            if (!near)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") shows " << p
                                                     << ", the picture there is " << picture.pixels[y * picture.width + x];
        }
    }
    if (covered < out.width * out.height * 99 / 100)
        return ::testing::AssertionFailure() << "only " << covered << " pixels covered";
    return ::testing::AssertionSuccess();
}

} // namespace

// At the start every shard lies flat at depth 256 and projects onto its own texture:
// the picture comes back, within a pixel, except along a few shared edges.
TEST(ExplosionBoxes, FirstGatedFrameReproducesThePicture)
{
    LooseBoxState().random.Reset();
    ZEB_Surface picture(512, 256), out(512, 256);
    PaintSequence(picture, 1, 1);
    Fill(out, Marker);
    auto box = std::make_unique<ZEB_Box_Explosion>();
    Explode(*box, out, &picture, 12.5f);
    EXPECT_TRUE(box->started);
    EXPECT_EQ(box->t0, 12.5f);
    EXPECT_TRUE(ShowsThePicture(out, picture));
    EXPECT_GT(CountInPlace(out, picture), 512 * 256 * 7 / 10);

    // Parameter 0 standing still: the same picture again, over a fresh output.
    const std::vector<uint32_t> first = PixelsOf(out);
    ZEB_Surface again(512, 256);
    Fill(again, Marker);
    Explode(*box, again, &picture, 12.5f);
    EXPECT_TRUE(SurfaceEquals("explosion-still", again, first));

    // Flown apart, then scrubbed back to t0: positions come from s alone.
    ZEB_Surface flown(512, 256), back(512, 256);
    Fill(flown, Marker);
    Explode(*box, flown, &picture, 14.0f);
    EXPECT_LT(CountInPlace(flown, picture), 512 * 256 * 9 / 10);
    Fill(back, Marker);
    Explode(*box, back, &picture, 12.5f);
    EXPECT_TRUE(SurfaceEquals("explosion-scrubbed", back, first));
}

// t0 is taken on the first frame whose gates pass (and whose surfaces are there),
// and each explosion box has its own.
TEST(ExplosionBoxes, EachBoxStartsOnItsFirstGatedFrame)
{
    LooseBoxState().random.Reset();
    ZEB_Surface picture(512, 256), small(512, 255);
    PaintSequence(picture, 1, 1);
    Fill(small, 1);
    auto first = std::make_unique<ZEB_Box_Explosion>();
    auto second = std::make_unique<ZEB_Box_Explosion>();

    struct Frame { float t, gate1, gate2; };
    const Frame closed[] = {{1.0f, 0.0f, 1.0f}, {2.0f, 1.0f, 0.0f}, {3.0f, -1.0f, 1.0f}, {4.0f, 1.0f, NaN}, {5.0f, NaN, 1.0f}};
    for (const Frame& f : closed) {
        ZEB_Surface out(512, 256);
        Fill(out, Marker);
        Explode(*first, out, &picture, f.t, f.gate1, f.gate2);
        EXPECT_FALSE(first->started) << "t " << f.t;
        EXPECT_TRUE(SurfaceEquals("explosion-closed", out, std::vector<uint32_t>(512 * 256, Marker)));
    }
    // Surfaces too small or missing do not start it either.
    {
        ZEB_Surface out(512, 256), shortOut(512, 255), empty;
        Fill(out, Marker);
        Explode(*first, out, &small, 5.5f);
        Explode(*first, out, nullptr, 5.5f);
        Explode(*first, out, &empty, 5.5f);
        Explode(*first, shortOut, &picture, 5.5f);
        WiredFunctions on({5.5f, 1.0f, 1.0f});
        first->Trace(&out, on.get(), nullptr);
        EXPECT_FALSE(first->started);
        EXPECT_TRUE(SurfaceEquals("explosion-small", out, std::vector<uint32_t>(512 * 256, Marker)));
    }

    ZEB_Surface out(512, 256);
    Fill(out, Marker);
    Explode(*first, out, &picture, 6.0f);
    EXPECT_TRUE(ShowsThePicture(out, picture)) << "started at 6";

    // Two seconds later the first has flown apart; the second starts now, at s = 0.
    ZEB_Surface later(512, 256), other(512, 256);
    Fill(later, Marker);
    Fill(other, Marker);
    Explode(*first, later, &picture, 8.0f);
    Explode(*second, other, &picture, 8.0f);
    EXPECT_LT(CountInPlace(later, picture), 512 * 256 * 9 / 10);
    EXPECT_TRUE(ShowsThePicture(other, picture));
    EXPECT_EQ(second->t0, 8.0f);
}

// Set-up takes four draws per shard from the shared sequence, in shard order: spin
// x, y, z (each f x (draw - 2^30 + 1) x 2^-31) and then the speed
// f x (draw x -3 x 2^-30 - 4), with f falling from 1 at the centre.
TEST(ExplosionBoxes, SetUpDrawsSpinsAndSpeedsFromTheSharedSequence)
{
    LooseBoxState().random.Reset();
    std::minstd_rand reference(1);
    ZEB_Surface picture(512, 256);
    PaintSequence(picture, 1, 1);
    auto box = std::make_unique<ZEB_Box_Explosion>();
    box->SetUp(&picture);
    ASSERT_EQ(box->columns * box->rows, 400);

    for (int i = 0; i < 400; ++i) {
        double draw[4];
        for (double& d : draw) d = static_cast<double>(reference());
        const float fz = box->velocity[i][2];
        ASSERT_EQ(box->velocity[i][0], 0.0f);
        ASSERT_EQ(box->velocity[i][1], 0.0f);
        // f cancels out of the ratios: they tell which draw went where.
        const double speed = draw[3] * -3.0 / 1073741824.0 - 4.0;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(box->spin[i][c] / fz, (draw[c] - 1073741823.0) / 2147483648.0 / speed, 1e-5)
                << "shard " << i << " axis " << c;
        const double f = std::exp(-(box->base[i][0] * box->base[i][0] + box->base[i][1] * box->base[i][1]) / 16384.0);
        EXPECT_GE(fz, -10.0 * f * 1.0001) << "shard " << i;
        EXPECT_LE(fz, -4.0 * f * 0.9999) << "shard " << i;
    }
    EXPECT_EQ(LooseBoxState().random.Draw(), static_cast<int>(reference())) << "exactly 1600 draws";

    // Shards near the centre fly fastest; at s = 2 (q = 4) they move 16 to 40 units.
    for (int i = 0; i < 400; ++i) {
        const float d = std::hypot(box->base[i][0], box->base[i][1]);
        box->MoveShard(i, 2.0f);
        const float moved = 256.0f - box->position[i][2];
        if (d < 20.0f) {
            EXPECT_GE(moved, 15.0f) << "shard " << i;
            EXPECT_LE(moved, 40.0f) << "shard " << i;
            EXPECT_GT(box->spin[i][0] * box->spin[i][0] + box->spin[i][1] * box->spin[i][1], 0.0f);
        }
        if (d > 250.0f) {
            EXPECT_LT(moved, 1.0f) << "shard " << i;
        }
        EXPECT_EQ(box->position[i][0], box->base[i][0]);
        for (int c = 0; c < 3; ++c) EXPECT_LE(std::fabs(box->spin[i][c]), 0.5f);
    }
}

// The speeds and spins to the bit: f = single(e^(-d^2 / 16384)) with the distance d
// kept in double. Rounding d to single first changes f in about 150 of the shards,
// and with it every later picture.
TEST(ExplosionBoxes, SetUpKeepsTheDistanceInDouble)
{
    LooseBoxState().random.Reset();
    std::minstd_rand reference(1);
    ZEB_Surface picture(512, 256);
    auto box = std::make_unique<ZEB_Box_Explosion>();
    box->SetUp(&picture);
    int roundedDiffers = 0;
    for (int i = 0; i < 400; ++i) {
        const float bx = box->base[i][0], by = box->base[i][1];
        const double d = std::sqrt(static_cast<double>(bx * bx + by * by));
        const float f = static_cast<float>(ZebExp(-(d * d) / 16384.0));
        const float dSingle = static_cast<float>(d);
        roundedDiffers += static_cast<float>(ZebExp(static_cast<double>(-(dSingle * dSingle) / 16384.0f))) != f;
        for (int c = 0; c < 3; ++c) {
            const float jitter = static_cast<float>(static_cast<int>(reference()) - 1073741823);
            EXPECT_EQ(box->spin[i][c], f * jitter * 0x1p-31f) << "shard " << i << " axis " << c;
        }
        const float draw = static_cast<float>(reference());
        EXPECT_EQ(box->velocity[i][2], f * (draw * (-3.0f * 0x1p-30f) - 4.0f)) << "shard " << i;
    }
    EXPECT_GT(roundedDiffers, 100);
}

TEST(ExplosionBoxes, SortOrdersDepthsAndCarriesTheShards)
{
    const std::vector<std::vector<float>> tables = {
        {},
        {5},
        {3, 1, 2},
        {1, 1, 1, 1, 1, 1, 1},
        {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
        {2, NaN, 1, NaN, NaN, 0, 3},
        {NaN, NaN, NaN},
        {-Inf, Inf, 0, -0.0f, 256, 255.5f, 256, 256},
    };
    auto box = std::make_unique<ZEB_Box_Explosion>();
    std::minstd_rand chance(7);
    std::vector<std::vector<float>> all = tables;
    std::vector<float> big(400);
    for (float& d : big) d = static_cast<float>(chance() % 50) * 0.5f; // many equal keys
    all.push_back(big);
    for (const std::vector<float>& depths : all) {
        const int n = static_cast<int>(depths.size());
        box->columns = n;
        box->rows = 1;
        for (int i = 0; i < n; ++i) {
            box->depth[i] = depths[i];
            box->order[i] = i;
        }
        box->SortShards();
        std::vector<int> seen(n, 0);
        for (int j = 0; j < n; ++j) {
            ASSERT_GE(box->order[j], 0);
            ASSERT_LT(box->order[j], n);
            ++seen[box->order[j]];
            const float want = depths[box->order[j]];
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(box->depth[j]));
            } else {
                EXPECT_EQ(box->depth[j], want) << "position " << j;
            }
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), n) << "a permutation";
        if (std::none_of(depths.begin(), depths.end(), [](float d) { return std::isnan(d); })) {
            for (int j = 1; j < n; ++j) EXPECT_LE(box->depth[j - 1], box->depth[j]) << "table of " << n;
        }
    }
}

TEST(ExplosionBoxes, ProjectionFailsAtDepthTenOrLess)
{
    struct Case { float x, y, z; bool ok; float sx, sy; };
    const Case cases[] = {
        {0, 0, 256, true, 256, 128},       {256, 128, 256, true, 512, 256}, {-256, -128, 512, true, 128, 64},
        {10, 5, 10.001f, true, 511.97440f, 255.98720f}, {0, 0, 10, false, 0, 0}, {0, 0, 0, false, 0, 0},
        {0, 0, -50, false, 0, 0},          {0, 0, NaN, false, 0, 0},
    };
    for (const Case& c : cases) {
        const ZEB_Vec3 corner{c.x, c.y, c.z};
        Point p{-1, -1};
        EXPECT_EQ(ZEB_Box_Explosion::Project(corner, &p), c.ok) << "z " << c.z;
        if (c.ok) {
            EXPECT_FLOAT_EQ(p.x, c.sx);
            EXPECT_FLOAT_EQ(p.y, c.sy);
        }
    }
}

// The filler worked by hand on the triangle (10, 10), (10, 20), (20, 10): rows 10
// (its flat top) and 20 (its tip) are empty, row y covers columns 11 to 30 - y,
// and a texture twice as large samples every other pixel.
TEST(ExplosionBoxes, TriangleFillerDrawsThePixelsRightOfTheLeftEdge)
{
    struct Case { Point screen[3]; Point texture[3]; int scale; };
    const Case cases[] = {
        {{{10, 10}, {10, 20}, {20, 10}}, {{10, 10}, {10, 20}, {20, 10}}, 1},
        {{{20, 10}, {10, 10}, {10, 20}}, {{20, 10}, {10, 10}, {10, 20}}, 1}, // corners in another order
        {{{10, 20}, {20, 10}, {10, 10}}, {{20, 40}, {40, 20}, {20, 20}}, 2},
    };
    ZEB_Surface source(512, 256);
    PaintSequence(source, 1, 1);
    for (const Case& c : cases) {
        ZEB_Surface out(512, 256);
        Fill(out, Marker);
        std::vector<uint32_t> want = PixelsOf(out);
        for (int y = 11; y <= 19; ++y)
            for (int x = 11; x <= 30 - y; ++x) want[y * 512 + x] = source.pixels[y * c.scale * 512 + x * c.scale];
        ZEB_Box_Explosion::DrawTexturedTriangle(source.pixels, out.pixels, c.screen, c.texture);
        EXPECT_TRUE(SurfaceEquals("explosion-triangle", out, want)) << "scale " << c.scale;
    }

    // A flat triangle draws nothing.
    ZEB_Surface out(512, 256);
    Fill(out, Marker);
    const Point flat[3] = {{10, 30}, {100, 30}, {50, 30}};
    ZEB_Box_Explosion::DrawTexturedTriangle(source.pixels, out.pixels, flat, flat);
    EXPECT_TRUE(SurfaceEquals("explosion-flat", out, std::vector<uint32_t>(512 * 256, Marker)));
}

// The filler itself is exact: a shard drawn onto its own texture corners copies every
// pixel from its own place. (At the explosion's start the projected corners land a
// rounding away from the texture corners, which is what shifts some pixels there.)
TEST(ExplosionBoxes, TriangleOnItsOwnTextureCornersCopiesEveryPixelInPlace)
{
    ZEB_Surface picture(512, 256), out(512, 256);
    PaintSequence(picture, 1, 1);
    Fill(out, Marker);
    auto box = std::make_unique<ZEB_Box_Explosion>();
    LooseBoxState().random.Reset();
    box->SetUp(&picture);
    for (int i = 0; i < 400; ++i) {
        const std::array<float, 6>& tc = box->textureCorners[i];
        const Point corners[3] = {{tc[0], tc[1]}, {tc[2], tc[3]}, {tc[4], tc[5]}};
        ZEB_Box_Explosion::DrawTexturedTriangle(picture.pixels, out.pixels, corners, corners);
    }
    int covered = 0;
    for (int i = 0; i < 512 * 256; ++i) {
        if (out.pixels[i] == Marker) continue;
        ++covered;
        ASSERT_EQ(out.pixels[i], picture.pixels[i]) << "pixel (" << i % 512 << ", " << i / 512 << ")";
    }
    EXPECT_GT(covered, 512 * 256 * 99 / 100);
}

// Triangles reaching past every edge of the screen, with texture corners far
// outside the source, write only inside the output and copy only source pixels
// (valgrind checks the reads).
TEST(ExplosionBoxes, TriangleFillerClipsToBothPictures)
{
    struct Case { Point screen[3]; Point texture[3]; bool draws; };
    const Case cases[] = {
        {{{-149, -149}, {661, 100}, {100, 405}}, {{-300, -300}, {900, 100}, {100, 600}}, true},
        {{{-149, 405}, {661, 405}, {300, -149}}, {{0, 0}, {511, 0}, {256, 255}}, true},
        {{{600, -100}, {661, 300}, {400, 405}}, {{511, 255}, {0, 255}, {511, 0}}, true},
        {{{-100, -100}, {-50, 400}, {20, 20}}, {{1e6f, -1e6f}, {-1e6f, 1e6f}, {0, 0}}, false}, // samples all outside
        {{{0, 0}, {0.001f, 255.9f}, {511.9f, 0.5f}}, {{0, 0}, {0, 4000}, {4000, 0}}, true},
        {{{1e9f, -1e9f}, {-1e9f, 1e9f}, {3, 3}}, {{0, 0}, {511, 255}, {100, 100}}, true},
    };
    ZEB_Surface source(512, 256);
    PaintSequence(source, 1, 1);
    for (const Case& c : cases) {
        ZEB_Surface out(512, 256);
        Fill(out, Marker);
        ZEB_Box_Explosion::DrawTexturedTriangle(source.pixels, out.pixels, c.screen, c.texture);
        int drawn = 0;
        for (int i = 0; i < 512 * 256; ++i) {
            if (out.pixels[i] == Marker) continue;
            ++drawn;
            ASSERT_GE(out.pixels[i], 1u);
            ASSERT_LE(out.pixels[i], 512u * 256u);
        }
        EXPECT_EQ(drawn > 0, c.draws) << "triangle from (" << c.screen[0].x << ", " << c.screen[0].y << ")";
    }
}

// Where the shards cover much of the screen, bands of rows are drawn on several
// threads: each frame must be the shards drawn one by one, back to front.
TEST(ExplosionBoxes, FramesOnAnyNumberOfThreadsAreTheShardsDrawnInOrder)
{
    ZEB_Surface picture(512, 256);
    PaintSequence(picture, 1, 1);
    const int initial = WorkerThreads();
    for (int threads : {1, 3, 4, 7}) {
        SetWorkerThreads(threads);
        auto box = std::make_unique<ZEB_Box_Explosion>();
        auto reference = std::make_unique<ZEB_Box_Explosion>();
        LooseBoxState().random.Reset();
        reference->SetUp(&picture);
        reference->t0 = 2.0f;
        LooseBoxState().random.Reset(); // the box starts on the same draws at t = 2
        for (float t : {2.0f, 2.1f, 2.5f, 3.5f}) {
            ZEB_Surface out(512, 256), want(512, 256);
            Fill(out, Marker);
            Fill(want, Marker);
            const int n = ZEB_Box_Explosion::Count;
            for (int i = 0; i < n; ++i) reference->MoveShard(i, (t - reference->t0) * 2.0f);
            reference->TransformShards(n);
            reference->SortShards();
            for (int j = 0; j < n; ++j) reference->DrawShard(&want, &picture, reference->order[n - 1 - j]);
            Explode(*box, out, &picture, t);
            EXPECT_TRUE(SurfaceEquals(("explosion-threads-" + std::to_string(threads)).c_str(), out, PixelsOf(want)))
                << threads << " threads, t " << t;
        }
    }
    SetWorkerThreads(initial);
}

// Explosions run far forward, backward and off the numbers stay inside both
// surfaces (valgrind), and shards that reach the viewer vanish.
TEST(ExplosionBoxes, FarFlungShardsStayInsideTheSurfaces)
{
    LooseBoxState().random.Reset();
    ZEB_Surface picture(512, 256);
    PaintSequence(picture, 1, 1);
    auto box = std::make_unique<ZEB_Box_Explosion>();
    const float times[] = {0.0f, 0.3f, 1.0f, -2.0f, 5.0f, 40.0f, 1e6f, -1e20f, 3e38f, Inf, -Inf, NaN, 0.0f};
    for (float t : times) {
        ZEB_Surface out(512, 256);
        Fill(out, Marker);
        Explode(*box, out, &picture, t);
        for (int i = 0; i < 512 * 256; ++i) {
            if (out.pixels[i] != Marker) {
                ASSERT_LE(out.pixels[i], 512u * 256u) << "t " << t;
            }
        }
        if (t == 5.0f || t == 40.0f || std::fabs(t) >= 1e6f || std::isnan(t)) {
            EXPECT_LT(CountInPlace(out, picture), 512 * 256 / 2) << "t " << t;
        }
    }
}

// A strip of 16 frames, each 4 x 2 and filled with its own colour, shown by a put
// sprite centred on (2, 1) so the frame lands on the output's own 4 x 2.
TEST(ExplosionBoxes, AnimatorShowsFrameTruncOfParameterFiveTimesFifteen)
{
    ZEB_Surface strip(4, 32);
    for (int k = 0; k < 16; ++k)
        for (int i = 0; i < 8; ++i) strip.pixels[k * 8 + i] = 0x100000u * static_cast<uint32_t>(k + 1) + 0x20u + i;
    const uint32_t* stripPixels = strip.pixels;
    const std::vector<uint32_t> stripBefore = PixelsOf(strip);

    struct Case { float frame; int shown; }; // shown -1: nothing drawn
    const Case cases[] = {
        {0.0f, 0},   {0.5f, 7},    {1.0f, 15},  {0.999f, 14}, {0.07f, 1},   {0.0666f, 0},
        {-0.05f, 0}, {-0.07f, -1}, {1.07f, -1}, {50.0f, -1},  {NaN, 0},     {-Inf, -1},
    };
    ZEB_BoxAnimator animator;
    ASSERT_EQ(animator.ReadParameters("put 2"), 0);
    for (const Case& c : cases) {
        ZEB_Surface out(4, 2);
        Fill(out, Marker);
        WiredFunctions wired({2.0f, 1.0f, 1.0f, 1.0f, 1.0f, c.frame});
        ZEB_Surface* inputs[10] = {&strip};
        animator.Trace(&out, wired.get(), inputs);
        const std::vector<uint32_t> want =
            c.shown < 0 ? std::vector<uint32_t>(8, Marker)
                        : std::vector<uint32_t>(strip.pixels + c.shown * 8, strip.pixels + c.shown * 8 + 8);
        EXPECT_TRUE(SurfaceEquals("animator-frame", out, want)) << "parameter 5 = " << c.frame;
    }
    // The strip is left as it was, and stays its owner's.
    EXPECT_EQ(strip.pixels, stripPixels);
    EXPECT_EQ(strip.width, 4);
    EXPECT_EQ(strip.height, 32);
    EXPECT_TRUE(SurfaceEquals("animator-strip", strip, stripBefore));
}

TEST(ExplosionBoxes, AnimatorTextGivesTheSpriteModeAndTheFrameHeight)
{
    struct Case { const char* text; int result, mode, height; };
    const Case cases[] = {
        {"add 64", 0, ZEB_BoxSprite::ModeAdd, 64},
        {"  inc   3 more", 0, ZEB_BoxSprite::ModeInc, 3},
        {"put", 0, ZEB_BoxSprite::ModePut, 0},
        {"put x", 0, ZEB_BoxSprite::ModePut, 0},
        {"ADD 64", 1, ZEB_BoxSprite::ModeNone, 64},
        {"", 1, ZEB_BoxSprite::ModeNone, 0},
    };
    const std::string longWord = std::string(3000, 'x') + " 64";
    for (const Case& c : cases) {
        ZEB_BoxAnimator animator;
        testing::internal::CaptureStdout();
        const int result = animator.ReadParameters(c.text);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result) << '"' << c.text << '"';
        EXPECT_EQ(animator.sprite.mode, c.mode) << '"' << c.text << '"';
        EXPECT_EQ(animator.frameHeight, c.height) << '"' << c.text << '"';
        EXPECT_EQ(said, c.result == 0 ? "" : "ZEB_BoxSprite unvalid MODE !! Error !!\n");
    }

    // A word longer than any mode is read safely and rejected.
    ZEB_BoxAnimator animator;
    testing::internal::CaptureStdout();
    EXPECT_EQ(animator.ReadParameters(longWord.c_str()), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(animator.sprite.mode, ZEB_BoxSprite::ModeNone);
}

// Without a frame height, without a strip, with gates closed or with a frame
// height beyond the strip, the animator draws nothing; destroying it leaves the
// strip's pixels alone.
TEST(ExplosionBoxes, AnimatorDrawsNothingWithoutAWholeFrame)
{
    ZEB_Surface strip(4, 8), empty;
    Fill(strip, 0x336699);
    struct Case { const char* text; std::vector<float> values; ZEB_Surface* input; };
    const Case cases[] = {
        {"put", {2, 1, 1, 1, 1, 0}, &strip},     // no frame height
        {"put 0", {2, 1, 1, 1, 1, 0}, &strip},
        {"put -2", {2, 1, 1, 1, 1, 0}, &strip},
        {"put 9", {2, 1, 1, 1, 1, 0}, &strip},   // taller than the strip
        {"put 4", {2, 1, 1, 1, 1, 0.14f}, &strip}, // frame 2 of 2
        {"put 2", {2, 1, 1, 1, 0, 0}, &strip},   // sprite gate closed
        {"add 2", {2, 1, 1, 0, 1, 0}, &strip},
        {"put 2", {2, 1, 1, 1, 1, 0}, nullptr},
        {"put 2", {2, 1, 1, 1, 1, 0}, &empty},
    };
    for (const Case& c : cases) {
        auto animator = std::make_unique<ZEB_BoxAnimator>();
        testing::internal::CaptureStdout();
        animator->ReadParameters(c.text);
        testing::internal::GetCapturedStdout();
        ZEB_Surface out(4, 2);
        Fill(out, Marker);
        WiredFunctions wired({});
        for (size_t k = 0; k < c.values.size(); ++k) wired.Set(static_cast<int>(k), c.values[k]);
        ZEB_Surface* inputs[10] = {c.input};
        animator->Trace(&out, wired.get(), inputs);
        animator.reset();
        EXPECT_TRUE(SurfaceEquals("animator-nothing", out, std::vector<uint32_t>(8, Marker))) << c.text;
    }
    EXPECT_EQ(strip.pixels[31], 0x336699u);
}
