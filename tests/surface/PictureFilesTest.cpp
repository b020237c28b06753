// Picture files: BMP and JPEG fixtures are written by the tests themselves (BMPs
// byte by byte, JPEGs encoded with libjpeg), then read back through the loaders.
#include "surface/ZEB_Surface.h"

#include "support/ExpectFatal.h"
#include "support/JpegFixture.h"
#include "support/PixelCompare.h"
#include "support/SurfacePixels.h"
#include "support/TestFiles.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The process id keeps two test programs running at once from writing over each other's files. The
// fatal error test cuts the path at its last '-', so a name used there must hold no '-' of its
// own.
std::string TempPath(const std::string& name)
{
    return testing::TempDir() + "zeb-picture-" + std::to_string(getpid()) + "-" + name;
}

void Put16(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    b[at] = v & 255;
    b[at + 1] = (v >> 8) & 255;
}
// Writes in place, so b must already reach at + 4 bytes. Negative values arrive as two's
// complement: a height of -2 is stored as FE FF FF FF.
void Put32(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 255;
}

// A BMP with the given header fields; rows are given in file order as 0xRRGGBB
// values and stored blue, green, red.
struct BmpFields {
    // The defaults make a file the loader accepts, so a test changes just the field it is about. A
    // negative height means the top row is stored first; 54 is the 14-byte file header plus the
    // 40-byte info header.
    int32_t width = 4;
    int32_t height = 2;
    uint32_t bits = 24;
    uint32_t compression = 0;
    uint32_t offset = 54;
};

// Nothing checks filePixels against width and height, which lets a test write a header that its
// data does not match. No row padding is added.
std::vector<unsigned char> MakeBmp(const BmpFields& f, const std::vector<uint32_t>& filePixels)
{
    std::vector<unsigned char> b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, f.offset);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<uint32_t>(f.width));
    Put32(b, 22, static_cast<uint32_t>(f.height));
    Put16(b, 26, 1);
    Put16(b, 28, f.bits);
    Put32(b, 30, f.compression);
    // Fills the gap between the headers and the pixels with zeros, so it has to come before the
    // pixels are appended. An offset below 54 would cut the headers short.
    b.resize(f.offset, 0);
    for (uint32_t p : filePixels) {
        b.push_back(p & 255);
        b.push_back((p >> 8) & 255);
        b.push_back((p >> 16) & 255);
    }
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    return b;
}

const uint32_t kBlue = Rgb(0, 0, 255), kRed = Rgb(255, 0, 0), kGreen = Rgb(0, 255, 0);
// Stored rows: blue, blue, red, red, then green x 4.
const std::vector<uint32_t> kStoredRows = {kBlue, kBlue, kRed, kRed, kGreen, kGreen, kGreen, kGreen};

// count is in pixels, not bytes: the length of pixel sets the components, one for grey, three for
// RGB, four for CMYK.
std::vector<unsigned char> Uniform(int count, std::vector<unsigned char> pixel)
{
    std::vector<unsigned char> out;
    for (int i = 0; i < count; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}

} // namespace

TEST(PictureBmp, BottomUpAndTopDownRowOrder)
{
    const std::string up = TempPath("up.bmp"), down = TempPath("down.bmp");
    // Both files get the same pixel bytes and the sign of the height decides: with 2 the first
    // stored row is the bottom one, so green comes out on top.
    EXPECT_TRUE(WriteBytes(up, MakeBmp({}, kStoredRows))) << up;
    BmpFields topDown;
    topDown.height = -2;
    EXPECT_TRUE(WriteBytes(down, MakeBmp(topDown, kStoredRows))) << down;

    ZEB_Surface s;
    ASSERT_EQ(s.LoadBmp(up.c_str()), 0);
    EXPECT_EQ(s.width, 4);
    EXPECT_EQ(s.height, 2);
    EXPECT_TRUE(SurfaceEquals("bmpUp", s, {kGreen, kGreen, kGreen, kGreen, kBlue, kBlue, kRed, kRed}));
    ASSERT_EQ(s.LoadPicture(down.c_str()), 0);
    EXPECT_TRUE(SurfaceEquals("bmpDown", s, kStoredRows));

    // A pixel data offset beyond the headers is honoured, and channels land in place.
    BmpFields shifted;
    // Sixteen zero bytes now lie between headers and pixels. A reader that started at 54 would
    // take twelve of them for this one row and show four black pixels.
    shifted.offset = 70;
    shifted.height = -1;
    const std::string off = TempPath("offset.bmp");
    EXPECT_TRUE(WriteBytes(off, MakeBmp(shifted, {Rgb(1, 2, 3), Rgb(200, 128, 255), 0, Rgb(9, 8, 7)}))) << off;
    ASSERT_EQ(s.LoadBmp(off.c_str()), 0);
    EXPECT_TRUE(SurfaceEquals("bmpOffset", s, {Rgb(1, 2, 3), Rgb(200, 128, 255), 0, Rgb(9, 8, 7)}));
    std::remove(up.c_str());
    std::remove(down.c_str());
    std::remove(off.c_str());
}

TEST(PictureBmp, RejectedFilesReturnTheirCodeAndLeaveTheSurfaceAsItWas)
{
    auto truncated = MakeBmp({}, kStoredRows);
    // 78 bytes less 5 leaves 19 of the 24 pixel bytes the header calls for.
    truncated.resize(truncated.size() - 5);
    auto headerOnly = MakeBmp({}, {});
    headerOnly.resize(30);
    BmpFields six, eight, rle, negative, huge, farOffset, minHeight;
    six.width = 6;
    eight.bits = 8;
    rle.compression = 1;
    negative.width = -4;
    huge.width = 0x40000000; // width x height x 3 overflows 32 bits
    // The product is a multiple of 2^32, so kept in 32 bits it would come out as 0 and the file
    // would look long enough.
    huge.height = 0x40000000;
    farOffset.offset = 54;
    // This value has no positive counterpart in 32 bits, so negating it to get a row count would
    // overflow.
    minHeight.height = INT32_MIN;
    auto offsetPastEnd = MakeBmp(farOffset, kStoredRows);
    // Patched afterwards: given 1000, MakeBmp would pad the file up to that offset and the pixels
    // would really be there.
    Put32(offsetPastEnd, 10, 1000);

    struct Case { const char* name; std::vector<unsigned char> bytes; int code; };
    // The code tells the reasons apart: 3 for the 8-bit depth, 4 for the width of 6, 5 for
    // compression, 6 for a bad signature, size or offset. six.bmp carries all its 12 pixels, so it
    // is not refused for being short.
    const Case cases[] = {
        {"nosig.bmp", {'X', 'Y', 0, 0}, 6},
        {"six.bmp", MakeBmp(six, std::vector<uint32_t>(12, kRed)), 4},
        {"eight.bmp", MakeBmp(eight, kStoredRows), 3},
        {"rle.bmp", MakeBmp(rle, kStoredRows), 5},
        {"truncated.bmp", truncated, 6},
        {"header.bmp", headerOnly, 6},
        {"negative.bmp", MakeBmp(negative, kStoredRows), 6},
        {"huge.bmp", MakeBmp(huge, kStoredRows), 6},
        {"offset.bmp", offsetPastEnd, 6},
        {"minheight.bmp", MakeBmp(minHeight, kStoredRows), 6},
    };
    for (const Case& c : cases) {
        const std::string path = TempPath(c.name);
        EXPECT_TRUE(WriteBytes(path, c.bytes)) << path;
        // A loader that resized or wrote to the surface before it had finished checking the file
        // would disturb this size or these two values.
        ZEB_Surface s(2, 1);
        s.pixels[0] = 7;
        s.pixels[1] = 8;
        EXPECT_EQ(s.LoadBmp(path.c_str()), c.code) << c.name;
        EXPECT_EQ(s.width, 2) << c.name;
        EXPECT_EQ(s.height, 1) << c.name;
        EXPECT_TRUE(SurfaceEquals(c.name, s, {7, 8}));
        std::remove(path.c_str());
    }
    ZEB_Surface s;
    EXPECT_EQ(s.LoadBmp(TempPath("missing.bmp").c_str()), 1);
    EXPECT_EQ(s.pixels, nullptr);
}

TEST(PictureJpeg, DecodesColourGreyAndProgressive)
{
    // Stored as RGB at quality 100, a flat colour survives the round trip exactly.
    JpegOptions rgb;
    rgb.stored = JCS_RGB;
    JpegOptions progressive = rgb;
    progressive.progressive = true;
    JpegOptions grey;
    // One sample a pixel, which the loader must copy to three channels: 77 becomes Rgb(77, 77,
    // 77).
    grey.input = JCS_GRAYSCALE;
    grey.components = 1;
    grey.stored = JCS_GRAYSCALE;

    struct Case { const char* name; JpegOptions o; std::vector<unsigned char> pixel; uint32_t want; };
    const Case cases[] = {
        {"colour.jpg", rgb, {200, 128, 255}, Rgb(200, 128, 255)},
        {"progressive.jpg", progressive, {17, 99, 3}, Rgb(17, 99, 3)},
        {"grey.jpg", grey, {77}, Rgb(77, 77, 77)},
    };
    for (const Case& c : cases) {
        const std::string path = TempPath(c.name);
        WriteJpeg(path, 24, 16, c.o, Uniform(24 * 16, c.pixel));
        ZEB_Surface s;
        ASSERT_EQ(s.LoadJpeg(path.c_str()), 0) << c.name;
        EXPECT_EQ(s.width, 24);
        EXPECT_EQ(s.height, 16);
        EXPECT_TRUE(SurfaceEquals(c.name, s, std::vector<uint32_t>(24 * 16, c.want)));
        std::remove(path.c_str());
    }
}

TEST(PictureJpeg, GreyGradientGivesEqualChannelsInRowOrder)
{
    JpegOptions grey;
    grey.input = JCS_GRAYSCALE;
    grey.components = 1;
    grey.stored = JCS_GRAYSCALE;
    std::vector<unsigned char> samples;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 8; ++x) samples.push_back(static_cast<unsigned char>(y * 8));
    const std::string path = TempPath("gradient.jpeg");
    WriteJpeg(path, 8, 32, grey, samples);
    ZEB_Surface s;
    ASSERT_EQ(s.LoadPicture(path.c_str()), 0);
    for (int i = 0; i < 8 * 32; ++i) {
        const uint32_t p = s.pixels[i];
        // The left side has no mask, so a set top byte fails here too.
        ASSERT_EQ(p >> 16, p & 255) << i;
        ASSERT_EQ((p >> 8) & 255, p & 255) << i;
    }
    // Dark at the top, bright at the bottom.
    EXPECT_LT(s.pixels[0] & 255, 20u);
    // First pixel of the last row, written as 31 x 8 = 248. The bounds are loose because JPEG does
    // not keep a gradient exactly.
    EXPECT_GT(s.pixels[31 * 8] & 255, 230u);
    std::remove(path.c_str());
}

TEST(PictureJpeg, FourComponentPictureFailsAndLeavesNoPixels)
{
    JpegOptions cmyk;
    cmyk.input = JCS_CMYK;
    cmyk.components = 4;
    cmyk.stored = JCS_CMYK;
    const std::string path = TempPath("cmyk.jpg");
    WriteJpeg(path, 16, 8, cmyk, Uniform(16 * 8, {10, 20, 30, 40}));
    // Starts with pixels so the test can see them go: a failed JPEG load empties the surface,
    // where a refused BMP leaves it alone.
    ZEB_Surface s(3, 3);
    EXPECT_EQ(s.LoadJpeg(path.c_str()), 1);
    EXPECT_EQ(s.pixels, nullptr);
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.height, 0);
    // Starting from -1 shows that the decoder itself sets both sizes to 0 when it fails.
    int w = -1, h = -1;
    EXPECT_EQ(DecodeJpegFile(path.c_str(), &w, &h), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    std::remove(path.c_str());
}

TEST(PictureJpeg, NotAJpegPrintsFatalErrorAndFails)
{
    const std::string path = TempPath("really-bmp.jpg");
    EXPECT_TRUE(WriteBytes(path, MakeBmp({}, kStoredRows))) << path;
    ZEB_Surface s(2, 2);
    testing::internal::CaptureStdout();
    // The result is kept and checked after the capture has ended, so that a failure message cannot
    // land in the captured text.
    const int result = s.LoadJpeg(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "JPEG Fatal Error\n");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(s.pixels, nullptr);
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.LoadJpeg(TempPath("missing.jpg").c_str()), 1);
    std::remove(path.c_str());
}

TEST(PictureFilesDeathTest, LoadPictureEndsTheProgramWithTheFileName)
{
    JpegOptions rgb;
    const std::string jpegAsBmp = TempPath("jpeg.bmp"), bmpAsJpg = TempPath("bmp.jpg"),
                      sixWide = TempPath("six.bmp"), upperP = TempPath("upper.BMP");
    WriteJpeg(jpegAsBmp, 8, 8, rgb, Uniform(64, {1, 2, 3}));
    EXPECT_TRUE(WriteBytes(bmpAsJpg, MakeBmp({}, kStoredRows))) << bmpAsJpg;
    BmpFields six;
    six.width = 6;
    EXPECT_TRUE(WriteBytes(sixWide, MakeBmp(six, std::vector<uint32_t>(12, kRed)))) << sixWide;
    EXPECT_TRUE(WriteBytes(upperP, MakeBmp({}, kStoredRows))) << upperP; // upper-case P: handed to libjpeg
    JpegOptions cmyk;
    cmyk.input = JCS_CMYK;
    cmyk.components = 4;
    cmyk.stored = JCS_CMYK;
    const std::string fourComponents = TempPath("cmyk.jpg");
    WriteJpeg(fourComponents, 8, 8, cmyk, Uniform(64, {10, 20, 30, 40}));

    // prefix is what libjpeg's error handling prints ahead of the program's own message; it is
    // empty where the load fails without such an error.
    struct Case { std::string path; std::string prefix; };
    const Case cases[] = {
        {jpegAsBmp, ""},
        {bmpAsJpg, "JPEG Fatal Error\n"},
        {sixWide, ""},
        {upperP, "JPEG Fatal Error\n"},
        {TempPath("absent.bmp"), ""},
        {fourComponents, ""}, // decodes without a libjpeg error, then is refused
    };
    for (const Case& c : cases) {
        // Matches the whole output, but of the path just the part after the last '-', such as
        // six.bmp. The folder and process id fall under \".*\", so their characters cannot upset
        // the pattern.
        const std::string pattern = "^" + c.prefix + "Error:Impossible de charger le fichier .*" +
                                    c.path.substr(c.path.rfind('-') + 1) + "\n$";
        EXPECT_FATAL(
            {
                ZEB_Surface s;
                s.LoadPicture(c.path.c_str());
            },
            pattern)
            << c.path;
    }
    for (const Case& c : cases) std::remove(c.path.c_str());
}

TEST(PictureFiles, QuotedDeclarationLoadsThePicture)
{
    const std::string path = TempPath("declared.bmp");
    EXPECT_TRUE(WriteBytes(path, MakeBmp({}, kStoredRows))) << path;
    // The leading spaces and the quotes are part of the test: the path has to be picked out from
    // between them.
    std::string text = "  \"" + path + "\"";
    ZEB_Surface s;
    s.InitFromText(text.data());
    EXPECT_EQ(s.width, 4);
    EXPECT_EQ(s.height, 2);
    EXPECT_TRUE(SurfaceEquals("declared", s, {kGreen, kGreen, kGreen, kGreen, kBlue, kBlue, kRed, kRed}));
    std::remove(path.c_str());
}

TEST(PictureFiles, LittleEndianReaders)
{
    // The last two bytes have their high bit set, so a reader that went through signed chars would
    // spread the sign into the upper bits.
    const unsigned char bytes[] = {0x42, 0x4D, 0xFF, 0x80};
    EXPECT_EQ(ReadU16LE(bytes), 0x4D42u);
    EXPECT_EQ(ReadU16LE(bytes + 2), 0x80FFu);
    EXPECT_EQ(ReadU32LE(bytes), 0x80FF4D42u);
}
