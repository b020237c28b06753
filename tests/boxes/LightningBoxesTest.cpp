// Lightning: when a box flashes, what its bolt writes and where it stops, and the
// gates; dispersion: which input is the picture and which the map, and its gates.
#include "boxes/ZEB_LightningBoxes.h"

#include "boxes/ZEB_SharedBoxState.h"
#include "support/FixedFunction.h"
#include "support/PixelCompare.h"
#include "support/SurfacePixels.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

constexpr int W = 512, H = 256;
// The shared sequence's first draw after a reset.
constexpr int FirstDraw = 48271;

bool IsGrey(uint32_t p) { return (p >> 16) == ((p >> 8) & 255) && (p >> 16) == (p & 255); }

// Lightning functions: time, then the two gates.
WiredFunctions Storm(float time, float gate1 = 1.0f, float gate2 = 1.0f) { return WiredFunctions{time, gate1, gate2}; }

} // namespace

// The picture is red so that its channels differ: after the flash red is still 255 while blue is
// 50. A bolt that read red instead of blue would come out as a much brighter grey.
TEST(LightningBoxes, BoltPixelsAreGreyFromTheBlueChannel)
{
    // Red picture after the flash: blue 50. Started on row 253.5, the bolt lights one
    // spot on row 254 and ends at its next step, below row 254.
    LooseBoxState().random.Reset();
    ZEB_Surface out(W, H);
    Fill(out, 0xFF0000);
    out.Brighten(50);
    ZEB_BoxEclair().DrawBolt(&out, 0, 0, 200.5f, 253.5f);

    std::vector<int> lit;
    for (int i = 0; i < W * H; ++i)
        if (out.pixels[i] != 0xFF3232u) lit.push_back(i);
    // Indices were collected in rising order, so the five pixels of a cross come as above, left,
    // centre, right, below, and the middle entry is the centre.
    ASSERT_EQ(lit.size(), 5u);
    const int centre = lit[2];
    EXPECT_EQ(centre / W, 254);
    EXPECT_NEAR(centre % W, 200, 1);
    // From blue 50 the centre gains 100 and gives 150 (0x96), a neighbour gains 30 and gives 80
    // (0x50), and the result goes to all three channels.
    EXPECT_EQ(out.pixels[centre], 0x969696u);
    for (const int neighbour : {centre + 1, centre - 1, centre - W, centre + W})
        EXPECT_EQ(out.pixels[neighbour], 0x505050u) << neighbour - centre;
}

TEST(LightningBoxes, BoltsThatCannotStartDrawNothing)
{
    // drawsRandom separates two kinds of refusal: at fork level 5 the bolt gives up without
    // touching the shared sequence, while a bad start position still costs at least one draw.
    const struct { const char* what; int depth; float x, y; bool drawsRandom; } cases[] = {
        {"fifth fork level", 5, 200.0f, 100.0f, false},
        {"column 0", 0, 0.0f, 1.0f, true},
        {"right edge", 0, 511.9f, 100.0f, true},
        {"below the last bolt row", 0, 200.0f, 255.0f, true},
    };
    for (const auto& c : cases) {
        LooseBoxState().random.Reset();
        ZEB_Surface out(W, H);
        Fill(out, 0x404040);
        ZEB_BoxEclair().DrawBolt(&out, c.depth, 0, c.x, c.y);
        EXPECT_TRUE(SurfaceEquals("bolt-nothing", out, std::vector<uint32_t>(W * H, 0x404040))) << c.what;
        // After a reset the sequence gives 48271 first, so another value here means that the bolt
        // has drawn from it. The check takes a draw itself, hence the reset in each case.
        EXPECT_EQ(LooseBoxState().random.Draw() != FirstDraw, c.drawsRandom) << c.what;
    }
}

TEST(LightningBoxes, FlashesOnItsFirstGatedFrameThenOnceTheIntervalHasPassed)
{
    LooseBoxState().random.Reset();
    // One box serves all the frames because the time of its last flash lives in it. A step from
    // 0.0 to 0.5 is enough for a new flash; a second frame at the same time is not.
    ZEB_BoxEclair box;
    ZEB_Surface out(W, H);
    out.Clear();
    // Pixel (0, 0) is out of every bolt's reach: it counts the flashes by 50s.
    const struct { float time; bool flash; } frames[] = {
        {0.0f, true}, {0.0f, false}, {0.0f, false}, {0.5f, true}, {0.5f, false}, {1.0f, true}, {1.0f, false},
    };
    uint32_t level = 0;
    for (const auto& frame : frames) {
        auto f = Storm(frame.time);
        box.Trace(&out, f.get(), nullptr);
        // Three flashes bring this blue to 50, 100 and 150, below 255, so saturation cannot hide
        // one of them.
        const uint32_t now = out.pixels[0] & 255;
        EXPECT_EQ(now != level, frame.flash) << "time " << frame.time;
        EXPECT_EQ(now, level + (frame.flash ? 50u : 0u)) << "time " << frame.time;
        level = now;
    }
}

TEST(LightningBoxes, FlashBrightensThePictureAndDrawsAGreyBolt)
{
    LooseBoxState().random.Reset();
    ZEB_BoxEclair box;
    ZEB_Surface out(W, H);
    Fill(out, 0xFF0000);
    auto f = Storm(0.0f);
    box.Trace(&out, f.get(), nullptr);
    int grey = 0, below80 = 0, deep = 0;
    for (int i = 0; i < W * H; ++i) {
        const uint32_t p = out.pixels[i];
        if (p == 0xFF3232u) continue;
        ASSERT_TRUE(IsGrey(p)) << i;
        ++grey;
        // A lit pixel starts from blue 50 or more and gains at least 30, so 80 is the darkest grey
        // expected.
        if ((p & 255) < 80) ++below80;
        if (i / W > 20) ++deep;
    }
    // Each step lights a cross of 5 pixels; the main bolt runs up to 251 steps.
    EXPECT_GT(grey, 20);
    EXPECT_EQ(below80, 0);
    EXPECT_GT(deep, 0) << "the bolt falls";
}

TEST(LightningBoxes, EachLightningBoxKeepsItsOwnFlashTime)
{
    LooseBoxState().random.Reset();
    // Both boxes see time 0, one after the other. Were the last flash time shared, the second
    // would find no time elapsed and leave its surface black.
    ZEB_BoxEclair first, second;
    ZEB_Surface a(W, H), b(W, H);
    a.Clear();
    b.Clear();
    auto f = Storm(0.0f);
    first.Trace(&a, f.get(), nullptr);
    second.Trace(&b, f.get(), nullptr);
    EXPECT_EQ(a.pixels[0], 0x323232u);
    EXPECT_EQ(b.pixels[0], 0x323232u);
}

TEST(LightningBoxes, ClosedGatesAndSmallOutputsChangeNothing)
{
    ZEB_Surface small(256, 256);
    const struct { const char* what; float gate1, gate2; bool smallOutput; } cases[] = {
        {"gate 1 closed", 0, 1, false}, {"gate 2 closed", 1, 0, false}, {"gate 1 negative", -1, 1, false},
        {"gate 2 not a number", 1, NaN, false}, {"output too small", 1, 1, true},
    };
    for (const auto& c : cases) {
        LooseBoxState().random.Reset();
        ZEB_BoxEclair box;
        ZEB_Surface big(W, H);
        Fill(big, 0x102030);
        Fill(small, 0x102030);
        ZEB_Surface& out = c.smallOutput ? small : big;
        auto f = Storm(0.0f, c.gate1, c.gate2);
        box.Trace(&out, f.get(), nullptr);
        EXPECT_TRUE(SurfaceEquals("lightning-closed", out, std::vector<uint32_t>(out.width * out.height, 0x102030)))
            << c.what;
        EXPECT_EQ(LooseBoxState().random.Draw(), FirstDraw) << c.what << ": no draw taken";
        // A frame that did not flash leaves the box ready to flash on the next open one.
        auto open = Storm(0.0f);
        box.Trace(&big, open.get(), nullptr);
        // big is still 0x102030 before this frame, whichever surface the case used, so one flash
        // adds 0x32 to each channel: 0x42, 0x52, 0x62. A refused frame that stored its time would
        // leave 0x102030.
        EXPECT_EQ(big.pixels[0], 0x425262u) << c.what;
    }
}

// ---------------------------------------------------------------------------

namespace {

void Paint(ZEB_Surface& s)
{
    // The column goes in bits 12 to 20 and the row in bits 0 to 7: no two pixels of a 512 x 256
    // surface share a colour, so a wrong offset shows.
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) s.pixels[y * s.width + x] = static_cast<uint32_t>(x << 12 | y);
}

} // namespace

TEST(LightningBoxes, DispersionTakesInputZeroThroughTheBlueOfInputOne)
{
    ZEB_Surface picture(W, H), map(W, H);
    Paint(picture);
    // The two blue cases fit 31 x blue / 255 with the fraction dropped: 255 gives 31, 128 gives
    // 15.56 and so 15. The same shift applies to columns and rows.
    const struct { const char* what; uint32_t mapColour; float strength; int shift; } cases[] = {
        {"strength 0", 0x0000FF, 0.0f, 0},
        {"black map", 0x000000, 1.0f, 0},
        {"red and green are not read", 0xFFFF00, 1.0f, 0},
        {"full blue, strength 1", 0x0000FF, 1.0f, 31},
        {"half blue, strength 1", 0x000080, 1.0f, 15},
        {"negative strength", 0x0000FF, -1.0f, 0},
    };
    for (const auto& c : cases) {
        Fill(map, c.mapColour);
        ZEB_Surface out(W, H);
        out.Clear();
        auto f = WiredFunctions{c.strength, 1.0f};
        ZEB_Surface* inputs[ZEB_FX_Generator::MaxWired] = {&picture, &map};
        ZEB_BoxDispersion box;
        box.Trace(&out, f.get(), inputs);
        // Reading past the right or bottom edge repeats the last column or row: with shift 31,
        // pixel (500, 240) takes (511, 255) instead of (531, 271).
        std::vector<uint32_t> want(W * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                want[y * W + x] = picture.pixels[std::min(H - 1, y + c.shift) * W + std::min(W - 1, x + c.shift)];
        EXPECT_TRUE(SurfaceEquals("dispersion", out, want)) << c.what;
    }
}

TEST(LightningBoxes, DispersionGateAndMissingOrSmallInputs)
{
    ZEB_Surface picture(W, H), map(W, H), smallMap(W, 128), narrowPicture(256, H);
    Paint(picture);
    Fill(map, 0x0000FF);
    Fill(smallMap, 0x0000FF);
    Paint(narrowPicture);
    const struct { const char* what; float gate; ZEB_Surface* in0; ZEB_Surface* in1; } cases[] = {
        {"gate closed", 0.0f, &picture, &map},
        {"gate not a number", NaN, &picture, &map},
        {"no map", 1.0f, &picture, nullptr},
        {"no picture", 1.0f, nullptr, &map},
        {"map with fewer rows", 1.0f, &picture, &smallMap},
        {"narrower picture", 1.0f, &narrowPicture, &map},
    };
    for (const auto& c : cases) {
        ZEB_Surface out(W, H);
        // Paint cannot produce 0x777777, as its largest column, 511, gives 0x1FF000; a single
        // copied pixel would show.
        Fill(out, 0x777777);
        auto f = WiredFunctions{1.0f, c.gate};
        ZEB_Surface* inputs[ZEB_FX_Generator::MaxWired] = {c.in0, c.in1};
        ZEB_BoxDispersion box;
        box.Trace(&out, f.get(), inputs);
        EXPECT_TRUE(SurfaceEquals("dispersion-nothing", out, std::vector<uint32_t>(W * H, 0x777777))) << c.what;
    }
}
