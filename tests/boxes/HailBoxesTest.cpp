// Hail: the parameter text, the stones' start and rebirth draws, their motion, the
// shade table and the soft rim of one stone, clipping, and the drawing by bands of
// rows; parasitize: its gates.
#include "boxes/ZEB_HailBoxes.h"

#include "base/ZEB_Workers.h"
#include "boxes/ZEB_SharedBoxState.h"
#include "support/FixedFunction.h"
#include "support/PixelCompare.h"
#include "support/SurfacePixels.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

// DrawStone receives a bare pixel pointer and no size, so these dimensions must match the picture
// the box assumes. The tests also index pixels as y * W + x.
constexpr int W = 512, H = 256;

// How many draws the shared sequence has given since its reset (up to a limit).
int DrawsTaken(int limit = 5000)
{
    const int next = LooseBoxState().random.Draw();
    std::minstd_rand fresh(1);
    for (int n = 0; n < limit; ++n)
        if (static_cast<int>(fresh()) == next) return n;
    return -1;
}

} // namespace

TEST(HailBoxes, ParameterTextGivesCountAndColouring)
{
    const std::set<uint32_t> palette{0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    const struct { const char* text; int count; bool coloured; } cases[] = {
        {"300 c", 300, true}, {"300 x", 300, false}, {"300", 300, false}, {"  4\tc", 4, true},
        {"", 0, false},       {"-5 c", 0, false},    {"abc", 0, false},
    };
    for (const auto& c : cases) {
        LooseBoxState().random.Reset();
        ZEB_BoxGrelle box;
        EXPECT_EQ(box.ReadParameters(c.text), 0);
        ASSERT_EQ(box.Count(), c.count) << c.text;
        // Three draws per stone (x, y, drift), a fourth for its colour.
        EXPECT_EQ(DrawsTaken(), c.count * (c.coloured ? 4 : 3)) << c.text;
        std::set<uint32_t> used(box.Colour().begin(), box.Colour().end());
        for (uint32_t colour : used) EXPECT_TRUE(palette.count(colour)) << c.text;
        if (c.count > 0) {
            EXPECT_EQ(used.size() > 1, c.coloured) << c.text;
        }
    }
}

TEST(HailBoxes, StonesGrowAndFallFasterWithTheirIndex)
{
    LooseBoxState().random.Reset();
    ZEB_BoxGrelle box;
    box.ReadParameters("4");
    const double radius[4] = {2, 3, 4, 5}, fall[4] = {1, 1.5, 2, 2.5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(box.Radius()[i], radius[i]) << i;
        EXPECT_EQ(box.VY()[i], fall[i]) << i;
        const double drift = box.VX()[i] / box.VY()[i];
        EXPECT_GE(drift, -0.4 - 1e-12) << i;
        EXPECT_LE(drift, 0.5 + 1e-12) << i;
        EXPECT_EQ(box.X()[i], std::floor(box.X()[i]));
        EXPECT_GE(box.X()[i], -50);
        EXPECT_LE(box.X()[i], 561);
        EXPECT_GE(box.Y()[i], -10);
        EXPECT_LE(box.Y()[i], 275);
    }
    // Stone 0's draws, in order: x, y, drift.
    std::minstd_rand draws(1);
    const int x = static_cast<int>(draws() % 612) - 50;
    const int y = static_cast<int>(draws() % 286) - 10;
    const int d = static_cast<int>(draws() % 10);
    EXPECT_EQ(box.X()[0], x);
    EXPECT_EQ(box.Y()[0], y);
    EXPECT_EQ(box.VX()[0], 1.0 * (5 - d) * 0.1);

    ZEB_BoxGrelle many;
    many.ReadParameters("300 c");
    EXPECT_EQ(many.Radius()[0], 2.0);
    EXPECT_LT(many.Radius()[299], 6.0);
}

TEST(HailBoxes, OpenGateMovesEveryStoneOnceAndRebirthComesBeforeDrawing)
{
    LooseBoxState().random.Reset();
    ZEB_BoxGrelle box;
    box.ReadParameters("1");
    ZEB_Surface out(W, H);
    auto open = WiredFunctions{1.0f};
    bool reborn = false;
    for (int frame = 0; frame < 400 && !reborn; ++frame) {
        out.Clear();
        const double x = box.X()[0], y = box.Y()[0];
        const bool leaving = y > 266 || y < -10 || x < -50 || x > 562;
        box.Trace(&out, open.get(), nullptr);
        if (leaving) {
            // Back at the top before being drawn, then moved once.
            EXPECT_EQ(box.Y()[0], -10 + 1.0);
            EXPECT_GE(box.X()[0] - box.VX()[0], -50);
            EXPECT_LE(box.X()[0] - box.VX()[0], 561);
            reborn = true;
        } else {
            EXPECT_EQ(box.X()[0], x + box.VX()[0]);
            EXPECT_EQ(box.Y()[0], y + 1.0);
        }
    }
    EXPECT_TRUE(reborn);
}

TEST(HailBoxes, ClosedGateOrSmallOutputLeavesStonesAndPictureAlone)
{
    ZEB_Surface small(256, 256);
    // NaN compares false with everything, so the gate has to be tested as "greater than 0";
    // leaving early on "0 or less" would let it through.
    const struct { const char* what; float gate; bool smallOutput; } cases[] = {
        {"gate 0", 0.0f, false}, {"gate negative", -1.0f, false}, {"gate not a number", NaN, false},
        {"output too small", 1.0f, true},
    };
    for (const auto& c : cases) {
        ZEB_BoxGrelle box;
        box.ReadParameters("50 c");
        // These are copies, so they keep the positions from before the call.
        const std::vector<double> x = box.X(), y = box.Y();
        ZEB_Surface big(W, H);
        ZEB_Surface& out = c.smallOutput ? small : big;
        Fill(out, 0x202020);
        auto f = WiredFunctions{c.gate};
        box.Trace(&out, f.get(), nullptr);
        EXPECT_TRUE(SurfaceEquals("hail-closed", out, std::vector<uint32_t>(out.width * out.height, 0x202020)))
            << c.what;
        EXPECT_EQ(box.X(), x) << c.what;
        EXPECT_EQ(box.Y(), y) << c.what;
    }
}

TEST(HailBoxes, ShadeTableFallsFrom255AtTheCentreTo0OnTheRim)
{
    ZEB_BoxGrelle box;
    // The expected values fit 255 * acos(i / r) / (pi / 2), truncated. For radius 4, entry 1 is
    // 255 * 75.5 / 90 = 213.9, stored as 213. There are floor(r) + 1 entries, so a fractional
    // radius such as 2.5 stops before reaching 0.
    const struct { double radius; std::vector<int> table; } cases[] = {
        {4.0, {255, 213, 170, 117, 0}},
        {2.0, {255, 170, 0}},
        {2.5, {255, 188, 104}},
    };
    for (const auto& c : cases) {
        const int entries = box.BuildShadeTable(c.radius);
        ASSERT_EQ(entries, static_cast<int>(c.table.size())) << c.radius;
        // Only the returned number of entries belongs to this radius, so only that prefix is
        // compared. The size check above keeps the range within the expected length.
        EXPECT_EQ(std::vector<int>(box.ShadeTable().begin(), box.ShadeTable().begin() + entries), c.table) << c.radius;
    }
}

TEST(HailBoxes, WhiteStoneOfRadius4ShadesAndBlendsItsRim)
{
    // Offsets from the centre (100, 100): B = distance^2 / 4 picks the shade; the
    // outer ring (r - B <= 1) blends toward the background.
    const struct { int dx, dy; uint32_t onBlack, onGrey; } cases[] = {
        {0, 0, 0xFEFEFE, 0xFEFEFE},   // B 0: 255
        {1, 0, 0xFEFEFE, 0xFEFEFE},   // B 0.25
        {2, 0, 0xD4D4D4, 0xD4D4D4},   // B 1: 213
        {2, 2, 0xA9A9A9, 0xA9A9A9},   // B 2: 170
        {3, 0, 0xA9A9A9, 0xA9A9A9},   // B 2.25
        {3, 1, 0xA9A9A9, 0xA9A9A9},   // B 2.5
        {2, 3, 0x575757, 0x777777},   // B 3.25: 117 faded to 3/4, plus 1/4 of the background
        {3, -2, 0x575757, 0x777777},  // same ring, other side
        {-4, 0, 0x000000, 0x808080},  // B 4: the background itself
        {-4, 1, 0x000000, 0x808080},  // B 4.25: past the rim
        {4, 0, 0x000000, 0x808080},   // outside the row's columns
        {0, 4, 0x000000, 0x808080},   // a row of width 0
        {0, -5, 0x000000, 0x808080},
    };
    // Two backgrounds separate shading from blending: inner pixels come out the same on both, rim
    // pixels do not. At offset (2, 3) the shade gives 117 * 255 / 256 = 116, of which 3/4 is 87
    // (0x57); grey adds 128 / 4 = 32, making 119 (0x77).
    for (const uint32_t background : {0x000000u, 0x808080u}) {
        ZEB_BoxGrelle box;
        ZEB_Surface out(W, H);
        Fill(out, background);
        box.DrawStone(out.pixels, 0xFFFFFF, 100.0, 100.0, 4.0);
        for (const auto& c : cases)
            EXPECT_EQ(out.pixels[(100 + c.dy) * W + 100 + c.dx], background ? c.onGrey : c.onBlack)
                << "offset " << c.dx << "," << c.dy << " background " << background;
    }
}

TEST(HailBoxes, ColouredStoneKeepsItsHue)
{
    ZEB_BoxGrelle box;
    ZEB_Surface out(W, H);
    out.Clear();
    box.DrawStone(out.pixels, 0x0000FF, 200.0, 50.0, 5.0);
    // Full shade still loses one level, since 255 * 255 / 256 truncates to 254.
    EXPECT_EQ(out.pixels[50 * W + 200], 0x0000FEu);
    int lit = 0;
    const std::vector<uint32_t> pixels = PixelsOf(out);
    for (uint32_t p : pixels) {
        ASSERT_EQ(p & 0xFFFF00u, 0u);
        if (p) ++lit;
    }
    // A disc of radius 5 covers about 78 pixels; the lower bound leaves room for rim pixels that
    // fade to black.
    EXPECT_GT(lit, 40);
}

TEST(HailBoxes, StonesAcrossTheEdgesAreClipped)
{
    // One guard row above and below the picture; every changed pixel must lie near
    // the stone's centre, so nothing wraps to the other side of a row.
    const struct { double x, y; } cases[] = {{0.5, 0.5}, {511.0, 255.0}, {-3.0, 100.0}, {300.0, -4.0}, {514.0, 260.0},
                                             {-6.0, -6.0}};
    for (const auto& c : cases) {
        // The picture starts at the second row of the buffer, so a write one row too high or too
        // low lands in a guard row and gives y = -1 or y = H.
        std::vector<uint32_t> words(W * (H + 2), 0x303030);
        ZEB_BoxGrelle box;
        box.DrawStone(words.data() + W, 0xFFFFFF, c.x, c.y, 5.0);
        int changed = 0;
        for (int i = 0; i < static_cast<int>(words.size()); ++i) {
            if (words[i] == 0x303030u) continue;
            const int y = i / W - 1, x = i % W;
            ASSERT_GE(y, 0) << c.x << "," << c.y;
            ASSERT_LT(y, H) << c.x << "," << c.y;
            // The limit is the radius plus one pixel. A stone at column 511 that ran over the
            // row's end would reappear at column 0, far outside it.
            ASSERT_LE(std::hypot(x - c.x, y - c.y), 6.0) << x << "," << y << " for " << c.x << "," << c.y;
            ++changed;
        }
        // The limits are the picture's edges widened by the radius, and are strict because a pixel
        // at exactly that distance shows only the background. The stone at (514, 260) is therefore
        // invisible.
        const bool visible = c.x > -5 && c.x < 516 && c.y > -5 && c.y < 260;
        EXPECT_EQ(changed > 0, visible) << c.x << "," << c.y;
    }
    // Radii beyond the table's room draw nothing.
    ZEB_BoxGrelle box;
    ZEB_Surface out(W, H);
    out.Clear();
    box.DrawStone(out.pixels, 0xFFFFFF, 200.0, 100.0, ZEB_BoxGrelle::ShadeCapacity);
    EXPECT_TRUE(SurfaceEquals("hail-huge", out, std::vector<uint32_t>(W * H, 0)));
}

TEST(HailBoxes, StonesDrawnByRowBandsOnThreadsAreTheStonesDrawnInOrder)
{
    // Enough stones for the drawing to go by bands over four threads: rims blend
    // over stones drawn before them and across band edges, some stones start again
    // at the top. The same frames on one thread draw stone after stone.
    const int initialThreads = WorkerThreads();
    LooseBoxState().random.Reset();
    ZEB_BoxGrelle box;
    box.ReadParameters("3000 c");
    ZEB_BoxGrelle replay = box;
    const ZEB_Random draws = LooseBoxState().random;
    auto open = WiredFunctions{1.0f};

    ZEB_Surface out(W, H), want(W, H);
    PaintNoise(out);
    PaintNoise(want);
    SetWorkerThreads(4);
    for (int frame = 0; frame < 3; ++frame) box.Trace(&out, open.get(), nullptr);
    LooseBoxState().random = draws;
    SetWorkerThreads(1);
    for (int frame = 0; frame < 3; ++frame) replay.Trace(&want, open.get(), nullptr);
    SetWorkerThreads(initialThreads);

    EXPECT_TRUE(SurfaceEquals("hail-bands", out, PixelsOf(want)));
    EXPECT_EQ(box.X(), replay.X());
    EXPECT_EQ(box.Y(), replay.Y());
}

// ---------------------------------------------------------------------------

TEST(HailBoxes, ParasitizeShiftsRowsOnlyWithBothGatesOpen)
{
    ZEB_Surface picture(W, H);
    // The unsigned product wraps around and scatters the values, so neighbouring pixels differ and
    // a shifted row shows. A flat picture would look the same after any shift.
    for (int i = 0; i < W * H; ++i) picture.pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    ZEB_Surface shifted(W, H);
    shifted.CopyFrom(&picture);
    shifted.ShiftRowsWave(0.3f);
    // If the wave changed nothing, the open and closed cases below could not be told apart.
    ASSERT_NE(PixelsOf(shifted), PixelsOf(picture));
    const struct { const char* what; float gate1, gate2; bool shifts; } cases[] = {
        {"both open", 1, 1, true}, {"gate 1 closed", 0, 1, false}, {"gate 2 closed", 1, 0, false},
        {"gate 1 not a number", NaN, 1, false}, {"gate 2 negative", 1, -1, false},
    };
    for (const auto& c : cases) {
        ZEB_Surface out(W, H);
        out.CopyFrom(&picture);
        // The first value is the wave's argument and must equal the one used for the reference
        // picture; the gates follow it.
        auto f = WiredFunctions{0.3f, c.gate1, c.gate2};
        ZEB_BoxParasitize box;
        box.Trace(&out, f.get(), nullptr);
        EXPECT_TRUE(SurfaceEquals("parasitize", out, PixelsOf(c.shifts ? shifted : picture))) << c.what;
    }
    ZEB_BoxParasitize box;
    auto f = WiredFunctions{0.3f, 1, 1};
    box.Trace(nullptr, f.get(), nullptr); // no output: nothing to do
}
