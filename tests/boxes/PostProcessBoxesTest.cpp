// The directional smears (their weights, wrapping arithmetic and black first row or
// column), the radial smear and inverse video wiring, and the zoomer.
#include "boxes/ZEB_PostProcessBoxes.h"

#include "support/FixedFunction.h"
#include "support/PixelCompare.h"
#include "support/SurfacePixels.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The smears take a bare pixel pointer and assume exactly this size, so surfaces handed straight
// to BlurRows or BlurColumns must be W by H.
constexpr int W = 512, H = 256;

// A picture whose three channels vary independently and include 0 and 255.
void Paint(ZEB_Surface& s)
{
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            // The top byte stays 0, which lets later checks compare whole words and subtract from
            // 0xFFFFFF without touching a fourth channel.
            const uint32_t r = (x * 7 + y) & 255, g = (x + y * 3) & 255, b = (x * y) & 255;
            s.pixels[y * s.width + x] = r << 16 | g << 8 | b;
        }
}

// Every channel c >= 1 lowered to c - 1.
uint32_t LowerByOne(uint32_t p)
{
    // This is what a weight of 65535 does to a channel: c x 65535 >> 16 equals c - 1 for c from 1
    // to 255, for instance 255 x 65535 >> 16 = 254, while 0 stays 0.
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t c = (p >> shift) & 255;
        out |= (c ? c - 1 : 0) << shift;
    }
    return out;
}

// Values for a box's two gate functions and whether the box may then draw. Both must be strictly
// above 0, and NaN counts as closed because it compares false.
struct GateCase {
    float a, b;
    bool open;
};
const GateCase GateCases[] = {
    {1.0f, 1.0f, true}, {0.0f, 1.0f, false}, {1.0f, 0.0f, false}, {-1.0f, 1.0f, false}, {1.0f, NaN, false},
};

} // namespace

TEST(PostProcessBoxes, WeightsFollowTheirSinglePrecisionProductsModulo2To32)
{
    // Weights are 16.16 fractions truncated toward zero. For x, current is s x 65535 and previous
    // (1 - s) x 65535, so s = 1.5 gives 98302.5, cut to 98302, and -32767.5, cut to -32767 and
    // stored as 2^32 - 32767 = 4294934529. The shaped pairs listed add up to 67501, about 1.03 x
    // 65535, so a shaped column can gain brightness on its way down.
    const struct { const char* what; ZEB_SmearWeights got; uint32_t current, previous; } cases[] = {
        {"x s=1", ZEB_BoxXBlur::Weights(1.0f), 65535, 0},
        {"x s=0.5", ZEB_BoxXBlur::Weights(0.5f), 32767, 32767},
        {"x s=0", ZEB_BoxXBlur::Weights(0.0f), 0, 65535},
        {"x s=1.5", ZEB_BoxXBlur::Weights(1.5f), 98302, 4294934529u},
        {"y s=0", ZEB_BoxYBlur::UniformWeights(0.0f), 65535, 0},
        {"y s=0.5", ZEB_BoxYBlur::UniformWeights(0.5f), 6560, 58974},
        {"y s=1", ZEB_BoxYBlur::UniformWeights(1.0f), 255, 65279},
        {"y s=-3 as 0", ZEB_BoxYBlur::UniformWeights(-3.0f), 65535, 0},
        {"y s=7 as 1", ZEB_BoxYBlur::UniformWeights(7.0f), 255, 65279},
        {"shaped s=0 left", ZEB_BoxYBlur::ShapedWeights(0.0f, 0), 65535, 1966},
        {"shaped s=0 middle", ZEB_BoxYBlur::ShapedWeights(0.0f, 256), 65535, 1966},
        {"shaped s=0.5 far", ZEB_BoxYBlur::ShapedWeights(0.5f, 0), 0, 67501},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got.current, c.current) << c.what;
        EXPECT_EQ(c.got.previous, c.previous) << c.what;
    }
    // The fraction is dropped before the wrap, so -32767.5 becomes -32767 and not -32768.
    EXPECT_EQ(SmearWeight(-32767.5), 4294934529u);
    EXPECT_EQ(SmearWeight(NaN), 0u);
}

TEST(PostProcessBoxes, HorizontalSmearAtOneLowersEveryChannelByOneAndAtZeroBlackens)
{
    ZEB_Surface s(W, H);
    Paint(s);
    std::vector<uint32_t> want = PixelsOf(s);
    // Column 0 has no left neighbour and is drawn black. Elsewhere strength 1 gives the previous
    // pixel weight 0, leaving only the loss of one from 65535.
    for (int i = 0; i < W * H; ++i) want[i] = i % W == 0 ? 0 : LowerByOne(want[i]);
    // Function 0 is the strength; functions 1 and 2 are the gates.
    WiredFunctions wired{1.0f, 1.0f, 1.0f};
    ZEB_BoxXBlur box;
    box.Trace(&s, wired.get(), nullptr);
    EXPECT_TRUE(SurfaceEquals("xblur-s1", s, want));

    // The first Trace changed the surface in place, so it is painted afresh. At strength 0 each
    // pixel comes only from its left neighbour, and the black of column 0 spreads over the whole
    // row.
    Paint(s);
    wired.Set(0, 0.0f);
    box.Trace(&s, wired.get(), nullptr);
    EXPECT_TRUE(SurfaceEquals("xblur-s0", s, std::vector<uint32_t>(W * H, 0)));
}

TEST(PostProcessBoxes, HorizontalSmearAtOneAndAHalfWrapsItsProducts)
{
    ZEB_Surface s(W, H);
    Fill(s, 0);
    // Row 3: blue 100, 100, 100, 200 after column 0. 100 x 98302 >> 16 = 149; then
    // 149 x 4294934529 wraps to -149 x 32767, and so on.
    uint32_t* row = s.pixels + 3 * W;
    // White in column 0 shows that the blackened value, not the original, feeds column 1: had
    // white entered the sum, column 1 would not come out at 149.
    row[0] = 0xFFFFFF;
    row[1] = row[2] = row[3] = 0x000064;
    row[4] = 0x0000C8;
    row[5] = 0xC80000; // red alone: 200 x 98302 >> 16 = 299, clipped to 255
    ZEB_BoxXBlur::BlurRows(s.pixels, 1.5f);
    // Column 2 is (100 x 98302 - 149 x 32767) >> 16 = 75, column 3 is (100 x 98302 - 75 x 32767)
    // >> 16 = 112, and column 4 is (200 x 98302 - 112 x 32767) >> 16 = 243. Each step uses the
    // neighbour's finished value.
    const uint32_t want[] = {0, 149, 75, 112, 243};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(row[x], want[x]) << x;
    // Column 5: blue of 243 x (-32767) wraps to (2^32 - 7962381) >> 16 = 65414, clipped.
    EXPECT_EQ(row[5], 0xFF00FFu);
}

TEST(PostProcessBoxes, UniformVerticalSmearClampsItsStrength)
{
    // Each strength is paired with the one it must act like: below 0 as 0, above 1 as 1, and in
    // between unchanged.
    const struct { float s, same; } cases[] = {{-3.0f, 0.0f}, {7.0f, 1.0f}, {0.25f, 0.25f}};
    for (const auto& c : cases) {
        ZEB_Surface a(W, H), b(W, H);
        Paint(a);
        Paint(b);
        ZEB_BoxYBlur::BlurColumns(a.pixels, c.s);
        ZEB_BoxYBlur::BlurColumns(b.pixels, c.same);
        EXPECT_TRUE(SurfaceEquals("yblur-clamp", a, PixelsOf(b))) << c.s;
    }
    ZEB_Surface s(W, H);
    Paint(s);
    std::vector<uint32_t> want = PixelsOf(s);
    // The uniform vertical smear runs opposite to the horizontal one: strength 0, not 1, keeps the
    // picture. Row 0 takes the part of column 0 and turns black.
    for (int i = 0; i < W * H; ++i) want[i] = i < W ? 0 : LowerByOne(want[i]);
    ZEB_BoxYBlur::BlurColumns(s.pixels, 0.0f);
    EXPECT_TRUE(SurfaceEquals("yblur-s0", s, want));
}

TEST(PostProcessBoxes, UniformVerticalSmearTrailsDownward)
{
    ZEB_Surface s(W, H);
    Fill(s, 0);
    // The dot sits in row 1 because row 0 is blackened whatever it holds.
    s.pixels[1 * W + 9] = 0x0000FF;
    ZEB_BoxYBlur::BlurColumns(s.pixels, 0.5f); // weights 6560 and 58974
    // 255 x 6560 >> 16 = 25; then 25 x 58974 >> 16 = 22, 22 x 58974 >> 16 = 19, ...
    const uint32_t want[] = {0, 25, 22, 19, 17, 15};
    for (int y = 0; y < 6; ++y) EXPECT_EQ(s.pixels[y * W + 9], want[y]) << y;
    // The smear must not spread sideways into the next column.
    EXPECT_EQ(s.pixels[1 * W + 8], 0u);
}

TEST(PostProcessBoxes, ShapedVerticalSmearKeepsOnlyTheCentralBand)
{
    // Columns whose current weight is above 0; every other column turns black.
    const struct { float s; int first, last; } cases[] = {{0.5f, 148, 364}, {1.0f, 249, 263}};
    for (const auto& c : cases) {
        // Both bands are centred on column 256: 148 to 364 is 108 columns each way, 249 to 263 is
        // 7.
        for (int x = 0; x < W; ++x)
            EXPECT_EQ(ZEB_BoxYBlur::ShapedWeights(c.s, x).current > 0, x >= c.first && x <= c.last)
                << "s " << c.s << " column " << x;
        ZEB_Surface s(W, H);
        Fill(s, 0xFFFFFF);
        ZEB_BoxYBlur::BlurColumnsShaped(s.pixels, c.s);
        for (int x = 0; x < W; ++x) {
            // Only the dark columns are asserted. A column inside the band can still stay black
            // when its weight is small, since 255 x 257 >> 16 is 0. Outside the band the current
            // weight is 0, so the black of row 0 is all that travels down.
            bool anyLit = false;
            for (int y = 0; y < H; ++y) anyLit |= s.pixels[y * W + x] != 0;
            if (x < c.first || x > c.last) {
                EXPECT_FALSE(anyLit) << "s " << c.s << " column " << x;
            }
        }
        EXPECT_EQ(s.pixels[255 * W + 256], 0xFFFFFFu) << c.s; // the middle trails and saturates
        for (int x = 0; x < W; ++x) ASSERT_EQ(s.pixels[x], 0u);
    }
}

TEST(PostProcessBoxes, ShapedVerticalSmearAtZeroGainsAboutThreePercentFromAbove)
{
    ZEB_Surface s(W, H);
    Fill(s, 0x0000C8);
    ZEB_BoxYBlur::BlurColumnsShaped(s.pixels, 0.0f);
    // 200 x 65535 >> 16 = 199; (199 x 1966 + 200 x 65535) >> 16 = 205; settling at 206.
    EXPECT_EQ(s.pixels[0 * W + 40], 0u);
    // Row 1 has only black above it, so the gain first shows in row 2.
    EXPECT_EQ(s.pixels[1 * W + 40], 199u);
    EXPECT_EQ(s.pixels[2 * W + 40], 205u);
    // 206 is a fixed point: (206 x 1966 + 200 x 65535) >> 16 is 206 again, so the gain stops
    // there.
    EXPECT_EQ(s.pixels[255 * W + 40], 206u);
}

TEST(PostProcessBoxes, VerticalSmearModeComesFromTheFirstInteger)
{
    // Leading blanks are skipped, a sign is accepted and anything after the number is ignored.
    // Without a number a new box stays at mode 0.
    const struct { const char* text; int mode; } cases[] = {
        {"1", 1}, {"  -4 7", -4}, {"\t0", 0}, {"", 0}, {"shaped", 0},
    };
    for (const auto& c : cases) {
        ZEB_BoxYBlur box;
        EXPECT_EQ(box.ReadParameters(c.text), 0);
        EXPECT_EQ(box.Mode(), c.mode) << c.text;
    }
    ZEB_BoxYBlur box;
    box.ReadParameters("2");
    box.ReadParameters("none"); // no integer: the mode stays
    EXPECT_EQ(box.Mode(), 2);

    // Trace picks the smear by mode.
    for (int mode : {0, 3}) {
        ZEB_BoxYBlur y;
        y.ReadParameters(mode ? "3" : "0");
        ZEB_Surface got(W, H), want(W, H);
        Paint(got);
        Paint(want);
        WiredFunctions wired{0.5f, 1.0f, 1.0f};
        y.Trace(&got, wired.get(), nullptr);
        // A nonzero mode selects the shaped smear and 0 the uniform one. The static functions
        // supply the expected picture, so this checks only the choice and the strength passed on.
        if (mode) ZEB_BoxYBlur::BlurColumnsShaped(want.pixels, 0.5f);
        else ZEB_BoxYBlur::BlurColumns(want.pixels, 0.5f);
        EXPECT_TRUE(SurfaceEquals("yblur-mode", got, PixelsOf(want))) << mode;
    }
}

TEST(PostProcessBoxes, GatesLeaveTheOutputUntouched)
{
    // Each box with its two gate positions and the parameters it reads besides.
    struct BoxCase {
        const char* name;
        std::unique_ptr<ZEB_FX_Generator> box;
        // Indices into the wired functions, which differ from box to box.
        int gate1, gate2;
    };
    BoxCase boxes[4] = {{"x", std::make_unique<ZEB_BoxXBlur>(), 1, 2},
                        {"y", std::make_unique<ZEB_BoxYBlur>(), 1, 2},
                        {"radial", std::make_unique<ZEB_BoxRadialBlur>(), 2, 3},
                        {"inverse", std::make_unique<ZEB_BoxInverseVideo>(), 0, 1}};
    for (BoxCase& b : boxes) {
        for (const GateCase& g : GateCases) {
            ZEB_Surface s(W, H);
            Paint(s);
            const std::vector<uint32_t> before = PixelsOf(s);
            // Function 0 is the smears' strength or the radial centre's column, and function 1 the
            // radial centre's row. The gate slots are then overwritten by the case.
            WiredFunctions wired{0.5f, 100.0f, 0.5f, 0.5f};
            wired.Set(b.gate1, g.a);
            wired.Set(b.gate2, g.b);
            b.box->Trace(&s, wired.get(), nullptr);
            if (!g.open) {
                EXPECT_TRUE(SurfaceEquals("blur-gates", s, before)) << b.name << " " << g.a << " " << g.b;
            } else if (b.gate1 != 2) {
                // The radial smear, the one box with gate1 at 2, is exempt from having to change
                // the picture; its drawing is compared in the centring test.
                EXPECT_FALSE(PixelsOf(s) == before) << b.name;
            }
        }
    }
}

TEST(PostProcessBoxes, SmearsDrawNothingOnMissingOrSmallOutputs)
{
    for (int size : {0, 1}) {
        // One surface is a row short (512 x 255), the other 8 columns narrow (504 x 256), so width
        // and height are each tested alone.
        ZEB_Surface s(size ? W - 8 : W, size ? H : H - 1);
        Paint(s);
        const std::vector<uint32_t> before = PixelsOf(s);
        WiredFunctions wired{0.5f, 1.0f, 1.0f};
        ZEB_BoxXBlur x;
        ZEB_BoxYBlur y;
        x.Trace(&s, wired.get(), nullptr);
        y.Trace(&s, wired.get(), nullptr);
        EXPECT_TRUE(SurfaceEquals("blur-small", s, before));
        x.Trace(nullptr, wired.get(), nullptr);
        y.Trace(nullptr, wired.get(), nullptr);
    }
    // All gates are open, so closed gates cannot be why a null output goes undrawn.
    WiredFunctions wired{1.0f, 1.0f, 1.0f, 1.0f};
    ZEB_BoxRadialBlur radial;
    ZEB_BoxInverseVideo inverse;
    radial.Trace(nullptr, wired.get(), nullptr);
    inverse.Trace(nullptr, wired.get(), nullptr);
}

TEST(PostProcessBoxes, RadialSmearIsCentredOnTheTruncatedParameters)
{
    ZEB_Surface got(W, H), want(W, H);
    Fill(got, 0);
    for (int x = 90; x < 110; ++x) got.pixels[60 * W + x] = 0xFFFFFF;
    want.CopyFrom(&got);
    // Truncation goes toward zero: 100.9 becomes 100 and -3.7 becomes -3, where rounding down
    // would give -4. A centre above the surface is passed on as it is.
    WiredFunctions wired{100.9f, -3.7f, 1.0f, 1.0f};
    ZEB_BoxRadialBlur box;
    box.Trace(&got, wired.get(), nullptr);
    want.RadialSmear(100, -3);
    EXPECT_TRUE(SurfaceEquals("radial-centre", got, PixelsOf(want)));
}

TEST(PostProcessBoxes, InverseVideoTwiceRestoresThePicture)
{
    ZEB_Surface s(W, H);
    Paint(s);
    const std::vector<uint32_t> before = PixelsOf(s);
    WiredFunctions wired{1.0f, 1.0f};
    ZEB_BoxInverseVideo box;
    box.Trace(&s, wired.get(), nullptr);
    // Channels never borrow from each other here, since each is at most 255. Pixel (3, 1) goes
    // from 0x160603 to 0xE9F9FC.
    EXPECT_EQ(s.pixels[0], 0xFFFFFFu - before[0]);
    EXPECT_EQ(s.pixels[W + 3], 0xFFFFFFu - before[W + 3]);
    box.Trace(&s, wired.get(), nullptr);
    EXPECT_TRUE(SurfaceEquals("inverse-twice", s, before));
}

TEST(PostProcessBoxes, ZoomerLeavesEverySurfaceUnchanged)
{
    ZEB_Surface out(W, H), in(W, H);
    Paint(out);
    Paint(in);
    // Both surfaces get the same painting, so one copy serves for both checks.
    const std::vector<uint32_t> before = PixelsOf(out);
    WiredFunctions wired{1.0f, 1.0f, 1.0f, 1.0f};
    ZEB_Surface* inputs[10] = {&in};
    ZEB_BoxZoomer box;
    EXPECT_EQ(box.ReadParameters("anything"), 0);
    box.Trace(&out, wired.get(), inputs);
    // Null output, functions and inputs must all be tolerated.
    box.Trace(nullptr, nullptr, nullptr);
    EXPECT_TRUE(SurfaceEquals("zoomer-out", out, before));
    EXPECT_TRUE(SurfaceEquals("zoomer-in", in, before));
}
