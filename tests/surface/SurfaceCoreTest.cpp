// Surface core: set-up from declaration texts and the whole-surface operations.
#include "surface/ZEB_Surface.h"

#include "support/ExpectFatal.h"
#include "support/PixelCompare.h"
#include "support/SurfacePixels.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The values over the pixels in turn, starting again after the last.
void FillRepeating(ZEB_Surface& s, const std::vector<uint32_t>& values)
{
    // The index wraps with a modulo, so values must hold at least one entry: an empty vector would
    // divide by zero. Two values over five pixels give v0, v1, v0, v1, v0.
    for (int i = 0; i < s.width * s.height; ++i) s.pixels[i] = values[i % values.size()];
}

} // namespace

TEST(SurfaceCore, InitFromTextAcceptsValidSizes)
{
    struct Case { const char* text; int w, h; };
    const Case cases[] = {{"512 256", 512, 256}, {"  640 480", 640, 480}, {"2048 2048", 2048, 2048}, {"1 1", 1, 1}};
    for (const Case& c : cases) {
        // The text is copied into a string because data() then gives InitFromText a writable
        // buffer, which a literal is not.
        std::string text = c.text;
        ZEB_Surface s;
        s.InitFromText(text.data());
        EXPECT_EQ(s.width, c.w) << c.text;
        EXPECT_EQ(s.height, c.h) << c.text;
        // This one asserts rather than expects, since the lines below write and read through the
        // pointer.
        ASSERT_NE(s.pixels, nullptr) << c.text;
        s.Clear();
        // The last pixel is the telling one: for 512 x 256 it is index 131071, so Clear must have
        // covered the whole width times height.
        EXPECT_EQ(s.pixels[c.w * c.h - 1], 0u);
    }
}

TEST(SurfaceCoreDeathTest, InitFromTextRejectsInvalidSizes)
{
    // A tab before a quote is not skipped, so the text is read as numbers and fails.
    // Sides that do not fit an int are refused, not wrapped (4294967808 is 2^32 + 512).
    const char* cases[] = {"2049 10", "10 0", "0 10", "-5 10", "10 2049", "12", "", "abc", "\t\"a.jpg\"",
                           "4294967808 256", "256 4294967808", "-4294967040 256", "99999999999999999999999 1"};
    // 2049 is one past the largest side accepted in the test above, and "12" has no second number.
    // -4294967040 is -2^32 + 256, so cut to 32 bits it would pass as a plausible 256.
    for (const char* c : cases) {
        EXPECT_FATAL(
            {
                std::string text = c;
                ZEB_Surface s;
                s.InitFromText(text.data());
            },
            "^Error:TAILLE DE LA SURFACE NON VALIDE\n$")
            << "text: '" << c << "'";
    }
}

TEST(SurfaceCore, EmptyAndSizedConstruction)
{
    // A surface without pixels must take every call below without touching its null pointer.
    ZEB_Surface empty;
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
    EXPECT_EQ(empty.pixels, nullptr);
    empty.Clear();
    empty.Invert();
    empty.Brighten(10); // nothing to touch, nothing to release

    ZEB_Surface sized(7, 3);
    EXPECT_EQ(sized.width, 7);
    EXPECT_EQ(sized.height, 3);
    EXPECT_NE(sized.pixels, nullptr);

    // One negative side empties the whole surface: the height becomes 0 too, although 10 alone
    // would be valid.
    ZEB_Surface negative(-4, 10);
    EXPECT_EQ(negative.width, 0);
    EXPECT_EQ(negative.height, 0);
    EXPECT_EQ(negative.pixels, nullptr);
}

TEST(SurfaceCore, ChannelOperations)
{
    // op is a plain function pointer, so the lambdas in the table cannot capture anything; each
    // one carries its own amount.
    struct Case { const char* name; void (*op)(ZEB_Surface&); uint32_t in, want; };
    // Scaling is channel x factor >> 8, cut at 255. For 128, 255 x 128 >> 8 = 127 and 1 x 128 >> 8
    // = 0. For 1000, 66 x 1000 = 66000 no longer fits 16 bits and must still give 255, while 65 x
    // 1000 >> 8 = 253 stays just below the limit.
    const Case cases[] = {
        {"brighten", [](ZEB_Surface& s) { s.Brighten(10); }, Rgb(245, 255, 1), Rgb(255, 255, 11)},
        {"brighten0", [](ZEB_Surface& s) { s.Brighten(0); }, Rgb(245, 255, 1), Rgb(245, 255, 1)},
        {"brighten255", [](ZEB_Surface& s) { s.Brighten(255); }, Rgb(0, 1, 128), Rgb(255, 255, 255)},
        {"brighten300", [](ZEB_Surface& s) { s.Brighten(300); }, Rgb(0, 1, 128), Rgb(255, 255, 255)},
        {"brightenNegative", [](ZEB_Surface& s) { s.Brighten(-10); }, Rgb(245, 10, 5), Rgb(235, 0, 0)},
        {"darken", [](ZEB_Surface& s) { s.Darken(10); }, Rgb(245, 10, 5), Rgb(235, 0, 0)},
        {"darken255", [](ZEB_Surface& s) { s.Darken(255); }, Rgb(255, 254, 0), Rgb(0, 0, 0)},
        {"darkenNegative", [](ZEB_Surface& s) { s.Darken(-10); }, Rgb(245, 255, 1), Rgb(255, 255, 11)},
        {"scale128", [](ZEB_Surface& s) { s.ScaleBrightness(128); }, Rgb(255, 128, 1), Rgb(127, 64, 0)},
        {"scale256", [](ZEB_Surface& s) { s.ScaleBrightness(256); }, Rgb(255, 128, 1), Rgb(255, 128, 1)},
        {"scale0", [](ZEB_Surface& s) { s.ScaleBrightness(0); }, Rgb(255, 128, 1), 0},
        {"scale512", [](ZEB_Surface& s) { s.ScaleBrightness(512); }, Rgb(200, 100, 1), Rgb(255, 200, 2)},
        {"scale255", [](ZEB_Surface& s) { s.ScaleBrightness(255); }, Rgb(255, 1, 128), Rgb(254, 0, 127)},
        {"scale1000", [](ZEB_Surface& s) { s.ScaleBrightness(1000); }, Rgb(66, 65, 0), Rgb(255, 253, 0)},
        {"invertBlack", [](ZEB_Surface& s) { s.Invert(); }, 0, Rgb(255, 255, 255)},
        {"invert", [](ZEB_Surface& s) { s.Invert(); }, Rgb(18, 52, 86), Rgb(237, 203, 169)},
    };
    for (const Case& c : cases) {
        // 5 x 3 = 15 pixels: not a multiple of eight, so the tail loop runs too.
        ZEB_Surface s(5, 3);
        Fill(s, c.in);
        c.op(s);
        EXPECT_TRUE(SurfaceEquals(c.name, s, std::vector<uint32_t>(15, c.want)));
    }
}

TEST(SurfaceCore, ChannelOperationsKeepChannelsApart)
{
    // A mixed picture: each channel saturates or clamps on its own.
    ZEB_Surface s(3, 1);
    FillRepeating(s, {Rgb(250, 3, 128), Rgb(0, 255, 7), Rgb(9, 9, 246)});
    s.Brighten(8);
    EXPECT_TRUE(SurfaceEquals("brightenMixed", s, {Rgb(255, 11, 136), Rgb(8, 255, 15), Rgb(17, 17, 254)}));
    s.Darken(12);
    // Darken starts from the saturated result, not from the first picture: 250 went to 255 and now
    // gives 243, and 3 went to 11 and now stops at 0.
    EXPECT_TRUE(SurfaceEquals("darkenMixed", s, {Rgb(243, 0, 124), Rgb(0, 243, 3), Rgb(5, 5, 242)}));
}

TEST(SurfaceCore, ClearAndCopy)
{
    ZEB_Surface src(4, 3), dst(4, 3);
    // Every pixel differs from the others, so a shifted or partial copy shows up.
    for (int i = 0; i < 12; ++i) src.pixels[i] = Rgb(i, 2 * i, 3 * i);
    Fill(dst, 0x123456);
    dst.CopyFrom(&src);
    EXPECT_TRUE(PixelsEqual("copy", dst.pixels, src.pixels, 4, 3));
    dst.Clear();
    EXPECT_TRUE(SurfaceEquals("clear", dst, std::vector<uint32_t>(12, 0)));

    // A larger source gives this surface's pixel count from its start.
    ZEB_Surface big(8, 8);
    for (int i = 0; i < 64; ++i) big.pixels[i] = static_cast<uint32_t>(i + 1);
    // The copy is linear and takes no account of the two widths: the second row of dst starts with
    // 5, the fifth pixel of big, not with 9, where big's own second row starts.
    dst.CopyFrom(&big);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(dst.pixels[i], static_cast<uint32_t>(i + 1));
}

TEST(SurfaceCore, CopyFromNeverReadsPastASmallerSource)
{
    ZEB_Surface dst(4, 4);
    Fill(dst, 0xABCDEF);
    const std::vector<uint32_t> untouched(16, 0xABCDEF);

    // With 12 pixels against 16, nothing at all is copied, not even the 12 that are there.
    ZEB_Surface small(4, 3), empty;
    Fill(small, 0x111111);
    dst.CopyFrom(&small);
    EXPECT_TRUE(SurfaceEquals("smaller", dst, untouched));
    dst.CopyFrom(&empty);
    EXPECT_TRUE(SurfaceEquals("empty", dst, untouched));
    dst.CopyFrom(nullptr);
    EXPECT_TRUE(SurfaceEquals("null", dst, untouched));
    // Copying a surface onto itself must also leave it as it is.
    dst.CopyFrom(&dst);
    EXPECT_TRUE(SurfaceEquals("self", dst, untouched));
}
