// The sprite box: its mode words, which blit each mode, intensity and zoom select,
// the order its parameters are read, alpha and position truncation, the gates, and
// sprites driven far off the screen.
#include "boxes/ZEB_BoxSprite.h"

#include "support/FixedFunction.h"
#include "support/PixelCompare.h"
#include "support/SurfacePixels.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

// A sprite of the given mode, its message (if any) swallowed.
ZEB_BoxSprite SpriteOf(const char* mode)
{
    ZEB_BoxSprite sprite;
    // The capture closes before returning, because only one stdout capture can be open at a time.
    // Tests that capture output themselves must build their sprite first.
    testing::internal::CaptureStdout();
    sprite.ReadParameters(mode);
    testing::internal::GetCapturedStdout();
    return sprite;
}

// Parameters 0..4: x, y, zoom, intensity, gate.
struct Params {
    // The order of the fields is the order of the parameter indices, so the brace lists in the
    // tests read as x, y, zoom, intensity, gate.
    float x, y, zoom, intensity, gate;
};

// Runs the box once with constant parameters. The source goes into input 0 and the other nine
// inputs are null. The wired functions live until Trace has returned.
void TraceSprite(ZEB_BoxSprite& sprite, ZEB_Surface& out, ZEB_Surface* source, const Params& p)
{
    WiredFunctions wired({p.x, p.y, p.zoom, p.intensity, p.gate});
    ZEB_Surface* inputs[10] = {source};
    sprite.Trace(&out, wired.get(), inputs);
}

// A function that notes the order in which the box reads it.
class RecordingFunction : public ZEB_Fonction {
public:
    // All recorders of one run append to the same list, which they do not own and which must
    // outlive them. The result is one sequence across all parameters, not a count for each.
    RecordingFunction(int index, float value, std::vector<int>* reads) : index(index), value(value), reads(reads) {}
    float GetValue() override
    {
        reads->push_back(index);
        return value;
    }

private:
    int index;
    float value;
    std::vector<int>* reads;
};

} // namespace

TEST(BoxSprite, ModeComesFromTheFirstWordExactly)
{
    struct Case { const char* text; int result; int mode; };
    const Case cases[] = {
        {"put", 0, ZEB_BoxSprite::ModePut},
        {"add", 0, ZEB_BoxSprite::ModeAdd},
        {"sub", 0, ZEB_BoxSprite::ModeSub},
        {"inc", 0, ZEB_BoxSprite::ModeInc},
        {"vague", 0, ZEB_BoxSprite::ModeVague},
        {"add sub put", 0, ZEB_BoxSprite::ModeAdd},
        {"   inc\tmore", 0, ZEB_BoxSprite::ModeInc},
        {"ADD", 1, ZEB_BoxSprite::ModeNone},
        {"vagues", 1, ZEB_BoxSprite::ModeNone},
        {"pu", 1, ZEB_BoxSprite::ModeNone},
        {"", 1, ZEB_BoxSprite::ModeNone},
    };
    // Each text gets a fresh sprite, so ModeNone after a rejection is the starting mode and not
    // something left by the case before. "vagues" and "pu" show that neither a longer word nor a
    // mere beginning of a mode word will do.
    for (const Case& c : cases) {
        ZEB_BoxSprite sprite;
        testing::internal::CaptureStdout();
        const int result = sprite.ReadParameters(c.text);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result) << '"' << c.text << '"';
        EXPECT_EQ(sprite.mode, c.mode) << '"' << c.text << '"';
        EXPECT_EQ(said, c.result == 0 ? "" : "ZEB_BoxSprite unvalid MODE !! Error !!\n") << '"' << c.text << '"';
    }

    // A word far longer than any mode is read safely and rejected.
    const std::string longWord(5000, 'a');
    ZEB_BoxSprite longer;
    testing::internal::CaptureStdout();
    EXPECT_EQ(longer.ReadParameters(longWord.c_str()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ZEB_BoxSprite unvalid MODE !! Error !!\n");
    EXPECT_EQ(longer.mode, ZEB_BoxSprite::ModeNone);

    // A rejected word keeps the mode an earlier text chose.
    ZEB_BoxSprite sprite = SpriteOf("sub");
    // The sprite is already in mode sub before this capture opens, since SpriteOf captures stdout
    // too.
    testing::internal::CaptureStdout();
    EXPECT_EQ(sprite.ReadParameters("Put"), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(sprite.mode, ZEB_BoxSprite::ModeSub);
}

// Each mode, intensity and zoom draws exactly what the chosen blit draws. The 5 x 5
// source tells the centred blits from the zoomed ones even at zoom 1.0 (the zoomed
// rectangle is one column and one row narrower), and alpha 255 tells the scaled
// blits from the plain ones.
TEST(BoxSprite, ModeIntensityAndZoomChooseTheBlit)
{
    using Blit = std::function<void(ZEB_Surface&, const ZEB_Surface*)>;
    // The blit draws the expected picture directly with the surface's own method, so the test
    // checks which method the box picks and with what arguments, not the blit's arithmetic.
    struct Case { const char* mode; float zoom, intensity; Blit blit; };
    // Put and add have plain blits, used only when the intensity is exactly 1.0. Sub and inc go
    // through a scaled blit even then, with alpha 255, and sub uses the zoomed one even at zoom
    // 1.0. Alpha is the intensity times 255 with the fraction dropped: 0.5 gives 127.5, so 127.
    const Case cases[] = {
        {"put", 1.0f, 1.0f, [](ZEB_Surface& d, const ZEB_Surface* s) { d.CenterPut(s, 7, 6); }},
        {"put", 1.5f, 1.0f, [](ZEB_Surface& d, const ZEB_Surface* s) { d.ZoomPut(s, 7, 6, 1.5f); }},
        {"put", 1.0f, 0.5f, [](ZEB_Surface& d, const ZEB_Surface* s) { d.CenterPutScaled(s, 7, 6, 127); }},
        {"put", 1.5f, 0.5f, [](ZEB_Surface& d, const ZEB_Surface* s) { d.ZoomPutScaled(s, 7, 6, 127, 1.5f); }},
        {"put", 1.0f, 1.000001f, [](ZEB_Surface& d, const ZEB_Surface* s) { d.CenterPutScaled(s, 7, 6, 255); }},
        {"add", 1.0f, 1.0f, [](ZEB_Surface& d, const ZEB_Surface* s) { d.CenterAdd(s, 7, 6); }},
        {"add", 0.999f, 1.0f, [](ZEB_Surface& d, const ZEB_Surface* s) { d.ZoomAdd(s, 7, 6, 0.999f); }},
        {"add", 1.0f, 0.5f, [](ZEB_Surface& d, const ZEB_Surface* s) { d.CenterAddScaled(s, 7, 6, 127); }},
        {"add", 2.0f, 0.5f, [](ZEB_Surface& d, const ZEB_Surface* s) { d.ZoomAddScaled(s, 7, 6, 127, 2.0f); }},
        {"sub", 1.0f, 1.0f, [](ZEB_Surface& d, const ZEB_Surface* s) { d.ZoomSubScaled(s, 7, 6, 255, 1.0f); }},
        {"sub", 2.0f, 0.5f, [](ZEB_Surface& d, const ZEB_Surface* s) { d.ZoomSubScaled(s, 7, 6, 127, 2.0f); }},
        {"inc", 1.0f, 1.0f, [](ZEB_Surface& d, const ZEB_Surface* s) { d.CenterMaxScaled(s, 7, 6, 255); }},
        {"inc", 2.0f, 0.5f, [](ZEB_Surface& d, const ZEB_Surface* s) { d.ZoomMaxScaled(s, 7, 6, 127, 2.0f); }},
    };
    ZEB_Surface source(5, 5);
    PaintSequence(source, 0x60A0E0, 0x0B0705u);
    source.pixels[7] = 0; // a transparent pixel
    for (const Case& c : cases) {
        // Both surfaces start with the same varied pattern, so pixels that the blit should leave
        // alone are compared as well.
        ZEB_Surface got(16, 12), want(16, 12);
        PaintSequence(got, 0x203040, 0x0B0705u);
        PaintSequence(want, 0x203040, 0x0B0705u);
        c.blit(want, &source);
        ZEB_BoxSprite sprite = SpriteOf(c.mode);
        // The blits above are called at (7, 6); passing 7.9 and 6.2 makes each case check the
        // truncation of the centre too.
        TraceSprite(sprite, got, &source, {7.9f, 6.2f, c.zoom, c.intensity, 1.0f});
        EXPECT_TRUE(SurfaceEquals("sprite-dispatch", got, PixelsOf(want)))
            << c.mode << " zoom " << c.zoom << " intensity " << c.intensity;
    }
}

TEST(BoxSprite, VagueWobblesTheWholeOutput)
{
    ZEB_Surface source(512, 256), got(512, 256), want(512, 256);
    PaintSequence(source, 0x102030, 0x0B0705u);
    PaintSequence(got, 0x405060, 0x0B0705u);
    PaintSequence(want, 0x405060, 0x0B0705u);
    // Zoom and intensity go to the wobble as plain floats, with no alpha made from them. The
    // position has no part in it: the box below gets x 300 and y 20 and must still produce this
    // picture.
    want.RotoWobble(&source, 0.7f, 0.25f);
    ASSERT_NE(PixelsOf(want), PixelsOf(source)) << "the wobble must move something";
    ZEB_BoxSprite sprite = SpriteOf("vague");
    TraceSprite(sprite, got, &source, {300.0f, 20.0f, 0.7f, 0.25f, 1.0f});
    EXPECT_TRUE(SurfaceEquals("sprite-vague", got, PixelsOf(want)));

    // The wobble needs 512 x 256 on both sides.
    ZEB_Surface small(512, 255), narrow(511, 256);
    PaintSequence(small, 1, 0x0B0705u);
    PaintSequence(narrow, 2, 0x0B0705u);
    // One surface is a row too short and serves as the output, the other is a column too narrow
    // and serves as the source. The copy of got is taken after the wobble above, so the refused
    // call has to leave that picture in place.
    const std::vector<uint32_t> smallBefore = PixelsOf(small), gotBefore = PixelsOf(got);
    TraceSprite(sprite, small, &source, {0.0f, 0.0f, 0.7f, 0.25f, 1.0f});
    TraceSprite(sprite, got, &narrow, {0.0f, 0.0f, 0.7f, 0.25f, 1.0f});
    EXPECT_TRUE(SurfaceEquals("sprite-vague-small", small, smallBefore));
    EXPECT_TRUE(SurfaceEquals("sprite-vague-narrow", got, gotBefore));
}

// A 2 x 2 sprite of (200, 100, 50) centred on (4, 4) covers columns and rows 3..4 of
// an 8 x 8 output of (250, 250, 250); the figures below are worked by hand.
TEST(BoxSprite, IntensityBecomesAnUnclampedTruncatedAlpha)
{
    struct Case { const char* mode; float zoom, intensity; uint32_t want; };
    // A scaled channel is channel * alpha / 256, rounded down. At alpha 127, 200 gives 99, 100
    // gives 49 and 50 gives 24. Because the divisor is 256, alpha 255 still darkens: 200 becomes
    // 199, which is how it differs from the plain copy.
    const Case cases[] = {
        {"put", 1.0f, 1.0f, 0xC86432},      // plain copy
        {"add", 1.0f, 0.5f, 0xFFFFFF},      // alpha 127: 250 + 99, 250 + 49, 250 + 24, saturated
        {"put", 1.0f, 0.5f, 0x633118},      // alpha 127: 99, 49, 24
        {"put", 1.0f, 1.000001f, 0xC76331}, // not exactly 1.0: alpha 255 gives 199, 99, 49
        {"put", 1.0f, 2.0f, 0x8EC763},      // alpha 510, unclamped: 398 & 255, 199, 99
        {"put", 1.5f, 2.0f, 0xC66331},      // zoomed: only the low 8 bits, 254: 198, 99, 49
        {"sub", 1.0f, 1.0f, 0x3397C9},      // alpha 255: 250 - 199, 250 - 99, 250 - 49
        {"inc", 1.0f, 1.0f, 0xFAFAFA},      // alpha 255 at full intensity: the output is larger
        {"inc", 1.0f, 0.4f, 0xFAFAFA},
    };
    ZEB_Surface source(2, 2);
    Fill(source, 0xC86432);
    for (const Case& c : cases) {
        ZEB_Surface out(8, 8);
        Fill(out, 0xFAFAFA);
        ZEB_BoxSprite sprite = SpriteOf(c.mode);
        TraceSprite(sprite, out, &source, {4.0f, 4.0f, c.zoom, c.intensity, 1.0f});
        // At zoom 1.0 the whole output is compared, so a sprite shifted by one pixel fails. The
        // even size lets sub, which takes the zoomed path, share the rectangle of the centred
        // blits. At other zooms only a pixel inside the sprite is checked.
        if (c.zoom == 1.0f) {
            std::vector<uint32_t> want(64, 0xFAFAFA);
            for (int y = 3; y <= 4; ++y)
                for (int x = 3; x <= 4; ++x) want[y * 8 + x] = c.want;
            EXPECT_TRUE(SurfaceEquals("sprite-alpha", out, want)) << c.mode << " intensity " << c.intensity;
        } else {
            EXPECT_EQ(out.pixels[4 * 8 + 4], c.want) << c.mode << " zoom " << c.zoom << " intensity " << c.intensity;
        }
    }

    // Mode add at 0.5 on black shows the alpha 127 itself.
    ZEB_Surface out(8, 8);
    // On the light background above, add saturates to white and hides the alpha. Over black the
    // sum is the scaled source itself: 99, 49, 24.
    Fill(out, 0);
    ZEB_BoxSprite add = SpriteOf("add");
    TraceSprite(add, out, &source, {4.0f, 4.0f, 1.0f, 0.5f, 1.0f});
    EXPECT_EQ(out.pixels[3 * 8 + 3], 0x633118u);
}

TEST(BoxSprite, PutCentresAPictureAndKeepsTheOutputUnderBlack)
{
    ZEB_Surface picture(64, 64), out(512, 256);
    PaintSequence(picture, 0x010101, 0x0B0705u);
    // A black hole inside the picture. It falls on output columns 234 to 263 and rows 116 to 125,
    // where the old pixels must still show.
    for (int y = 20; y < 30; ++y)
        for (int x = 10; x < 40; ++x) picture.pixels[y * 64 + x] = 0;
    PaintSequence(out, 0x808000, 0x0B0705u);
    std::vector<uint32_t> want = PixelsOf(out);
    // The 64 x 64 picture centred on (256, 128) starts at column 256 - 32 = 224 and row 128 - 32 =
    // 96.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (picture.pixels[y * 64 + x] != 0) want[(96 + y) * 512 + 224 + x] = picture.pixels[y * 64 + x];
    ZEB_BoxSprite sprite = SpriteOf("put");
    TraceSprite(sprite, out, &picture, {256.0f, 128.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_TRUE(SurfaceEquals("sprite-put-square", out, want));
}

// The centre is truncated toward zero: x = -10.7 gives -10, so a 30 x 2 sprite
// starts at column -25 and its source column 29 lands on output column 4.
TEST(BoxSprite, CentreTruncatesTowardZero)
{
    ZEB_Surface source(30, 2);
    // Red holds the source column plus one, so the output tells which column landed where: column
    // 25 is 0x1A and column 29 is 0x1E. The blue part keeps each pixel from being black, which put
    // would skip.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 30; ++x) source.pixels[y * 30 + x] = 0x010000u * static_cast<uint32_t>(x + 1) + 0x77u;
    for (const char* mode : {"put", "sub"}) {
        ZEB_Surface out(8, 4);
        Fill(out, 0xFFFFFF);
        ZEB_BoxSprite sprite = SpriteOf(mode);
        // Rounding down would give -11 and a start at column -26. Source column 29 would then land
        // on output column 3 and leave column 4 white, so the checks at columns 4 and 5 tell the
        // two apart.
        TraceSprite(sprite, out, &source, {-10.7f, 1.9f, 1.0f, 1.0f, 1.0f});
        if (std::string(mode) == "put") {
            EXPECT_EQ(out.pixels[0], 0x1A0077u) << "source column 25 at column 0";
            EXPECT_EQ(out.pixels[4], 0x1E0077u) << "source column 29 at column 4";
            EXPECT_EQ(out.pixels[5], 0xFFFFFFu);
            EXPECT_EQ(out.pixels[1 * 8 + 4], 0x1E0077u) << "y = 1.9 truncates to 1: rows 0 and 1";
            EXPECT_EQ(out.pixels[2 * 8 + 4], 0xFFFFFFu);
        } else {
            // The zoomed rectangle from trunc(-10 - 15) to trunc(-10 + 15): columns up to 4.
            EXPECT_NE(out.pixels[4], 0xFFFFFFu);
            EXPECT_EQ(out.pixels[5], 0xFFFFFFu);
        }
    }
}

TEST(BoxSprite, ReadsItsParametersInEachModesOrder)
{
    // The order matters to parameters whose value changes from one read to the next. The gate
    // comes first, then the intensity; put and add read the intensity twice before the zoom, and a
    // third time at the end only when it scales the pixels. Vague reads x and y although its
    // picture does not depend on them.
    struct Case { const char* mode; float zoom, intensity; std::vector<int> reads; };
    const Case cases[] = {
        {"put", 1.0f, 1.0f, {4, 3, 3, 2, 0, 1}},
        {"put", 2.0f, 1.0f, {4, 3, 3, 2, 0, 1}},
        {"put", 1.0f, 0.5f, {4, 3, 3, 2, 0, 1, 3}},
        {"add", 2.0f, 0.5f, {4, 3, 3, 2, 0, 1, 3}},
        {"sub", 1.0f, 1.0f, {4, 3, 0, 1, 2, 3}},
        {"vague", 1.0f, 0.5f, {4, 3, 0, 1, 2, 3}},
        {"inc", 2.0f, 0.5f, {4, 3, 2, 0, 1, 3}},
    };
    // Large enough for vague to draw, so its full sequence of reads is seen.
    ZEB_Surface source(512, 256);
    PaintSequence(source, 7, 0x0B0705u);
    for (const Case& c : cases) {
        std::vector<int> reads;
        const float values[5] = {100.0f, 50.0f, c.zoom, c.intensity, 1.0f};
        std::vector<RecordingFunction> recorders;
        for (int k = 0; k < 5; ++k) recorders.emplace_back(k, values[k], &reads);
        ZEB_Fonction* functions[10] = {};
        // Addresses are taken only once all recorders are in the vector. Growing it can move them,
        // and pointers taken in the loop above could be left dangling.
        for (int k = 0; k < 5; ++k) functions[k] = &recorders[k];
        ZEB_Surface out(512, 256);
        Fill(out, 0);
        ZEB_Surface* inputs[10] = {&source};
        ZEB_BoxSprite sprite = SpriteOf(c.mode);
        sprite.Trace(&out, functions, inputs);
        EXPECT_EQ(reads, c.reads) << c.mode << " zoom " << c.zoom << " intensity " << c.intensity;
    }
}

TEST(BoxSprite, DrawsNothingWithAGateClosedOrNoSource)
{
    struct Case { const char* mode; Params p; };
    // The gate and the intensity must both be greater than zero. NaN fails that comparison like
    // zero and negative values do, so it closes the box too.
    const Case cases[] = {
        {"put", {4, 4, 1, 1, 0}},    {"put", {4, 4, 1, 1, -1}},   {"add", {4, 4, 1, 1, NaN}},
        {"put", {4, 4, 1, 0, 1}},    {"sub", {4, 4, 1, -0.5f, 1}}, {"inc", {4, 4, 1, NaN, 1}},
        {"vague", {4, 4, 1, -1, 1}}, {"add", {4, 4, 2, -2, 1}},    {"put", {4, 4, 1, -Inf, 1}},
        {nullptr, {4, 4, 1, 1, 1}},  // never configured
        {"PUT", {4, 4, 1, 1, 1}},    // rejected word: still unconfigured
    };
    ZEB_Surface source(4, 4);
    Fill(source, 0x123456);
    for (const Case& c : cases) {
        ZEB_Surface out(8, 8);
        PaintSequence(out, 0x405060, 0x0B0705u);
        const std::vector<uint32_t> before = PixelsOf(out);
        // A null mode stands for a sprite whose ReadParameters was never called.
        ZEB_BoxSprite sprite = c.mode ? SpriteOf(c.mode) : ZEB_BoxSprite();
        TraceSprite(sprite, out, &source, c.p);
        EXPECT_TRUE(SurfaceEquals("sprite-closed", out, before)) << (c.mode ? c.mode : "(none)");
    }

    // No functions, no inputs, an input never set up.
    for (const char* mode : {"put", "add", "sub", "inc", "vague"}) {
        ZEB_Surface out(512, 256), empty;
        PaintSequence(out, 0x405060, 0x0B0705u);
        const std::vector<uint32_t> before = PixelsOf(out);
        ZEB_BoxSprite sprite = SpriteOf(mode);
        WiredFunctions on({256, 128, 1, 1, 1});
        ZEB_Surface* none[10] = {};
        ZEB_Surface* unset[10] = {&empty};
        ZEB_Surface* given[10] = {&source};
        // Missing pieces one at a time: a null source, no input array, a source without pixels,
        // and no functions. They share one output, which must still be unchanged after all four.
        sprite.Trace(&out, on.get(), none);
        sprite.Trace(&out, on.get(), nullptr);
        sprite.Trace(&out, on.get(), unset);
        sprite.Trace(&out, nullptr, given);
        EXPECT_TRUE(SurfaceEquals("sprite-nothing", out, before)) << mode;
        // With no output, or one without pixels, there is nothing to compare; the calls only have
        // to return.
        sprite.Trace(nullptr, on.get(), given);
        sprite.Trace(&empty, on.get(), given);
    }
}

// Sprites far off every edge, at huge, negative and non-numeric zooms and huge
// intensities, stay inside both surfaces (run under valgrind); those wholly off the
// output leave it untouched.
TEST(BoxSprite, SpritesOffTheScreenStayInsideTheSurfaces)
{
    // The first four centres lie just past an edge. The largest sprite here is 64 * 1.25 = 80
    // pixels wide, 40 to each side, so at x = -40 it ends right before column 0 and at x = 552 it
    // begins at column 512. The others are far beyond any screen or not numbers.
    const float far[][2] = {{-40.0f, 128.0f}, {552.0f, 128.0f}, {256.0f, -40.0f}, {256.0f, 296.0f},
                            {-1e9f, -1e9f},   {1e9f, 1e9f},     {-3e38f, 3e38f},  {NaN, -Inf}};
    const float zooms[] = {1.0f, 0.5f, 1.25f};
    ZEB_Surface source(64, 64);
    PaintSequence(source, 0x010203, 0x0B0705u);
    for (const char* mode : {"put", "add", "sub", "inc"}) {
        ZEB_BoxSprite sprite = SpriteOf(mode);
        for (const auto& at : far) {
            for (float zoom : zooms) {
                for (float intensity : {1.0f, 0.5f}) {
                    ZEB_Surface out(512, 256);
                    PaintSequence(out, 0x445566, 0x0B0705u);
                    const std::vector<uint32_t> before = PixelsOf(out);
                    TraceSprite(sprite, out, &source, {at[0], at[1], zoom, intensity, 1.0f});
                    EXPECT_TRUE(SurfaceEquals("sprite-off", out, before))
                        << mode << " at " << at[0] << ", " << at[1] << " zoom " << zoom;
                }
            }
        }
    }

    const float extremeZooms[] = {1e6f, 3e38f, Inf, -1.0f, -1e9f, NaN, 1e-30f, 0.0f};
    // All are above zero, so the box is not closed and the blits really run. The last two give an
    // alpha far beyond the range of an int.
    const float intensities[] = {1.0f, 0.75f, 1e10f, Inf};
    const float centres[][2] = {{256, 128}, {0, 0}, {511, 255}, {-300, 600}, {2e9f, -2e9f}};
    // A single pixel is the smallest source that can be drawn, and half its size is zero in whole
    // numbers.
    ZEB_Surface tiny(1, 1);
    tiny.pixels[0] = 0xFFFFFF;
    for (const char* mode : {"put", "add", "sub", "inc", "vague"}) {
        ZEB_BoxSprite sprite = SpriteOf(mode);
        for (ZEB_Surface* src : {&source, &tiny}) {
            for (float zoom : extremeZooms)
                for (float intensity : intensities)
                    for (const auto& at : centres) {
                        ZEB_Surface out(512, 256);
                        PaintSequence(out, 0x445566, 0x0B0705u);
                        // No picture is expected here, since some of these sprites do cover the
                        // screen. The test is that each call ends and touches no memory outside
                        // the two surfaces.
                        TraceSprite(sprite, out, src, {at[0], at[1], zoom, intensity, 1.0f});
                    }
        }
    }
}
