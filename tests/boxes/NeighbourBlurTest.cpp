// The four-neighbour blur: its averages, its untouched border, the in-place drift,
// its trace line, its gates and the surfaces under which it draws nothing.
#include "boxes/ZEB_NeighbourBlur.h"

#include "base/ZEB_Workers.h"

#include "support/FixedFunction.h"
#include "support/PixelCompare.h"
#include "support/SurfacePixels.h"
#include "support/VectorLevels.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int W = 512, H = 256;

// Runs one Trace and returns what it wrote on standard output.
std::string TraceCapturingStdout(ZEB_BoxBlur& box, ZEB_Surface* out, WiredFunctions& wired, ZEB_Surface* in)
{
    // Only input 0 is wired; the other nine entries are null.
    ZEB_Surface* inputs[10] = {in};
    // GoogleTest allows one capture of standard output at a time, so each start has to be matched
    // by the fetch below before the next call.
    testing::internal::CaptureStdout();
    box.Trace(out, wired.get(), inputs);
    return testing::internal::GetCapturedStdout();
}

// The blur as it reads: rows 1 to 254 in order, each from left to right, every
// channel the floored mean of the four neighbours as they stand at that moment.
void BlurByDefinition(const std::vector<uint32_t>& in, std::vector<uint32_t>& out)
{
    // When the caller passes the same vector twice, reads see the pixels already replaced in this
    // pass. With two vectors the source stays as it was.
    const std::vector<uint32_t>* source = &in == &out ? &out : &in;
    // The outer rows and columns are left out because they lack a neighbour, so the output keeps
    // whatever it held there.
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x) {
            const std::vector<uint32_t>& s = *source;
            uint32_t pixel = 0;
            for (int shift : {0, 8, 16}) {
                // Each channel is summed by itself, up to 4 * 255 = 1020, so no carry reaches the
                // next one. Dropping two bits floors the mean: a single white neighbour gives 255
                // >> 2 = 63.
                const uint32_t sum = (s[(y - 1) * W + x] >> shift & 255) + (s[(y + 1) * W + x] >> shift & 255) +
                                     (s[y * W + x - 1] >> shift & 255) + (s[y * W + x + 1] >> shift & 255);
                pixel |= (sum >> 2) << shift;
            }
            out[y * W + x] = pixel;
        }
}

} // namespace

TEST(BoxBlur, BothFormsFollowTheirDefinitionAtEveryLevel)
{
    // Noise, so that every pixel tells whether its neighbours were read before or
    // after they were replaced.
    ZEB_Surface source(W, H);
    FillNoise(source, 21);
    const std::vector<uint32_t> original = PixelsOf(source);
    // The two expectations start differently because the border survives: apart from the source it
    // keeps the output's fill, in place it keeps the picture's own noise.
    std::vector<uint32_t> apart(W * H, 0x123456), inPlace = original;
    BlurByDefinition(original, apart);
    BlurByDefinition(inPlace, inPlace);
    // Declared outside the loop, this object lives through every level change and is destroyed
    // when the test ends, also after a failed ASSERT.
    const VectorLevelRestorer restorer;
    for (ZEB_VectorLevel level : SupportedVectorLevels()) {
        ASSERT_TRUE(SetVectorLevel(level));
        const std::string name = VectorLevelName(level);
        // Fresh surfaces for each level: the in-place run overwrites its own source, so a second
        // level could not start from it.
        ZEB_Surface in(W, H), out(W, H), same(W, H);
        FillNoise(in, 21);
        FillNoise(same, 21);
        Fill(out, 0x123456);
        WiredFunctions wired{1.0f, 1.0f};
        ZEB_BoxBlur box;
        TraceCapturingStdout(box, &out, wired, &in);
        TraceCapturingStdout(box, &same, wired, &same);
        EXPECT_TRUE(SurfaceEquals(("blur-apart-" + name).c_str(), out, apart)) << name;
        EXPECT_TRUE(SurfaceEquals(("blur-in-place-" + name).c_str(), same, inPlace)) << name;
    }
}

// In place the rows go to several threads as bands that follow each other down the
// picture: at any count, every pixel must still read its left and upper neighbours
// blurred and the others not.
TEST(BoxBlur, InPlaceIsTheSameOnAnyNumberOfThreads)
{
    ZEB_Surface source(W, H);
    FillNoise(source, 5);
    std::vector<uint32_t> want = PixelsOf(source);
    BlurByDefinition(want, want);
    const int initial = WorkerThreads();
    for (int threads : {1, 2, 3, 4, 7}) {
        SetWorkerThreads(threads);
        ZEB_Surface same(W, H);
        FillNoise(same, 5);
        WiredFunctions wired{1.0f, 1.0f};
        ZEB_BoxBlur box;
        for (int run = 0; run < 3; ++run) {
            if (run > 0) FillNoise(same, 5);
            TraceCapturingStdout(box, &same, wired, &same);
            EXPECT_TRUE(SurfaceEquals(("blur-in-place-threads-" + std::to_string(threads)).c_str(), same, want))
                << threads << " threads, run " << run;
        }
    }
    SetWorkerThreads(initial);
}

TEST(BoxBlur, WhitePixelSpreadsAQuarterToEachNeighbourAndBorderIsKept)
{
    ZEB_Surface in(W, H), out(W, H);
    Fill(in, 0);
    in.pixels[100 * W + 100] = 0xFFFFFF;
    in.pixels[0] = 0xFFFFFF; // a corner pixel feeds only the interior pixels next to it
    Fill(out, 0x123456);
    // A gate of 0.5 still has to let the blur through; being open does not require a full 1.
    WiredFunctions wired{1.0f, 0.5f};
    ZEB_BoxBlur box;
    TraceCapturingStdout(box, &out, wired, &in);

    // The white pixel itself turns black, because a pixel takes no part in its own average.
    std::vector<uint32_t> want(W * H, 0);
    for (int x = 0; x < W; ++x) want[x] = want[(H - 1) * W + x] = 0x123456;
    for (int y = 0; y < H; ++y) want[y * W] = want[y * W + W - 1] = 0x123456;
    for (int at : {99 * W + 100, 101 * W + 100, 100 * W + 99, 100 * W + 101}) want[at] = 0x3F3F3F;
    EXPECT_TRUE(SurfaceEquals("blur-white-pixel", out, want));
}

TEST(BoxBlur, UniformPictureKeepsItsColourOnTheInterior)
{
    ZEB_Surface in(W, H), out(W, H);
    // Four equal values divide without remainder, so flooring loses nothing: 4 * 0xC3 = 780, and
    // 780 >> 2 = 195 = 0xC3.
    Fill(in, 0x8040C3);
    Fill(out, 0);
    WiredFunctions wired{1.0f, 1.0f};
    ZEB_BoxBlur box;
    TraceCapturingStdout(box, &out, wired, &in);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool border = x == 0 || y == 0 || x == W - 1 || y == H - 1;
            ASSERT_EQ(At(out, x, y), border ? 0u : 0x8040C3u) << x << "," << y;
        }
}

TEST(BoxBlur, InPlaceReadsNeighboursAlreadyReplacedAndDriftsToLowerRight)
{
    ZEB_Surface s(W, H);
    Fill(s, 0);
    s.pixels[100 * W + 100] = 0xFFFFFF;
    WiredFunctions wired{1.0f, 1.0f};
    ZEB_BoxBlur box;
    TraceCapturingStdout(box, &s, wired, &s);

    // (x, y, channel value): the pixel itself and its right and lower neighbours see
    // the values written just before them in this pass.
    const struct { int x, y; uint32_t c; } cases[] = {
        {100, 99, 63}, {101, 99, 15}, {102, 99, 3},  {99, 100, 63},  {100, 100, 31}, {101, 100, 11},
        {102, 100, 3}, {103, 100, 0}, {99, 101, 15}, {100, 101, 11}, {101, 101, 5},  {102, 102, 1},
        {98, 100, 0},
    };
    // Traced by hand: (100, 99) sees only the white pixel below it, 255 >> 2 = 63. Then (100, 100)
    // sees 63 above and 63 on its left, 126 >> 2 = 31, and (101, 100) sees 15 and 31, 46 >> 2 =
    // 11. The pixel (98, 100) stays 0 because its right neighbour was still black when read.
    for (const auto& c : cases) EXPECT_EQ(At(s, c.x, c.y), c.c * 0x010101u) << c.x << "," << c.y;
}

TEST(BoxBlur, WritesItsTraceLineOnEveryCallAndDrawsOnlyWithBothGatesOpen)
{
    const struct { float p0, p1; bool draws; } cases[] = {
        {1.0f, 1.0f, true}, {0.0f, 1.0f, false}, {1.0f, 0.0f, false}, {-2.0f, 1.0f, false}, {1.0f, -0.5f, false},
    };
    for (const auto& c : cases) {
        ZEB_Surface in(W, H), out(W, H);
        Fill(in, 0x404040);
        Fill(out, 0x010203);
        WiredFunctions wired{c.p0, c.p1};
        ZEB_BoxBlur box;
        // The line is expected with closed gates too, so it cannot depend on whether anything is
        // drawn.
        EXPECT_EQ(TraceCapturingStdout(box, &out, wired, &in), "** ZEB_BoxBlur::Trace\n");
        EXPECT_EQ(At(out, 10, 10), c.draws ? 0x404040u : 0x010203u) << c.p0 << " " << c.p1;
    }
}

TEST(BoxBlur, CountedTraceLinesAreNotWrittenAndDrawingIsTheSame)
{
    ZEB_Surface in(W, H), out(W, H), plain(W, H);
    Fill(in, 0x404040);
    in.pixels[20 * W + 20] = 0xFFFFFF;
    Fill(out, 0x010203); // the borders are never written
    Fill(plain, 0x010203);
    WiredFunctions wired{1.0f, 1.0f};
    ZEB_BoxBlur box;
    // The reference picture is drawn while lines are still written, so the comparison below sets
    // one mode against the other.
    TraceCapturingStdout(box, &plain, wired, &in);
    SetBoxBlurTraceCounted(true);
    // Input and output are separate, so repeating the blur gives the same picture each time and
    // three runs may be compared with one.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(TraceCapturingStdout(box, &out, wired, &in), "");
    EXPECT_EQ(CountedBoxBlurTraces(), 3);
    EXPECT_EQ(PixelsOf(out), PixelsOf(plain));
    SetBoxBlurTraceCounted(false);
    EXPECT_EQ(TraceCapturingStdout(box, &out, wired, &in), "** ZEB_BoxBlur::Trace\n");
    // Turning counting off keeps the old total, and the call that wrote its line was not added to
    // it.
    EXPECT_EQ(CountedBoxBlurTraces(), 3);
    SetBoxBlurTraceCounted(true);
    EXPECT_EQ(CountedBoxBlurTraces(), 0) << "a new count";
    // The switch outlives this test. Left on, it would silence the line that other tests here
    // expect.
    SetBoxBlurTraceCounted(false);
}

TEST(BoxBlur, MissingOrTooSmallSurfacesDrawNothing)
{
    // Each refused surface is a single column or row short, which pins the limit at exactly 512 x
    // 256.
    ZEB_Surface big(W, H), narrow(W - 1, H), low(W, H - 1);
    Fill(big, 0x777777);
    Fill(narrow, 0x777777);
    Fill(low, 0x777777);
    const struct { const char* name; ZEB_Surface* out; ZEB_Surface* in; } cases[] = {
        {"no input", &big, nullptr}, {"narrow input", &big, &narrow}, {"low input", &big, &low},
        {"narrow output", &narrow, &big}, {"low output", &low, &big}, {"no output", nullptr, &big},
    };
    for (const auto& c : cases) {
        Fill(big, 0x777777);
        // On a uniform picture a blur would go unnoticed. As output, the big surface would lose
        // this black pixel; as input, it would darken the output around (5, 5).
        big.pixels[5 * W + 5] = 0; // would change its neighbours if the blur ran
        ZEB_Surface* out = c.out;
        // With no output there is nothing to compare, and the surface must not be dereferenced;
        // the trace line is still expected.
        const std::vector<uint32_t> before = out ? PixelsOf(*out) : std::vector<uint32_t>{};
        WiredFunctions wired{1.0f, 1.0f};
        ZEB_BoxBlur box;
        EXPECT_EQ(TraceCapturingStdout(box, out, wired, c.in), "** ZEB_BoxBlur::Trace\n") << c.name;
        if (out) {
            EXPECT_TRUE(SurfaceEquals("blur-sizes", *out, before)) << c.name;
        }
    }
}
