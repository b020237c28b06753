// The clear, copy and fader boxes: their gates, the fader's levels and modes, and
// the sizes under which they must draw nothing.
#include "boxes/ZEB_UtilityBoxes.h"

#include "support/FixedFunction.h"
#include "support/PixelCompare.h"
#include "support/SurfacePixels.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

// One set of wired functions and whether the box may draw with it. A function that is absent must
// count as a closed gate, just like 0, a negative value or NaN.
struct Gates {
    std::vector<float> values; // the wired functions, in order; fewer than needed leaves the rest null
    bool open;
};

// Slot k receives values[k]. Slots beyond the list are never set, which is how the cases present a
// box with missing functions.
WiredFunctions Wire(const std::vector<float>& values)
{
    WiredFunctions wired({});
    for (size_t k = 0; k < values.size(); ++k) wired.Set(static_cast<int>(k), values[k]);
    return wired;
}

// Gates of the clear and copy boxes: parameters 0 and 1, both strictly above 0.
const Gates TwoGates[] = {
    {{1.0f, 1.0f}, true},   {{0.001f, 5.0f}, true}, {{1.0f, 0.0f}, false}, {{0.0f, 1.0f}, false},
    {{-1.0f, 1.0f}, false}, {{1.0f, NaN}, false},    {{1.0f}, false},       {{}, false},
};

} // namespace

TEST(UtilityBoxes, ClearOpensOnlyWhenBothGatesAboveZero)
{
    for (const Gates& g : TwoGates) {
        ZEB_Surface out(8, 4);
        PaintSequence(out, 0x123456, 0x010203u);
        const std::vector<uint32_t> before = PixelsOf(out);
        WiredFunctions wired = Wire(g.values);
        ZEB_BoxClearSurface box;
        box.Trace(&out, wired.get(), nullptr);
        // 32 is the 8 x 4 pixel count. An open box leaves every word 0; a closed one must leave
        // the painting as it was.
        EXPECT_TRUE(SurfaceEquals("clear-gates", out, g.open ? std::vector<uint32_t>(32, 0) : before))
            << "gates given: " << g.values.size();
    }
}

TEST(UtilityBoxes, CopierOpensOnlyWhenBothGatesAboveZero)
{
    for (const Gates& g : TwoGates) {
        ZEB_Surface out(8, 4), in(8, 4);
        PaintSequence(out, 0x123456, 0x010203u);
        PaintSequence(in, 0x405060, 0x010203u);
        // The expected picture is taken before Trace, because an open copier overwrites the
        // output.
        const std::vector<uint32_t> want = g.open ? PixelsOf(in) : PixelsOf(out);
        WiredFunctions wired = Wire(g.values);
        ZEB_Surface* inputs[10] = {&in};
        ZEB_BoxCopier box;
        box.Trace(&out, wired.get(), inputs);
        EXPECT_TRUE(SurfaceEquals("copier-gates", out, want)) << "gates given: " << g.values.size();
    }
}

// The copier walks the output's pixels, so the input must cover them row for row.
TEST(UtilityBoxes, CopierCopiesOnlyFromAnInputThatCoversTheOutput)
{
    struct Case { int inWidth, inHeight; bool copies; };
    // The widths must be equal and the input at least as tall. 32 x 8 has pixels enough but is
    // refused: in a straight walk, output pixel 16, the start of row 1, would read column 16 of
    // the input's row 0. 8 x 16 has the same 128 pixels in the wrong shape, and 16 x 7 lacks the
    // last row.
    const Case cases[] = {{16, 8, true}, {16, 12, true}, {16, 7, false}, {8, 16, false}, {32, 8, false}, {10, 10, false}};
    for (const Case& c : cases) {
        ZEB_Surface out(16, 8), in(c.inWidth, c.inHeight);
        PaintSequence(out, 0x111111, 0x010203u);
        PaintSequence(in, 0x800000, 0x010203u);
        // A taller input gives only its first 16 x 8 pixels; its further rows are left out.
        const std::vector<uint32_t> want =
            c.copies ? std::vector<uint32_t>(in.pixels, in.pixels + 16 * 8) : PixelsOf(out);
        WiredFunctions on({1.0f, 1.0f});
        ZEB_Surface* inputs[10] = {&in};
        ZEB_BoxCopier box;
        box.Trace(&out, on.get(), inputs);
        EXPECT_TRUE(SurfaceEquals("copier-cover", out, want)) << c.inWidth << " x " << c.inHeight;
    }
}

TEST(UtilityBoxes, CopierWithoutInputOrOntoItselfLeavesTheOutput)
{
    ZEB_Surface out(16, 8), empty;
    PaintSequence(out, 0x0A0B0C, 0x010203u);
    const std::vector<uint32_t> before = PixelsOf(out);
    WiredFunctions on({1.0f, 1.0f});
    ZEB_BoxCopier box;

    // Four inputs that must leave the output alone: a null entry, a null array, a surface without
    // a size and the output itself. The single comparison at the end covers them all, as no call
    // may change anything.
    ZEB_Surface* none[10] = {};
    box.Trace(&out, on.get(), none);
    box.Trace(&out, on.get(), nullptr);
    ZEB_Surface* unset[10] = {&empty};
    box.Trace(&out, on.get(), unset);
    ZEB_Surface* itself[10] = {&out};
    box.Trace(&out, on.get(), itself);
    EXPECT_TRUE(SurfaceEquals("copier-self", out, before));
}

TEST(UtilityBoxes, FaderModeComesFromTheFirstWordOnly)
{
    struct Case { const char* text; int result; int mode; bool complains; };
    // The first word must match exactly, case included, and blanks around it do not count. Later
    // words are ignored, so "add mul sub" is add, while "adds" is refused for its extra letter. A
    // refusal returns 1, prints the message and leaves a new fader at ModeNone.
    const Case cases[] = {
        {"sub", 0, ZEB_BoxFader::ModeSub, false},
        {"add", 0, ZEB_BoxFader::ModeAdd, false},
        {"mul", 0, ZEB_BoxFader::ModeMul, false},
        {"add mul sub", 0, ZEB_BoxFader::ModeAdd, false},
        {"  mul\t; dims it", 0, ZEB_BoxFader::ModeMul, false},
        {"ADD", 1, ZEB_BoxFader::ModeNone, true},
        {"adds", 1, ZEB_BoxFader::ModeNone, true},
        {"", 1, ZEB_BoxFader::ModeNone, true},
        {"   ", 1, ZEB_BoxFader::ModeNone, true},
    };
    for (const Case& c : cases) {
        ZEB_BoxFader fader;
        // Standard output is captured around the call because the complaint is printed there, and
        // an accepted text must print nothing.
        testing::internal::CaptureStdout();
        const int result = fader.ReadParameters(c.text);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result) << '"' << c.text << '"';
        EXPECT_EQ(fader.mode, c.mode) << '"' << c.text << '"';
        EXPECT_EQ(said, c.complains ? "unvalid ZEB_BoxFader MODE !! Error!!!!\n" : "") << '"' << c.text << '"';
    }

    // A rejected text keeps the mode a previous one chose.
    ZEB_BoxFader fader;
    fader.ReadParameters("sub");
    testing::internal::CaptureStdout();
    // "Mul" differs from a valid word only in its capital, and its refusal must not reset the mode
    // to ModeNone.
    EXPECT_EQ(fader.ReadParameters("Mul"), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fader.mode, ZEB_BoxFader::ModeSub);
}

TEST(UtilityBoxes, FaderLevelIsParameterZeroTimes255Clamped)
{
    // The level is function 0 times 255, truncated and held within 0 to 255, so 0.1 gives 25. Sub
    // and add then saturate per channel: 0xF5 - 25 = 0xDC and 0x0A - 25 stops at 0, while 0xF5 +
    // 25 stops at 0xFF. Mul is c x level >> 8, so 0x80 at level 127 becomes 0x3F. That formula
    // would turn 255 at level 255 into 254, so full level has to leave the picture as it is.
    struct Case { const char* mode; float level; uint32_t pixel; uint32_t want; };
    const Case cases[] = {
        {"mul", 1.0f, 0xFFFFFF, 0xFFFFFF},   // level 255: left as it is
        {"mul", 0.999f, 0xFFFFFF, 0xFDFDFD}, // level 254: (255 * 254) >> 8 = 253
        {"mul", 0.5f, 0xFF8001, 0x7E3F00},   // level 127
        {"mul", 3.0f, 0x123456, 0x123456},   // clamped to 255
        {"mul", -0.5f, 0xFFFFFF, 0x000000},  // clamped to 0: black
        {"mul", NaN, 0xFFFFFF, 0x000000},    // NaN truncates to 0
        {"sub", 0.003f, 0x808080, 0x808080}, // level 0 after truncation
        {"sub", 0.1f, 0xF50A05, 0xDC0000},   // level 25
        {"sub", 2.0f, 0xFFFFFF, 0x000000},   // clamped to 255
        {"sub", -1.0f, 0x808080, 0x808080},
        {"add", 0.1f, 0xF5FF01, 0xFFFF1A},
        {"add", 2.0f, 0x000000, 0xFFFFFF},
        {"add", -1.0f, 0x808080, 0x808080},
    };
    for (const Case& c : cases) {
        ZEB_BoxFader fader;
        // The test stops here if the mode is refused, since an unconfigured fader draws nothing
        // and the comparison would mislead.
        ASSERT_EQ(fader.ReadParameters(c.mode), 0);
        ZEB_Surface out(4, 2);
        for (int i = 0; i < 8; ++i) out.pixels[i] = c.pixel;
        // Functions 1 and 2 are the fader's gates, held open so that only the level matters.
        WiredFunctions wired({c.level, 1.0f, 1.0f});
        fader.Trace(&out, wired.get(), nullptr);
        EXPECT_TRUE(SurfaceEquals("fader-level", out, std::vector<uint32_t>(8, c.want)))
            << c.mode << " at " << c.level;
    }
}

TEST(UtilityBoxes, FaderDrawsNothingWithAGateClosedOrNoMode)
{
    // Each configured case has a level that would visibly change the picture if the gates were
    // ignored: 1 for sub and add, which would give black or white, and 0 for mul, which would give
    // black. The short lists leave one or both gates null.
    struct Case { const char* mode; std::vector<float> values; };
    const Case cases[] = {
        {"sub", {1.0f, 0.0f, 1.0f}}, {"sub", {1.0f, 1.0f, 0.0f}}, {"add", {1.0f, -2.0f, 1.0f}},
        {"mul", {0.0f, 1.0f, NaN}},  {"mul", {0.0f, 1.0f}},       {"sub", {1.0f}},
        {nullptr, {1.0f, 1.0f, 1.0f}}, // never configured
        {"MUL", {0.0f, 1.0f, 1.0f}},   // rejected text leaves it unconfigured
    };
    for (const Case& c : cases) {
        ZEB_BoxFader fader;
        // A null mode skips ReadParameters altogether, so the fader is tested as constructed.
        if (c.mode != nullptr) {
            testing::internal::CaptureStdout();
            fader.ReadParameters(c.mode);
            // The captured text is dropped: the refused "MUL" prints a complaint that is checked
            // elsewhere and would only clutter the test log.
            testing::internal::GetCapturedStdout();
        }
        ZEB_Surface out(4, 2);
        PaintSequence(out, 0x406080, 0x010203u);
        const std::vector<uint32_t> before = PixelsOf(out);
        WiredFunctions wired = Wire(c.values);
        fader.Trace(&out, wired.get(), nullptr);
        EXPECT_TRUE(SurfaceEquals("fader-closed", out, before)) << (c.mode ? c.mode : "(none)");
    }
}
