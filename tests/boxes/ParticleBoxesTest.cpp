// Tests of the particle swarms: set-up draws and counts, the 2D wrap and motion,
// coincident particles, the 3D trial frames, step factor and projection, the gates
// and missing surfaces, and a script that runs both boxes.
#include "boxes/ZEB_ParticleBoxes.h"

#include "base/ZEB_FramePeriod.h"
#include "base/ZEB_Math.h"
#include "base/ZEB_Workers.h"
#include "boxes/ZEB_SharedBoxState.h"
#include "engine/EngineFixture.h"
#include "support/FixedFunction.h"
#include "support/PixelCompare.h"
#include "support/SurfacePixels.h"
#include "support/VectorLevels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Fill colour for outputs that should stay untouched: the gate tests paint the whole surface with
// it and then compare the pixels, so a single stray write shows up.
constexpr uint32_t Marker = 0x123456;

// A 2D swarm of the given particles, set by hand.
struct Particle2D { float x, y, vx, vy; };
// Reading "0" first leaves the four arrays empty with no random draws taken, so the particles
// pushed afterwards are the whole swarm. The arrays run in parallel and count is set from the same
// list, because the loops here index them by count and not by their sizes.
void SetSwarm(ZEB_BoxParticules& box, const std::vector<Particle2D>& particles)
{
    box.ReadParameters("0");
    for (const Particle2D& p : particles) {
        box.x.push_back(p.x);
        box.y.push_back(p.y);
        box.vx.push_back(p.vx);
        box.vy.push_back(p.vy);
    }
    box.count = static_cast<int>(particles.size());
}

// Looks only at indices below count, so an empty swarm passes. Both NaN and infinity fail it.
bool AllFinite(const ZEB_BoxParticules& box)
{
    for (int i = 0; i < box.count; ++i)
        if (!std::isfinite(box.x[i]) || !std::isfinite(box.y[i]) || !std::isfinite(box.vx[i]) ||
            !std::isfinite(box.vy[i]))
            return false;
    return true;
}

} // namespace

// Leading blanks are skipped and text after the number is ignored, so "  12 more words" gives 12.
// Negative numbers, empty text and text without a number give an empty swarm, and the call still
// returns 0. The arrays must have exactly count elements in both box types.
TEST(ParticleCount, ParameterTextGivesTheCountAndNothingGivesNone)
{
    struct Case { const char* text; int want; };
    const Case cases[] = {{"5", 5}, {"  12 more words", 12}, {"0", 0}, {"-3", 0}, {"", 0}, {"many", 0}};
    for (const Case& c : cases) {
        ZEB_BoxParticules flat;
        EXPECT_EQ(flat.ReadParameters(c.text), 0);
        EXPECT_EQ(flat.count, c.want) << '"' << c.text << '"';
        EXPECT_EQ(flat.x.size(), static_cast<size_t>(c.want));
        ZEB_BoxParticules3D deep;
        EXPECT_EQ(deep.ReadParameters(c.text), 0);
        EXPECT_EQ(deep.count, c.want) << '"' << c.text << '"';
        EXPECT_EQ(deep.positions.size(), static_cast<size_t>(c.want));
    }
}

// ---------------------------------------------------------------------------
// 2D swarm

TEST(Particules, SetUpDrawsPositionThenDirectionPerParticle)
{
    // The generator is shared between boxes, so it has to be rewound right before ReadParameters.
    // After the reset it gives the same sequence as std::minstd_rand seeded with 1, which lets the
    // test predict each draw.
    LooseBoxState().random.Reset();
    ZEB_BoxParticules box;
    box.ReadParameters("4");
    std::minstd_rand draws(1);
    // Four draws go to each particle, in the order x, y, c, d. The first two values of the
    // sequence are 48271 and 182605794, so particle 0 starts at (48271 % 512, 182605794 % 200) =
    // (143, 194). Swapping two draws would change the whole swarm.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(box.x[i], static_cast<float>(draws() % 512)) << i;
        EXPECT_EQ(box.y[i], static_cast<float>(draws() % 200)) << i;
        // Dividing by 2 to the 31st brings the draw into 0 to 1, and taking off 0.5 centres it, so
        // a direction can point into any quadrant.
        const double c = static_cast<double>(draws()) / 2147483648.0 - 0.5;
        const double d = static_cast<double>(draws()) / 2147483648.0 - 0.5;
        EXPECT_NEAR(std::hypot(box.vx[i], box.vy[i]), 0.4, 1e-6) << i;
        EXPECT_NEAR(box.vx[i] * d - box.vy[i] * c, 0.0, 1e-6) << i; // along (c, d)
        // The cross product above is zero for the opposite direction as well; the positive dot
        // product rules that out.
        EXPECT_GT(box.vx[i] * c + box.vy[i] * d, 0.0) << i;
    }
    // If the next draw agrees on both sides, set-up took exactly 16 draws for the four particles.
    // One more or one fewer would shift the start of whatever uses the generator next.
    EXPECT_EQ(LooseBoxState().random.Draw(), static_cast<int>(draws()));
}

TEST(Particules, StartVelocityIsNormalisedInDoublePrecisionToTheBit)
{
    // c and d are single precision; their length, squares included, is double, and
    // so are the quotient and the factor 0.4 before the result is stored.
    LooseBoxState().random.Reset();
    ZEB_BoxParticules box;
    box.ReadParameters("300");
    std::minstd_rand draws(1);
    for (int i = 0; i < 300; ++i) {
        // The two position draws are thrown away here; they must still be taken so that c and d
        // line up with the box's draws.
        draws();
        draws();
        // The draw is rounded to single precision before it is scaled. The scale is a power of two
        // and adds no error of its own, so the rounding comes from the conversion and the
        // subtraction.
        const float c = static_cast<float>(draws()) * (1.0f / 2147483648.0f) - 0.5f;
        const float d = static_cast<float>(draws()) * (1.0f / 2147483648.0f) - 0.5f;
        const double length = std::sqrt(double(c) * c + double(d) * d);
        // Because length is a double, the quotient and the product with 0.4 are worked out in
        // double and rounded once, at the cast. The comparison is exact, so doing any of this in
        // float could fail it in the last bit.
        ASSERT_EQ(box.vx[i], static_cast<float>(c / length * 0.4)) << i;
        ASSERT_EQ(box.vy[i], static_cast<float>(d / length * 0.4)) << i;
    }
}

TEST(Particules, LeavesTheOutputWholeBeforeComingBackOnTheOtherSide)
{
    // 8 x 8 sprite: half sizes 4; 512 x 256 output. A lone particle moves 1/0.7 px.
    const float step = 1.0f / 0.7f;
    struct Case { const char* what; Particle2D start; float wantX, wantY; };
    // The limits follow from the half size 4. Going left, -3 - 1.43 = -4.43 is past -4, so x
    // becomes 512 + 4 - 1 = 515, while -2.5 - 1.43 = -3.93 stays. Going right, 516 + 1.43 is past
    // 515 and x becomes -4, while 513.5 + 1.43 = 514.93 stays. Rows work the same way with 256,
    // which makes the lower limit 259.
    const Case cases[] = {
        {"left, past -hw", {-3.0f, 100.0f, -1.0f, 0.0f}, 515.0f, 100.0f},
        {"left, not yet", {-2.5f, 100.0f, -1.0f, 0.0f}, -2.5f - step, 100.0f},
        {"right, past W + hw - 1", {516.0f, 100.0f, 1.0f, 0.0f}, -4.0f, 100.0f},
        {"right, not yet", {513.5f, 100.0f, 1.0f, 0.0f}, 513.5f + step, 100.0f},
        {"top, past -hh", {50.0f, -3.0f, 0.0f, -1.0f}, 50.0f, 259.0f},
        {"bottom, past H + hh - 1", {50.0f, 260.0f, 0.0f, 1.0f}, 50.0f, -4.0f},
        {"bottom, not yet", {50.0f, 257.5f, 0.0f, 1.0f}, 50.0f, 257.5f + step},
    };
    ZEB_Surface sprite(8, 8);
    Fill(sprite, 0x101010);
    ZEB_Surface out(512, 256);
    for (const Case& c : cases) {
        ZEB_BoxParticules box;
        SetSwarm(box, {c.start});
        box.Step(&out, &sprite, 0.0f, 1.0f);
        EXPECT_NEAR(box.x[0], c.wantX, 1e-4f) << c.what;
        EXPECT_NEAR(box.y[0], c.wantY, 1e-4f) << c.what;
    }
}

TEST(Particules, LoneParticleKeepsItsHeadingAtOneOverPointSevenPixels)
{
    ZEB_BoxParticules box;
    // The start velocity has length 0.5, so its direction is (0.6, 0.8). Rescaling to 1/0.7 gives
    // about (0.857, 1.143) a frame, and ten frames lead from (100, 50) to about (108.57, 61.43).
    SetSwarm(box, {{100.0f, 50.0f, 0.3f, 0.4f}, });
    ZEB_Surface sprite(4, 4);
    Fill(sprite, 0x101010);
    ZEB_Surface out(512, 256);
    // Ten steps instead of one show that the rescaling does not build up: the velocity has the
    // same length after the last frame as after the first.
    for (int frame = 0; frame < 10; ++frame) box.Step(&out, &sprite, 0.0f, 1.0f);
    EXPECT_NEAR(box.vx[0], 0.6f / 0.7f, 1e-5f);
    EXPECT_NEAR(box.vy[0], 0.8f / 0.7f, 1e-5f);
    EXPECT_NEAR(box.x[0], 100.0f + 10 * 0.6f / 0.7f, 1e-3f);
    EXPECT_NEAR(box.y[0], 50.0f + 10 * 0.8f / 0.7f, 1e-3f);

    ZEB_BoxParticules still; // no force and no velocity: it stays where it is
    SetSwarm(still, {{20.0f, 30.0f, 0.0f, 0.0f}});
    still.Step(&out, &sprite, 0.0f, 1.0f);
    EXPECT_EQ(still.x[0], 20.0f);
    EXPECT_EQ(still.y[0], 30.0f);
    // A velocity of length 0 has no direction to normalise; dividing by that length would give NaN
    // and spoil the position for good.
    EXPECT_TRUE(AllFinite(still));
}

// Particles on one spot have distance 0 between them, which gives no direction and a zero divisor.
// Four share a spot here, one of them also without velocity, and a fifth is far away. Finiteness
// is asserted after every frame so that the failing frame is named.
TEST(Particules, ParticlesOnOneSpotSpreadWithoutNaN)
{
    ZEB_BoxParticules box;
    SetSwarm(box, {{100.0f, 100.0f, 1.0f, 0.0f},
                   {100.0f, 100.0f, 0.0f, 1.0f},
                   {100.0f, 100.0f, -1.0f, 0.0f},
                   {100.0f, 100.0f, 0.0f, 0.0f},
                   {300.0f, 40.0f, 0.5f, 0.5f}});
    ZEB_Surface sprite(4, 4);
    Fill(sprite, 0x101010);
    ZEB_Surface out(512, 256);
    // Cleared so that the last check, which looks for any pixel other than 0, can only pass
    // through drawing.
    out.Clear();
    for (int frame = 0; frame < 30; ++frame) {
        box.Step(&out, &sprite, 0.0f, 1.0f);
        ASSERT_TRUE(AllFinite(box)) << "frame " << frame;
    }
    // Each pair is compared once, ten pairs for five particles. Differing in one coordinate is
    // enough to count as spread.
    for (int i = 0; i < box.count; ++i)
        for (int j = i + 1; j < box.count; ++j)
            EXPECT_TRUE(box.x[i] != box.x[j] || box.y[i] != box.y[j]) << i << " and " << j;
    EXPECT_NE(PixelsOf(out), std::vector<uint32_t>(512 * 256, 0));
}

TEST(Particules, DrawsAZoomedCopyAtTheTruncatedPosition)
{
    ZEB_Surface sprite(8, 8);
    Fill(sprite, 0x203040);
    // For the only particle, i = 0: a = 0 and b = 1 give (0 + 1.1) x 1 = 1.1; a of minus a quarter
    // turn and b = 4 give (-1 + 1.1) x 4 = 0.4.
    struct Case { float a, b, zoom; };
    // zoom = (sin(a + i) + 1.1) x b; b = 0 draws every copy at zoom 0, that is not at all.
    for (const Case c : {Case{0.0f, 1.0f, 1.1f}, Case{-1.5707964f, 4.0f, 0.4f}, Case{0.7f, 0.0f, 0.0f}}) {
        ZEB_BoxParticules box;
        // The particle moves before it is drawn: x goes from 100 to about 101.43 and is cut to
        // 101, while y stays at 50.5 and is cut to 50. Rounding to nearest, or drawing before the
        // move, would put the copy elsewhere.
        SetSwarm(box, {{100.0f, 50.5f, 0.7f, 0.0f}});
        ZEB_Surface out(512, 256);
        Fill(out, 0x0A0A0A);
        // The order is a, b, then the two gates, which are held open at 1.
        WiredFunctions f{c.a, c.b, 1.0f, 1.0f};
        ZEB_Surface* inputs[10] = {&sprite};
        box.Trace(&out, f.get(), inputs);
        EXPECT_NEAR(box.x[0], 100.0f + 1.0f / 0.7f, 1e-5f); // moved in every case

        ZEB_Surface want(512, 256);
        Fill(want, 0x0A0A0A);
        // The expected picture starts from the same grey background, since the sprite is added to
        // what is already there and does not replace it.
        want.ZoomAdd(&sprite, 101, 50, c.zoom);
        EXPECT_TRUE(SurfaceEquals("particules-draw", out, PixelsOf(want))) << "a " << c.a << " b " << c.b;
    }
}

// Parameters 2 and 3 must both be above 0 for the 2D box to run. NaN counts as closed, because a
// comparison with it is false; a check written as "stop if <= 0" would let it through.
TEST(Particules, ClosedGatesOrMissingSurfacesNeitherMoveNorDraw)
{
    ZEB_Surface sprite(8, 8);
    Fill(sprite, 0x203040);
    ZEB_Surface* inputs[10] = {&sprite};
    struct Gates { float p2, p3; };
    for (const Gates g : {Gates{0, 1}, Gates{1, 0}, Gates{-1, 1}, Gates{1, -5}, Gates{NaN, 1}, Gates{1, NaN}}) {
        ZEB_BoxParticules box;
        SetSwarm(box, {{100.0f, 50.0f, 1.0f, 0.0f}});
        ZEB_Surface out(512, 256);
        Fill(out, Marker);
        WiredFunctions f{0.0f, 1.0f, g.p2, g.p3};
        box.Trace(&out, f.get(), inputs);
        EXPECT_EQ(box.x[0], 100.0f) << "gates " << g.p2 << ", " << g.p3;
        EXPECT_TRUE(SurfaceEquals("particules-gate", out, std::vector<uint32_t>(512 * 256, Marker)));
    }
    ZEB_BoxParticules box;
    SetSwarm(box, {{100.0f, 50.0f, 1.0f, 0.0f}});
    WiredFunctions open{0.0f, 1.0f, 1.0f, 1.0f};
    ZEB_Surface out(512, 256);
    // With the gates open, three calls in a row lack something: the input list, the output, and a
    // sprite with content. One position check after them covers all three, as a move in any of
    // them would leave x different from 100.
    box.Trace(&out, open.get(), nullptr);
    box.Trace(nullptr, open.get(), inputs);
    ZEB_Surface empty;
    ZEB_Surface* emptyInputs[10] = {&empty};
    box.Trace(&out, open.get(), emptyInputs);
    EXPECT_EQ(box.x[0], 100.0f);
}

// ---------------------------------------------------------------------------
// 3D swarm

class Particules3D : public testing::Test {
protected:
    // The frame period outlives a single test, and ReadParameters takes the step factor from it.
    // Putting it back to 1/60 keeps one test's period from changing the speeds expected in the
    // next.
    void TearDown() override { SetFramePeriodSeconds(1.0 / 60.0); }
};

// Three points out of 200 are spot-checked. Attractor 0 lies exactly at the origin, which the
// projection test relies on to place a particle right on an attractor.
TEST_F(Particules3D, AttractorsLieOnTheSineCurve)
{
    ZEB_BoxParticules3D box;
    box.MakeAttractors();
    ASSERT_EQ(box.attractorCount, 200);
    struct Case { int i; float x, y, z; };
    for (const Case c : {Case{0, 0, 0, 0}, Case{50, 199.99841f, 0.31851f, -199.99944f},
                         Case{137, 92.73698f, 146.38985f, 66.51425f}}) {
        EXPECT_NEAR(box.attractors[c.i].x, c.x, 1e-3f) << c.i;
        EXPECT_NEAR(box.attractors[c.i].y, c.y, 1e-3f) << c.i;
        EXPECT_NEAR(box.attractors[c.i].z, c.z, 1e-3f) << c.i;
    }
}

// ReadParameters is rebuilt here from its parts: attractors, particles, then twenty steps at
// factor 0.1. A swarm fresh from ReadParameters has therefore already moved, which is why other
// tests overwrite positions after calling it.
TEST_F(Particules3D, SwarmStartsFromTheStateAfterTwentyTrialFrames)
{
    LooseBoxState().random.Reset();
    ZEB_BoxParticules3D box;
    box.ReadParameters("6");

    // Rewound a second time, or the replay would draw different particles from the ones the first
    // box got.
    LooseBoxState().random.Reset();
    ZEB_BoxParticules3D replay;
    replay.MakeAttractors();
    replay.MakeParticles(6);
    std::minstd_rand draws(1);
    for (int i = 0; i < 6; ++i) {
        // Copied before any step, while the values still come straight from the draws.
        const ZEB_Vec3 p = replay.positions[i], v = replay.velocities[i];
        // The range is -128 to 127; the first draw, 48271, gives 143 - 128 = 15. The remainder
        // becomes a signed int before the subtraction, since an unsigned one would wrap below
        // zero.
        for (float coordinate : {p.x, p.y, p.z}) EXPECT_EQ(coordinate, static_cast<float>(static_cast<int>(draws() % 256) - 128)) << i;
        for (float coordinate : {v.x, v.y, v.z}) {
            // A draw of 0 to 1, centred and scaled this way, gives a component between -2.5 and
            // 2.5.
            const double want = (draws() / 2147483648.0 - 0.5) / 6.0 * 30.0;
            EXPECT_NEAR(coordinate, want, 1e-6) << i;
        }
    }
    EXPECT_EQ(LooseBoxState().random.Draw(), static_cast<int>(draws())); // set-up takes six draws per particle

    ZEB_Surface sprite(32, 32), work(512, 256);
    for (int k = 0; k < 1024; ++k) sprite.pixels[k] = static_cast<uint32_t>(k);
    // Calling the parts directly leaves this factor to the caller. It applies to the trial frames
    // only; ReadParameters ends with one derived from the frame period.
    replay.stepFactor = 0.1f;
    for (int frame = 0; frame < 20; ++frame) {
        work.Clear();
        replay.Step(&work, &sprite, 0.0f, 0.5f, 0.5f); // the angle only turns the camera
    }
    // Equality is exact on purpose: a different number of trial frames or another order of the
    // arithmetic would show here.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(box.positions[i].x, replay.positions[i].x) << i;
        EXPECT_EQ(box.positions[i].y, replay.positions[i].y) << i;
        EXPECT_EQ(box.positions[i].z, replay.positions[i].z) << i;
        EXPECT_EQ(box.velocities[i].x, replay.velocities[i].x) << i;
        EXPECT_EQ(box.velocities[i].y, replay.velocities[i].y) << i;
        EXPECT_EQ(box.velocities[i].z, replay.velocities[i].z) << i;
    }
}

TEST_F(Particules3D, StepFactorFollowsTheFramePeriodSoTheSwarmMoves)
{
    struct Case { double period; float want; };
    for (const Case c : {Case{1.0 / 60.0, 0.02f}, Case{1.0 / 50.0, 0.024f}, Case{1.0 / 144.0, 1.2f / 144.0f}}) {
        // The period has to be set before ReadParameters, which works out the factor as 1.2 times
        // the period: 1.2 / 60 = 0.02 and 1.2 / 50 = 0.024.
        SetFramePeriodSeconds(c.period);
        ZEB_BoxParticules3D box;
        box.ReadParameters("3");
        EXPECT_FLOAT_EQ(box.stepFactor, c.want) << "period " << c.period;
    }
    EXPECT_EQ(FramePeriodSeconds(), 1.0 / 144.0);

    SetFramePeriodSeconds(1.0 / 60.0);
    ZEB_BoxParticules3D box;
    box.ReadParameters("3");
    const ZEB_Vec3 before = box.positions[2];
    ZEB_Surface sprite(4, 4);
    Fill(sprite, 0x404040);
    ZEB_Surface* inputs[10] = {&sprite};
    ZEB_Surface out(512, 256);
    WiredFunctions f{0.3f, 0.5f, 1.0f, 1.0f};
    box.Trace(&out, f.get(), inputs);
    const ZEB_Vec3 after = box.positions[2];
    const double moved = std::sqrt(std::pow(after.x - before.x, 2) + std::pow(after.y - before.y, 2) +
                                   std::pow(after.z - before.z, 2));
    // Each frame the velocity is rescaled to length 1.5 x speed, whatever the pull was, so with
    // speed 1 the distance covered is 0.02 x 1.5 = 0.03.
    EXPECT_NEAR(moved, 0.02 * 1.5, 1e-4); // 1.5 x speed per unit of step factor
}

TEST_F(Particules3D, ProjectionZoomsAndFadesWithDepth)
{
    // Angle 0 and speed 0: the particle stays put and the camera looks along z from 400.
    struct Case { const char* what; float x, y, z; bool drawn; int sx, sy; unsigned alpha; float zoom; };
    // With m = 1 / (z + 400), zoom is 256 m and alpha is 128 times that, cut to an integer and
    // capped at 255. Depth z = 0 gives 0.64 and 81; z = -128 gives 256 / 272 and 120; z = -300
    // gives 2.56 and 327, capped. Column 310 x 0.64 + 256 = 454.4 becomes 454. The two camera
    // plane cases project to the middle of the output, so only their depth keeps them from being
    // drawn.
    const Case cases[] = {
        {"centre depth, on an attractor", 0, 0, 0, true, 256, 128, 81, 0.64f},
        {"128 nearer", 0, 0, -128, true, 256, 128, 120, 16.0f / 17.0f},
        {"very near: alpha capped", 0, 0, -300, true, 256, 128, 255, 2.56f},
        {"camera plane", 0, 0, -399, false, 0, 0, 0, 0},
        {"behind the camera plane", 0, 0, -399.5f, false, 0, 0, 0, 0},
        {"right", 310, 0, 0, true, 454, 128, 81, 0.64f},
        {"column 508", 395, 0, 0, true, 508, 128, 81, 0.64f},
        {"column 512", 400, 0, 0, false, 0, 0, 0, 0},
        {"column 1", -398, 0, 0, true, 1, 128, 81, 0.64f},
        {"column 0", -400, 0, 0, false, 0, 0, 0, 0},
        {"row 6", 0, -190, 0, true, 256, 6, 81, 0.64f},
        {"row 254", 0, 197, 0, true, 256, 254, 81, 0.64f},
        {"row 255", 0, 199, 0, false, 0, 0, 0, 0},
    };
    ZEB_Surface sprite(10, 10);
    Fill(sprite, 0x808080);
    ZEB_Surface* inputs[10] = {&sprite};
    for (const Case& c : cases) {
        ZEB_BoxParticules3D box;
        box.ReadParameters("1");
        // Set after ReadParameters, whose trial frames would otherwise have carried the particle
        // away from the chosen point.
        box.positions[0] = {c.x, c.y, c.z};
        ZEB_Surface out(512, 256);
        out.Clear();
        WiredFunctions f{0.0f, 0.5f, 0.0f, 1.0f};
        box.Trace(&out, f.get(), inputs);
        // Speed 0 rescales the velocity to zero, so even the particle sitting on an attractor must
        // keep its exact position.
        EXPECT_EQ(box.positions[0].x, c.x) << c.what;
        EXPECT_EQ(box.positions[0].z, c.z) << c.what;

        ZEB_Surface want(512, 256);
        want.Clear();
        if (c.drawn) want.ZoomAddScaled(&sprite, c.sx, c.sy, c.alpha, c.zoom);
        EXPECT_TRUE(SurfaceEquals("particules3d-projection", out, PixelsOf(want))) << c.what;
    }
}

TEST_F(Particules3D, OnlyParameterThreeGates)
{
    ZEB_Surface sprite(6, 6);
    Fill(sprite, 0x808080);
    ZEB_Surface* inputs[10] = {&sprite};
    struct Case { float p0, p1, p2, p3; bool runs; };
    // Parameters 0 to 2 may be zero or negative without stopping the box, unlike in the 2D swarm,
    // where parameter 2 is a gate as well. Any parameter 3 above 0 will do, 0.01 included.
    const Case cases[] = {
        {0, 0, 0, 0, false}, {1, 1, 1, -1, false}, {1, 1, 1, NaN, false},
        {0, 0, 0, 1, true}, {-2, -1, -1, 1, true}, {7, 3, 2, 0.01f, true},
    };
    for (const Case& c : cases) {
        ZEB_BoxParticules3D box;
        box.ReadParameters("1");
        box.positions[0] = {5.0f, 6.0f, 7.0f};
        ZEB_Surface out(512, 256);
        Fill(out, Marker);
        WiredFunctions f{c.p0, c.p1, c.p2, c.p3};
        box.Trace(&out, f.get(), inputs);
        const bool drew = PixelsOf(out) != std::vector<uint32_t>(512 * 256, Marker);
        EXPECT_EQ(drew, c.runs) << c.p0 << " " << c.p1 << " " << c.p2 << " " << c.p3;
        const bool moved = box.positions[0].x != 5.0f || box.positions[0].y != 6.0f || box.positions[0].z != 7.0f;
        // Speed 0 stops the motion but not the drawing, so the fourth case must change the output
        // while the particle stays at (5, 6, 7).
        EXPECT_EQ(moved, c.runs && c.p2 != 0.0f) << c.p0 << " " << c.p1 << " " << c.p2 << " " << c.p3;
    }
    ZEB_BoxParticules3D box;
    box.ReadParameters("1");
    WiredFunctions open{0, 1, 1, 1};
    ZEB_Surface out(512, 256);
    box.Trace(&out, open.get(), nullptr); // no sprite, no output: nothing happens
    box.Trace(nullptr, open.get(), inputs);
}

TEST_F(Particules3D, EveryVectorLevelMovesEachParticleAsItWouldAlone)
{
    // 37 particles: two full groups of lanes and a part one. Among them particles on
    // an attractor, one so near another that the fourth power of the distance
    // underflows to 0 (the attractor is left out: its quotient is infinite), and
    // one whose velocity is 0.
    LooseBoxState().random.Reset();
    ZEB_BoxParticules3D start;
    start.ReadParameters("37");
    start.positions[3] = start.attractors[10];
    start.positions[16] = start.attractors[0];
    start.positions[20] = {start.attractors[40].x + 1e-12f, start.attractors[40].y, start.attractors[40].z};
    start.positions[36] = start.attractors[199];
    start.velocities[36] = {0.0f, 0.0f, 0.0f};

    // One particle at a time, in the order of its terms.
    ZEB_BoxParticules3D want = start;
    for (int frame = 0; frame < 3; ++frame)
        for (int i = 0; i < want.count; ++i) {
            ZEB_Vec3& p = want.positions[i];
            ZEB_Vec3& v = want.velocities[i];
            float fx = 0.0f, fy = 0.0f, fz = 0.0f;
            // The terms are summed in attractor order. Float addition depends on order, and the
            // results are compared bit for bit, so the vector code has to add them in this order
            // too.
            for (const ZEB_Vec3& a : want.attractors) {
                const float dx = a.x - p.x, dy = a.y - p.y, dz = a.z - p.z;
                // The squared distance, squared again. Dividing the difference by it makes the
                // pull fall with the cube of the distance: at distance 2 it is 2 / 16 = 1/8.
                const float r4 = (dx * dx + dy * dy + dz * dz) * (dx * dx + dy * dy + dz * dz);
                if (r4 == 0.0f) continue;
                fx += dx / r4;
                fy += dy / r4;
                fz += dz / r4;
            }
            const double force = std::sqrt(static_cast<double>(fx) * fx + static_cast<double>(fy) * fy +
                                           static_cast<double>(fz) * fz);
            // Only the direction of the summed pull counts: it is brought to length 0.5 before
            // being added. A sum of zero or one that overflowed has no usable direction, and the
            // velocity is then left as it was.
            if (force > 0.0 && std::isfinite(force)) {
                v.x = static_cast<float>(v.x + fx / force * 0.5f);
                v.y = static_cast<float>(v.y + fy / force * 0.5f);
                v.z = static_cast<float>(v.z + fz / force * 0.5f);
            }
            const double length = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                                            static_cast<double>(v.z) * v.z);
            if (length > 0.0 && std::isfinite(length)) {
                // Speed is 2 in this test, so the new velocity has length 3. A particle with no
                // velocity and no pull skips this and stays at rest.
                const double scale = 1.5 * 2.0f / length;
                v.x = static_cast<float>(v.x * scale);
                v.y = static_cast<float>(v.y * scale);
                v.z = static_cast<float>(v.z * scale);
            }
            // The position uses the velocity just updated in this frame, not the one from the
            // frame before.
            p.x += want.stepFactor * v.x;
            p.y += want.stepFactor * v.y;
            p.z += want.stepFactor * v.z;
        }

    const VectorLevelRestorer restorer;
    for (ZEB_VectorLevel level : SupportedVectorLevels()) {
        ASSERT_TRUE(SetVectorLevel(level));
        // Each level starts from its own copy, so no level continues from where another stopped.
        ZEB_BoxParticules3D box = start;
        // Step moves the particles even with no output and no sprite, which keeps drawing out of
        // this comparison. The last two arguments are the pull 0.5 and the speed 2 used in the
        // reference.
        for (int frame = 0; frame < 3; ++frame) box.Step(nullptr, nullptr, 0.0f, 0.5f, 2.0f);
        for (int i = 0; i < box.count; ++i)
            for (int axis = 0; axis < 3; ++axis) {
                // Comparing bits is stricter than comparing floats: 0 and -0 count as different,
                // and a NaN would match only the same NaN.
                EXPECT_EQ(std::bit_cast<uint32_t>(box.positions[i][axis]),
                          std::bit_cast<uint32_t>(want.positions[i][axis]))
                    << VectorLevelName(level) << " particle " << i << " axis " << axis;
                EXPECT_EQ(std::bit_cast<uint32_t>(box.velocities[i][axis]),
                          std::bit_cast<uint32_t>(want.velocities[i][axis]))
                    << VectorLevelName(level) << " particle " << i << " axis " << axis;
            }
    }
}

TEST_F(Particules3D, SpritesAcrossRowBandsAreDrawnAsWholeBlitsInParticleOrder)
{
    // Angle 0 and speed 0: particle (x, y, z) stays put and is drawn at
    // (trunc(x m 256 + 256), trunc(y m 256 + 128)) with m = 1 / (z + 400), zoomed
    // m x 256. Sprites near and far, straddling rows 15/16 and 127/128, tall
    // enough to span several bands, and cut by the top and bottom edges; with four
    // threads, enough of them for the drawing to go by bands.
    struct Particle {
        float x, y, z;
    };
    std::vector<Particle> particles = {{0, 0, 0},      {-300, -200, -300}, {10, -100, 0},  {15, -99, -2},
                                       {-150, 3, 200}, {80, -190, 0},      {81, 196, -30}, {0, 0, -380},
                                       {250, 20, 100}, {-20, -185, 0}};
    // and a column whose sprite tops step one row at a time across rows 0 to 40.
    for (int k = 0; k < 40; ++k) particles.push_back({-300.0f + 15.0f * k, -190.0f + 1.5625f * k, 0.0f});
    // and a crowd of near ones, 51 pixels wide.
    for (int k = 0; k < 100; ++k) particles.push_back({-95.0f + 1.9f * k, -45.0f + 0.9f * (k % 10) * 10.0f, -300.0f});
    const int count = static_cast<int>(particles.size());
    // Kept so the count can be put back at the end. The loop below uses EXPECT and not ASSERT, so
    // a mismatch does not leave the test before that happens.
    const int initialThreads = WorkerThreads();
    SetWorkerThreads(4);
    ZEB_Surface sprite(20, 20);
    PaintNoise(sprite);
    // Scatters 58 black pixels through the noise, so that source pixels which add nothing are
    // among those drawn.
    for (int k = 0; k < 400; k += 7) sprite.pixels[k] = 0;

    // The output as the sprite too: drawing reads what earlier sprites wrote.
    for (const bool spriteIsOutput : {false, true}) {
        ZEB_BoxParticules3D box;
        box.ReadParameters(std::to_string(count).c_str());
        for (int i = 0; i < count; ++i) box.positions[i] = {particles[i].x, particles[i].y, particles[i].z};
        ZEB_Surface out(512, 256), want(512, 256);
        PaintSequence(out, 0x030201, 0x010305);
        PaintSequence(want, 0x030201, 0x010305);
        ZEB_Surface* inputs[10] = {spriteIsOutput ? &out : &sprite};
        WiredFunctions f{0.0f, 0.5f, 0.0f, 1.0f};
        box.Trace(&out, f.get(), inputs);

        // When the box reads from its own output, the reference must read from its own picture
        // too. Each blit then sees what the earlier ones left, and bands drawn out of order would
        // give other pixels.
        const ZEB_Surface* source = spriteIsOutput ? &want : &sprite;
        for (const Particle& p : particles) {
            const float m = 1.0f / (p.z + 400.0f);
            const int sx = TruncToInt(p.x * m * 256.0f + 256.0f), sy = TruncToInt(p.y * m * 256.0f + 128.0f);
            // The sprite's centre decides: outside columns 1 to 510 or rows 1 to 254 the whole
            // sprite is dropped, even if part of it would reach into the output. For (10, -100, 0)
            // the centre is (262, 64) and it is drawn.
            if (sx < 1 || sx > 510 || sy < 1 || sy > 254) continue;
            const unsigned alpha = static_cast<unsigned>(std::clamp(TruncToInt(m * 256.0f * 128.0f), 0, 255));
            want.ZoomAddScaled(source, sx, sy, alpha, m * 256.0f);
        }
        EXPECT_TRUE(SurfaceEquals("particules3d-bands", out, PixelsOf(want))) << "sprite is output " << spriteIsOutput;
    }
    SetWorkerThreads(initialThreads);
}

TEST_F(Particules3D, ParticleOnAnAttractorStaysFinite)
{
    ZEB_BoxParticules3D box;
    box.ReadParameters("2");
    // Here the difference and the divisor are both 0 for one attractor, and 0 / 0 would give NaN.
    // The second particle also starts without velocity, so its first motion comes from the
    // remaining attractors alone.
    box.positions[0] = box.attractors[0];
    box.positions[1] = box.attractors[77];
    box.velocities[1] = {0.0f, 0.0f, 0.0f};
    ZEB_Surface sprite(4, 4);
    Fill(sprite, 0x404040);
    ZEB_Surface out(512, 256);
    for (int frame = 0; frame < 50; ++frame) {
        box.Step(&out, &sprite, frame * 0.1f, 0.5f, 1.0f);
        for (const auto& p : box.positions)
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "frame " << frame;
    }
}

// ---------------------------------------------------------------------------
// Through a script

class ParticleScript : public EngineTest {};

// Runs swarms of one, of forty and of none through the script loader and the frame loop. "none"
// has no count and "nothing" has -7, so both are empty and must load and run without harm. All
// five write to the same surface.
TEST_F(ParticleScript, OneParticleAndEmptySwarmsRun)
{
    ASSERT_EQ(Load(ScriptOf("ZEB_BoxParticules one 1\nZEB_BoxParticules none\nZEB_BoxParticules3D deep 1\n"
                            "ZEB_BoxParticules3D swarm 40\nZEB_BoxParticules3D nothing -7",
                            "ZEB_FnctSin on 0 0 0 1",
                            "ZEB_Surface dot 8 8\nZEB_Surface screen 512 256",
                            "one screen dot on on on on\nnone screen dot on on on on\n"
                            "deep screen dot on on on on\nswarm screen dot on on on on\n"
                            "nothing screen dot on on on on")),
              0);
    Fill(Named("dot"), 0x102030);
    // The named surfaces exist only after Load. The screen starts black so that the final check
    // can tell whether anything was drawn.
    Named("screen").Clear();
    ZEB_Surface out(512, 256);
    for (int frame = 0; frame < 5; ++frame) {
        clock.Advance(3);
        engine->RenderFrame(&out);
    }
    EXPECT_NE(PixelsOf(Named("screen")), std::vector<uint32_t>(512 * 256, 0));
}
