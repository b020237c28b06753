// Tests of the voxel boxes: the fog's camera, sampling grid and fill-in, the
// tunnel's remap, polar rendering and gates, the twist's samples, spans and
// normals, and the files they read (palettes, height pictures of every size).
#include "boxes/ZEB_VoxelBoxes.h"

#include "base/ZEB_Math.h"
#include "boxes/ZEB_SharedBoxState.h"
#include "engine/EngineFixture.h"
#include "support/FixedFunction.h"
#include "support/PixelCompare.h"
#include "support/SurfacePixels.h"
#include "support/TestFiles.h"
#include "support/VectorLevels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// Surfaces are filled with this before a call, so a pixel that still holds it afterwards was not
// written. Its three channels differ, which also tells it apart from any grey a test draws.
constexpr uint32_t Marker = 0x123456;

std::string TestFile(const std::string& name)
{
    // The process id keeps test processes running side by side from sharing files. Within one
    // process the names must still be distinct, or be reused only once the earlier file is done
    // with, as "sized-heights.bmp" is.
    return testing::TempDir() + "zeb-voxel-" + std::to_string(getpid()) + "-" + name;
}

// A palette of 256 colours colour(i), as 768 bytes red, green, blue.
template <typename Colour>
std::string WritePalette(const std::string& name, Colour colour, size_t keep = 768)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 256; ++i) {
        // Only the low 24 bits reach the file, so colour(i) may run past them: 255 x 0x030507 =
        // 0x030201F9 is written as the bytes 02, 01, F9.
        const uint32_t c = colour(i);
        bytes.push_back(static_cast<uint8_t>(c >> 16));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
        bytes.push_back(static_cast<uint8_t>(c));
    }
    // Cutting the tail after building the full table gives a truncated palette. A keep of 767
    // leaves 255 whole colours and two bytes of the last one.
    bytes.resize(keep);
    const std::string path = TestFile(name);
    EXPECT_TRUE(WriteBytes(path, bytes)) << path;
    return path;
}

// A top-down 24-bit BMP whose pixel i (in pixel order) is pixel(i). Width a multiple of 4.
template <typename Pixel>
std::string WriteBmp(const std::string& name, int width, int height, Pixel pixel)
{
    const std::string path = TestFile(name);
    EXPECT_TRUE(WriteBytes(path, TopDownBmp(width, height, pixel))) << path;
    return path;
}

std::string UniformHeights(const std::string& name, int side, uint8_t height)
{
    // The height goes into the lowest byte of the pixel, the one the height loaders are expected
    // to take. The side must be a multiple of 4, as WriteBmp asks.
    return WriteBmp(name, side, side, [height](int) { return static_cast<uint32_t>(height); });
}

// The box's picture at every instruction-set level against the scalar level's, at
// each time, over the same picture before; inputs as Trace takes them.
void ExpectEveryLevelShowsTheScalarPicture(ZEB_FX_Generator& box, ZEB_Surface** inputs, std::vector<float> times)
{
    const VectorLevelRestorer restorer;
    for (float time : times) {
        // The two values after the time open the gates of all three boxes: the fog reads the
        // first, the twist the second and the tunnel both.
        WiredFunctions f{time, 1.0f, 1.0f};
        ZEB_Surface want(512, 256), out(512, 256);
        ASSERT_TRUE(SetVectorLevel(ZEB_VectorLevel::Scalar));
        // Both pictures start from the same fill, so a level that leaves out a pixel the scalar
        // code writes, or writes one it leaves alone, shows up as a difference. The scalar picture
        // is traced anew for each time and serves all the levels at that time.
        Fill(want, Marker);
        box.Trace(&want, f.get(), inputs);
        for (ZEB_VectorLevel level : SupportedVectorLevels()) {
            ASSERT_TRUE(SetVectorLevel(level));
            Fill(out, Marker);
            box.Trace(&out, f.get(), inputs);
            EXPECT_TRUE(SurfaceEquals("voxel-level", out, PixelsOf(want))) << time << " " << VectorLevelName(level);
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Fog

TEST(VoxelFog, CameraAtTimeZeroLooksAlongZFromTheGridCentreLine)
{
    // The centre's height is 200 x 64/115 = 111.304 voxels, with 64/115 the same scale the ray
    // test below uses. In 16.16 that is 7294441.7, truncated to 7294441. The eye's z is half the
    // scale: 0.27826 x 65536 = 18236, taken negative.
    const ZEB_BoxVoxelEffect::Camera cam = ZEB_BoxVoxelEffect::MakeCamera(0.0f, 64);
    const double want[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 111.30434782608695, 0}};
    const double* got[4] = {cam.u, cam.v, cam.n, cam.centre};
    for (int a = 0; a < 4; ++a)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[a][k], want[a][k], 1e-12) << "axis " << a << " coordinate " << k;
    // The eye sits 0.278 voxels behind the screen plane, in 16.16.
    EXPECT_EQ(cam.eye[0], 0);
    EXPECT_EQ(cam.eye[1], 7294441);
    EXPECT_EQ(cam.eye[2], -18236);
    EXPECT_EQ(cam.step, 4096.0f); // each ray spans 64 x 4096 = 4 voxels
}

TEST(VoxelFog, StepLengthSwingsBetweenOneAndThreeThirtySecondsOfAVoxel)
{
    // L = (32 sin(0.6 p) + 64) x 64: its extremes at 0.6 p = +-pi/2.
    EXPECT_NEAR(ZEB_BoxVoxelEffect::MakeCamera(2.6179938f, 64).step, 6144.0f, 0.01f);
    // In 16.16 a voxel is 65536, so 6144 is 3/32 of it and 2048 is 1/32. Over 64 samples a ray
    // therefore spans between 2 and 6 voxels.
    EXPECT_NEAR(ZEB_BoxVoxelEffect::MakeCamera(-2.6179938f, 64).step, 2048.0f, 0.01f);
}

TEST(VoxelFog, GridIsFilledFromTheSharedSequenceInOrder)
{
    // Entry i is the grey whose three channels all equal i, so a voxel's colour tells which
    // palette index was drawn for it.
    const std::string palette = WritePalette("order.pal", [](int i) { return static_cast<uint32_t>(i * 0x010101); });
    // The box draws from a sequence shared through LooseBoxState, so the reset has to come before
    // ReadParameters. Without it the voxels would depend on which tests ran earlier in the
    // process.
    LooseBoxState().random.Reset();
    ZEB_BoxVoxelEffect box;
    // Only the first word of the parameters is taken as the palette's path. For the same reason a
    // path with a space in it would be cut short.
    ASSERT_EQ(box.ReadParameters((palette + " trailing words").c_str()), 0);
    // The expected sequence is the standard generator seeded with 1, of which each voxel takes the
    // low 8 bits. The first draw is 48271, and 48271 & 255 = 143, so voxel 0 must be 0x8F8F8F.
    std::minstd_rand draws(1);
    ASSERT_EQ(box.Grid().size(), 262144u);
    for (size_t k = 0; k < box.Grid().size(); ++k) {
        const uint32_t i = draws() & 255;
        ASSERT_EQ(box.Grid()[k], i * 0x010101) << "voxel " << k;
    }
    EXPECT_EQ(LooseBoxState().random.Draw(), static_cast<int>(draws())); // exactly 64^3 draws taken
    std::remove(palette.c_str());
}

TEST(VoxelFog, UniformPaletteGivesOneColourInsideTheBlackBorder)
{
    // With all voxels alike, the camera and the rays cannot affect the result: 64 equal samples
    // average to the same value, and so does filling in between equal samples. What is left to see
    // is the shape of the border.
    const std::string palette = WritePalette("uniform.pal", [](int) { return 0x40A0C8u; });
    ZEB_BoxVoxelEffect box;
    box.ReadParameters(palette.c_str());
    ZEB_Surface out(512, 256);
    for (float time : {0.0f, 1.7f, -3.25f, 40.0f}) {
        Fill(out, Marker);
        WiredFunctions f{time, 1.0f};
        box.Trace(&out, f.get(), nullptr);
        // The last sample row is 252, with no row below it to average toward, so rows 253 to 255
        // are black. Columns 508 to 511 are black as well, although the sample at 508 is used to
        // fill 505 to 507.
        std::vector<uint32_t> want(512 * 256, 0);
        for (int y = 0; y < 253; ++y)
            for (int x = 0; x < 508; ++x) want[y * 512 + x] = 0x40A0C8;
        EXPECT_TRUE(SurfaceEquals("fog-uniform", out, want)) << "time " << time;
    }
    std::remove(palette.c_str());
}

TEST(VoxelFog, FillInAveragesEachChannelBetweenSamples)
{
    // The picture as it stands before the fill-in: a sample on every fourth column of every fourth
    // row, and the Marker everywhere else. The samples start black, and a few are then given
    // values whose quarters are easy to check.
    std::vector<uint32_t> pixels(512 * 256, Marker);
    for (int r = 0; r < 256; r += 4)
        for (int x = 0; x < 512; x += 4) pixels[r * 512 + x] = 0;
    pixels[0] = 0x0000FC;         // (0, 0)
    pixels[8] = 0x0001FF;         // (8, 0): a whole-word average would carry green into blue
    pixels[508] = 0x0000FC;       // (508, 0): used for 505..507, then blacked out
    pixels[4 * 512] = 0xFC0000;   // (0, 4)
    ZEB_BoxVoxelEffect::FillBetweenSamples(pixels.data());

    struct Case { int x, y; uint32_t want; };
    // Each channel is weighted in quarters by distance and truncated. Between 0xFC = 252 and 0
    // that gives 189, 126 and 63, or 0xBD, 0x7E and 0x3F. At (5, 0) a quarter of 0x0001FF is
    // 0x00003F per channel, whereas a quarter of the whole word, 511 / 4 = 127, would give 0x7F.
    // At (0, 1) three quarters of the blue above meet one quarter of the red below: 0x3F00BD.
    const Case cases[] = {
        {1, 0, 0x0000BD}, {2, 0, 0x00007E}, {3, 0, 0x00003F},     // toward the black sample at 4
        {5, 0, 0x00003F}, {6, 0, 0x00007F}, {7, 0, 0x0000BF},     // toward 0x0001FF, per channel
        {9, 0, 0x0000BF}, {10, 0, 0x00007F}, {11, 0, 0x00003F},   // and back to black
        {505, 0, 0x00003F}, {506, 0, 0x00007E}, {507, 0, 0x0000BD},
        {508, 0, 0}, {509, 0, 0}, {511, 0, 0}, {511, 4, 0},
        {0, 1, 0x3F00BD}, {0, 2, 0x7E007E}, {0, 3, 0xBD003F},     // down column 0
        {1, 4, 0xBD0000}, {2, 4, 0x7E0000}, {3, 4, 0x3F0000},
        {0, 252, 0}, {0, 253, 0}, {300, 254, 0}, {511, 255, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(pixels[c.y * 512 + c.x], c.want) << "(" << c.x << ", " << c.y << ")";
    for (uint32_t p : pixels) ASSERT_NE(p, Marker); // every pixel written
}

TEST(VoxelFog, ClosedGateOrMissingSurfacesDrawNothing)
{
    const std::string palette = WritePalette("gate.pal", [](int i) { return static_cast<uint32_t>(i * 0x030507); });
    ZEB_BoxVoxelEffect box;
    box.ReadParameters(palette.c_str());
    ZEB_Surface out(512, 256);
    // NaN fails every ordered comparison, so the gate has to count as closed unless it is found
    // greater than zero. A test for "zero or less" would let NaN through and draw.
    for (float gate : {0.0f, -1.0f, NaN}) {
        Fill(out, Marker);
        // The third value is positive on purpose: the fog must not take it for its gate.
        WiredFunctions f{2.0f, gate, 5.0f};
        box.Trace(&out, f.get(), nullptr);
        EXPECT_TRUE(SurfaceEquals("fog-gate", out, std::vector<uint32_t>(512 * 256, Marker))) << "gate " << gate;
    }
    WiredFunctions open{2.0f, 1.0f};
    // One column too few, then one row too few. The picture is addressed as 512 x 256 throughout,
    // so either shortfall must stop the drawing before the first write.
    for (auto [w, h] : {std::pair{511, 256}, std::pair{512, 255}}) {
        ZEB_Surface small(w, h);
        Fill(small, Marker);
        box.Trace(&small, open.get(), nullptr);
        EXPECT_TRUE(SurfaceEquals("fog-small", small, std::vector<uint32_t>(w * h, Marker)));
    }
    box.Trace(nullptr, open.get(), nullptr);
    ZEB_BoxVoxelEffect unset; // no palette read: nothing to draw with
    Fill(out, Marker);
    unset.Trace(&out, open.get(), nullptr);
    EXPECT_TRUE(SurfaceEquals("fog-unset", out, std::vector<uint32_t>(512 * 256, Marker)));
    std::remove(palette.c_str());
}

TEST(VoxelFog, PaletteThatCannotBeReadWholeEndsTheProgram)
{
    // One byte short of 768, the closest a file can come to being whole. A reader that checked
    // only that the file opened, or that it held some bytes, would accept it.
    const std::string shortPalette = WritePalette("short.pal", [](int) { return 0xFFFFFFu; }, 767);
    EXPECT_FATAL(ZEB_BoxVoxelEffect().ReadParameters(shortPalette.c_str()), "Error:FICHIER NON TROUVE\n");
    EXPECT_FATAL(ZEB_BoxVoxelEffect().ReadParameters(TestFile("absent.pal").c_str()),
                         "Error:FICHIER NON TROUVE\n");
    EXPECT_FATAL(ZEB_BoxVoxelEffect().ReadParameters(""), "Error:FICHIER NON TROUVE\n");
    std::remove(shortPalette.c_str());
}

TEST(VoxelFog, EachSampleIsTheMeanOfItsRaysVoxels)
{
    // Sample (4i, r): a ray from the screen point 1/1024 of the grid apart along u
    // per sample (summed in single precision), toward the eye, 64 voxels one step
    // apart, each coordinate wrapping modulo 2^32 and the grid modulo 64.
    const std::string palette = WritePalette("rays.pal", [](int i) { return static_cast<uint32_t>(i * 0x0B0705); });
    // The voxels only need to vary here, since the expected colours are read from the box's own
    // grid. The reset makes them the same on each run, so a failure can be repeated.
    LooseBoxState().random.Reset();
    ZEB_BoxVoxelEffect box;
    box.ReadParameters(palette.c_str());
    std::remove(palette.c_str());
    const VectorLevelRestorer restorer;
    for (ZEB_VectorLevel level : SupportedVectorLevels()) {
        ASSERT_TRUE(SetVectorLevel(level));
        for (float time : {0.0f, 17.25f, 1000.5f}) {
            WiredFunctions f{time, 1.0f, 1.0f};
            ZEB_Surface out(512, 256);
            box.Trace(&out, f.get(), nullptr);
            const ZEB_BoxVoxelEffect::Camera cam = ZEB_BoxVoxelEffect::MakeCamera(time, 64);
            // Voxels per unit of screen distance. Across the picture the screen point runs from -1
            // + 1/64 to -1 + 127/64 units along u, and down it from -0.5 to just under 0.5 units
            // along v.
            const double s = 64 / 115.0;
            for (int r = 0; r < 256; r += 4) {
                // Start of the row, one step to the left of column 0, because the loop below adds
                // the step before it uses the point.
                float p[3];
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<float>((cam.centre[k] + s * ((r - 128) / 256.0 * cam.v[k] - cam.u[k])) *
                                              65536.0);
                for (int i = 0; i < 127; ++i) {
                    int32_t q[3], d[3], step[3];
                    for (int k = 0; k < 3; ++k) {
                        // The point must be summed step by step in single precision. Computing
                        // start + i x step afresh would round differently, and a change in the
                        // last bit can move the truncated coordinate and with it the voxel that is
                        // read.
                        p[k] = p[k] + static_cast<float>(s * cam.u[k] * 1024.0);
                        q[k] = TruncToInt(p[k]);
                        d[k] = WrapAdd(q[k], -cam.eye[k]);
                    }
                    // Squared distance from the eye to the screen point, in 32-bit arithmetic. At
                    // time 0 the far corner is about (-35902, -18236, 18236), whose squares add up
                    // to about 1.95 x 10^9, not far below the limit of 2^31.
                    const int32_t n = WrapAdd(WrapAdd(WrapMul(d[0], d[0]), WrapMul(d[1], d[1])), WrapMul(d[2], d[2]));
                    // Dividing by the distance makes the steps equally long on every ray, whatever
                    // its slant. The quotient is rounded to single precision before it is
                    // multiplied, and the expected value has to follow that rounding to match
                    // exactly.
                    const float length = static_cast<float>(cam.step / std::sqrt(static_cast<double>(n)));
                    for (int k = 0; k < 3; ++k) step[k] = TruncToInt(static_cast<double>(length) * d[k]);
                    uint32_t sum[3] = {};
                    for (int sample = 0; sample < 64; ++sample) {
                        int cell[3];
                        // The shift drops the fraction and rounds down, and the mask then wraps
                        // the cell into the grid. A coordinate just below zero shifts to -1, and
                        // -1 & 63 = 63, the cell at the opposite side.
                        for (int k = 0; k < 3; ++k) cell[k] = (WrapAdd(q[k], WrapMul(sample, step[k])) >> 16) & 63;
                        const uint32_t colour = box.Grid()[(cell[2] * 64 + cell[1]) * 64 + cell[0]];
                        for (int k = 0; k < 3; ++k) sum[k] += (colour >> (16 - 8 * k)) & 255;
                    }
                    // The shift by 6 divides by the 64 samples. A channel's sum is at most 64 x
                    // 255 = 16320, which comes back to 255, so no channel spills into its
                    // neighbour.
                    const uint32_t want = (sum[0] >> 6) << 16 | (sum[1] >> 6) << 8 | (sum[2] >> 6);
                    ASSERT_EQ(out.pixels[r * 512 + 4 * i], want)
                        << "(" << 4 * i << ", " << r << ") time " << time << " " << VectorLevelName(level);
                }
            }
        }
    }
}

TEST(VoxelFog, EveryLevelShowsTheScalarPicture)
{
    // A varied palette and times up to where the rays' steps wrap the grid often.
    const std::string palette = WritePalette("levels.pal", [](int i) { return static_cast<uint32_t>(i * 0x030507); });
    ZEB_BoxVoxelEffect box;
    box.ReadParameters(palette.c_str());
    ExpectEveryLevelShowsTheScalarPicture(box, nullptr, {0.0f, 2.3f, 71.9f, 1000.5f});
    std::remove(palette.c_str());
}

// ---------------------------------------------------------------------------
// Tunnel

class VoxelTunnel : public testing::Test {
protected:
    void Load(uint8_t height)
    {
        // The path is stored before the box reads the file, so TearDown still deletes it when the
        // read fails. A failed assertion here ends only Load, not the test that called it.
        heights = UniformHeights("tunnel-heights.bmp", 512, height);
        ASSERT_EQ(box.ReadParameters(heights.c_str()), 0);
    }
    void TearDown() override { std::remove(heights.c_str()); }

    std::string heights;
    ZEB_BoxVoxelTunnel box;
};

TEST_F(VoxelTunnel, RemapTableTurnsScreenPixelsIntoRadiusAndAngle)
{
    Load(0);
    struct Case { int x, y, radius, angle; };
    // The radii are 0.7 of the distance to (255, 128), truncated: 72 rows down gives 50.4, so 50,
    // and 155 columns left gives 108.5, so 108. The 512 angle columns make one full turn that
    // starts straight up and passes left (128), down (256) and right (384). Radius x 512 + angle
    // is then an index into the polar picture.
    const Case cases[] = {
        {255, 128, 0, 256},   // the centre
        {255, 200, 50, 256},  // straight below
        {100, 128, 108, 128}, // left
        {400, 128, 101, 383}, // right: pi/2 x 256 / pi in single precision falls just short of 128
        {255, 0, 89, 511},    // straight above
        {0, 0, 199, 90},
        {511, 255, 200, 346}, // the farthest corner reaches radius row 200
    };
    for (const Case& c : cases)
        EXPECT_EQ(box.Remap()[c.y * 512 + c.x], static_cast<uint32_t>(c.radius * 512 + c.angle))
            << "(" << c.x << ", " << c.y << ")";
}

TEST_F(VoxelTunnel, FlatMapFillsRows45To218ShadedByDepth)
{
    Load(0);
    const std::vector<uint32_t> texture(512 * 512, 0x808080);
    std::vector<uint32_t>& polar = box.Polar();
    box.RenderPolar(polar.data(), texture.data(), 0.0f, 0.0f, 0.0f);
    struct Case { int row; uint32_t want; };
    // On flat ground depth d reaches exactly row d and so paints row d - 1; row r shows depth r +
    // 1. Row 55 is depth 56, lowered by 210 - 8 x 11 = 122: 128 - 122 = 6. Row 150 is depth 151,
    // raised by 2 x 41 = 82: 128 + 82 = 210 = 0xD2. Rows from 219 on show their first content only
    // because this box has not rendered before.
    const Case cases[] = {
        {0, 0}, {22, 0}, {44, 0},                         // cleared, never drawn
        {45, 0}, {55, 0x060606}, {70, 0x7E7E7E},          // depth 46..71: lowered by what is left of 210
        {72, 0x808080}, {100, 0x808080}, {109, 0x808080}, // unchanged
        {110, 0x828282}, {150, 0xD2D2D2}, {218, 0xFFFFFF}, // raised by 2 x (depth - 110)
        {219, 0xFFFFFFFF}, {255, 0xFFFFFFFF},             // never reached: as created
    };
    for (const Case& c : cases)
        for (int column = 0; column < 512; ++column)
            ASSERT_EQ(polar[c.row * 512 + column], c.want) << "row " << c.row << " column " << column;
}

TEST_F(VoxelTunnel, TextureIndexAddsWaveRowAndSpeedUnsigned)
{
    Load(0);
    std::vector<uint32_t> texture(512 * 512);
    // Each texel holds its own index, so the colour found in the polar picture is the texture
    // index the renderer computed.
    for (size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<uint32_t>(i);
    // With k = 0 every depth gets the wave trunc(A); rows 74..109 show the texel unchanged.
    struct Case { float t, a; int column, depth; uint32_t want; };
    // The texture row is 40000 / depth modulo 512: 400 for depth 100, 500 for 80 and 444 for 90.
    // Time adds trunc(200 t) rows. At t = 1 that makes row 600, which wraps to 88. The wave is
    // masked to 8 bits, so trunc(-3.5) = -3 becomes 253.
    const Case cases[] = {
        {0.0f, 0.0f, 0, 100, 400 * 512},
        {0.0f, -1.5f, 0, 100, 400 * 512 + 255}, // a wave of -1 adds 255
        {0.0f, -3.5f, 0, 80, 500 * 512 + 253},
        {0.0f, 1.5f, 7, 100, 400 * 512 + 8},
        {0.0f, 0.0f, 511, 90, 444 * 512 + 511},
        {1.0f, 0.0f, 0, 100, (400 + 200) * 512 - 512 * 512}, // 200 rows further, wrapped
        {-1.0f, 0.0f, 0, 100, (400 - 200) * 512},
    };
    for (const Case& c : cases) {
        box.RenderPolar(box.Polar().data(), texture.data(), c.t, 0.0f, c.a);
        // The map is flat, so depth d is looked up in row d - 1.
        EXPECT_EQ(box.Polar()[(c.depth - 1) * 512 + c.column], c.want)
            << "t " << c.t << " A " << c.a << " column " << c.column << " depth " << c.depth;
    }
}

// The polar picture painted as the landscape is defined: depth by depth from the
// nearest, each column taking the depth's shaded texel from its height up or down
// to the previous depth's height.
std::vector<uint32_t> PaintedNearestFirst(std::vector<uint32_t> polar, const std::vector<uint8_t>& map,
                                          const std::vector<uint32_t>& texture, float t, float k, float a)
{
    // Rows 0 to 49 are cleared whatever they held. Painting can begin as high as row 23, so it
    // covers part of what was cleared here; rows that are neither cleared nor painted keep their
    // old content.
    std::fill(polar.begin(), polar.begin() + 50 * 512, 0u);
    // Unsigned arithmetic carries negative times through. The index is masked to 18 bits later,
    // and 2^18 divides 2^32, so the wrap does no harm: t = -12.25 gives -2450 rows, which is the
    // same as 110 rows modulo 512.
    const uint32_t speed = static_cast<uint32_t>(TruncToInt(t * 200.0f)) * 512u;
    // Each column starts at row 45, the height of the first depth on flat ground. Where the map is
    // 0 there, depth 45 therefore paints nothing.
    std::vector<int> previous(512, 45);
    for (int d = 45; d <= 219; ++d) {
        const uint32_t wave = static_cast<uint32_t>(TruncToInt(ZebCos(static_cast<float>(d) * k) * a) & 255);
        const uint32_t rowStart = wave + static_cast<uint32_t>((40000 / d) % 512 * 512) + speed;
        for (int c = 0; c < 512; ++c) {
            const uint32_t u = (rowStart + static_cast<uint32_t>(c)) & 0x3FFFFu;
            // The ground is raised toward row 0 by almost half the depth at most: height 255 at
            // depth 45 gives 45 - (11475 >> 9) = 45 - 22 = 23, the topmost row that can be
            // painted.
            const int h = std::clamp(d - ((map[u] * d) >> 9), 0, 255);
            uint32_t colour = texture[u];
            if (d < 75 || d > 110) {
                const int lower = d < 75 ? std::max(210 - 8 * (d - 45), 0) : 0;
                const int raise = d > 110 ? 2 * (d - 110) : 0;
                // Only the three colour channels are rebuilt, so shading clears the top byte of
                // the texel. Depths 75 to 110 pass the texel through with its top byte intact. At
                // depths 72 to 74 the lowering has already reached 0, yet the top byte is still
                // cleared.
                uint32_t shaded = 0;
                for (int shift : {16, 8, 0})
                    shaded |= static_cast<uint32_t>(
                                  std::min(std::max(static_cast<int>((colour >> shift) & 255) - lower, 0) + raise, 255))
                              << shift;
                colour = shaded;
            }
            // Rows run from the smaller height up to but not including the larger, whichever way
            // the ground moves: from 60 to 57 paints 57, 58 and 59. Equal heights paint nothing.
            // Where two depths cover the same row, the larger depth is painted later and stays.
            for (int row = std::min(h, previous[c]); row < std::max(h, previous[c]); ++row)
                polar[row * 512 + c] = colour;
            previous[c] = h;
        }
    }
    return polar;
}

TEST_F(VoxelTunnel, PolarPictureIsPaintedNearestDepthLast)
{
    // Rough ground (heights jump across whole runs of rows, up and down), texels
    // with their top byte set, and what the buffer held before beyond the rows drawn.
    std::mt19937 random(31);
    std::vector<uint8_t> map(512 * 512);
    // About a quarter of the points are forced to 255, which makes neighbouring depths jump by
    // long runs of rows in both directions.
    for (uint8_t& h : map) h = static_cast<uint8_t>(random() % 256 < 64 ? 255 : random() % 256);
    heights = WriteBmp("rough-heights.bmp", 512, 512, [&map](int i) { return static_cast<uint32_t>(map[i]); });
    ASSERT_EQ(box.ReadParameters(heights.c_str()), 0);
    std::vector<uint32_t> texture(512 * 512);
    for (uint32_t& texel : texture) texel = static_cast<uint32_t>(random());

    const VectorLevelRestorer restorer;
    struct Case {
        float t, k, a;
    };
    // In the second case trunc(0.5575 x 200) = 111 rows are added to row 400, giving row 511. The
    // wave of -1 becomes 255, so from column 257 on the index reaches 2^18 and must wrap to the
    // start of the map and of the texture.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},
        {0.5575f, 0.0f, -1.5f}, // depth 100 on the map's last row, rippled 255 along: it wraps to the start
        {3.7f, 0.09f, 9.0f},
        {-12.25f, 0.02f, -10.0f},
    };
    for (ZEB_VectorLevel level : SupportedVectorLevels()) {
        ASSERT_TRUE(SetVectorLevel(level));
        for (const Case& c : cases) {
            std::vector<uint32_t>& polar = box.Polar();
            // The multiplier is odd, so every entry gets a different value. Rows that were
            // shifted, or overwritten where they should be kept, cannot pass unnoticed.
            for (size_t i = 0; i < polar.size(); ++i) polar[i] = static_cast<uint32_t>(i * 0x9E3779B1u);
            // The expected picture has to be built before the render, because it starts from what
            // the buffer holds now. The function takes its own copy and leaves the box's buffer as
            // it is.
            const std::vector<uint32_t> want = PaintedNearestFirst(polar, map, texture, c.t, c.k, c.a);
            box.RenderPolar(polar.data(), texture.data(), c.t, c.k, c.a);
            for (size_t i = 0; i < polar.size(); ++i)
                ASSERT_EQ(polar[i], want[i])
                    << "row " << i / 512 << " column " << i % 512 << " t " << c.t << " " << VectorLevelName(level);
        }
    }
}

TEST_F(VoxelTunnel, BlackDiscOfRadius33StaysAtTheCentre)
{
    Load(255); // the highest ground: a column reaches down to polar row 23
    ZEB_Surface texture(512, 512);
    // White survives the strongest lowering: 255 - 210 = 45. A pixel that takes its colour from a
    // painted row can therefore not be black, and black here means that nothing was painted.
    Fill(texture, 0xFFFFFF);
    ZEB_Surface out(512, 256);
    Fill(out, Marker);
    ZEB_Surface* inputs[10] = {&texture};
    for (float t : {0.0f, 0.37f, 12.0f}) {
        WiredFunctions f{t, 1.0f, 1.0f};
        box.Trace(&out, f.get(), inputs);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 512; ++x) {
                // With the radius scale of 0.7, a distance of 32 falls in polar row 22, which
                // stays cleared, while 33 to 34 falls in row 23, the first one painted. Distances
                // between 32 and 33 straddle the two rows and are left unchecked.
                const int r2 = (x - 255) * (x - 255) + (y - 128) * (y - 128);
                if (r2 <= 32 * 32) {
                    ASSERT_EQ(out.pixels[y * 512 + x], 0u) << "(" << x << ", " << y << ") t " << t;
                } else if (r2 >= 33 * 33 && r2 <= 34 * 34) {
                    ASSERT_NE(out.pixels[y * 512 + x], 0u) << "(" << x << ", " << y << ") t " << t;
                }
            }
        }
    }
}

TEST_F(VoxelTunnel, EveryLevelShowsTheScalarPicture)
{
    Load(90);
    ZEB_Surface texture(512, 512);
    PaintNoise(texture);
    ZEB_Surface* inputs[10] = {&texture};
    ExpectEveryLevelShowsTheScalarPicture(box, inputs, {0.0f, 3.1f, 55.5f});
}

TEST_F(VoxelTunnel, ClosedGatesAndShortSurfacesDrawNothing)
{
    Load(40);
    ZEB_Surface texture(512, 512);
    Fill(texture, 0x336699);
    ZEB_Surface out(512, 256);
    ZEB_Surface* inputs[10] = {&texture};
    struct Gates { float p1, p2; };
    // Each gate is closed in turn while the other is open, by zero, by a negative value and by
    // NaN, so neither can stand in for the other.
    for (const Gates g : {Gates{0, 1}, Gates{1, 0}, Gates{-1, 1}, Gates{1, -2}, Gates{NaN, 1}, Gates{1, NaN}}) {
        Fill(out, Marker);
        WiredFunctions f{0.5f, g.p1, g.p2};
        box.Trace(&out, f.get(), inputs);
        EXPECT_TRUE(SurfaceEquals("tunnel-gate", out, std::vector<uint32_t>(512 * 256, Marker)))
            << "gates " << g.p1 << ", " << g.p2;
    }

    WiredFunctions open{0.5f, 1.0f, 1.0f};
    // The texture is read over a full 512 x 512 texels, so an input one row or one column short
    // has to be refused as a whole.
    for (auto [w, h] : {std::pair{512, 511}, std::pair{511, 512}}) {
        ZEB_Surface small(w, h);
        Fill(small, 0x336699);
        ZEB_Surface* shortInputs[10] = {&small};
        Fill(out, Marker);
        box.Trace(&out, open.get(), shortInputs);
        EXPECT_TRUE(SurfaceEquals("tunnel-short-input", out, std::vector<uint32_t>(512 * 256, Marker)));
    }
    Fill(out, Marker);
    box.Trace(&out, open.get(), nullptr);
    EXPECT_TRUE(SurfaceEquals("tunnel-no-input", out, std::vector<uint32_t>(512 * 256, Marker)));
    ZEB_Surface shortOut(512, 255);
    Fill(shortOut, Marker);
    box.Trace(&shortOut, open.get(), inputs);
    EXPECT_TRUE(SurfaceEquals("tunnel-short-output", shortOut, std::vector<uint32_t>(512 * 255, Marker)));

    box.Trace(&out, open.get(), inputs); // and the open gates do draw
    EXPECT_NE(out.pixels[128 * 512 + 100], Marker);
}

// ---------------------------------------------------------------------------
// Height pictures of the wrong size, for both boxes

template <typename Box>
void CheckHeightPictureSizes(int side)
{
    struct Case { int width, height; };
    // The picture is copied as one run of pixels in order, not cropped row by row. With a side of
    // 512, pixel 512 of the 516-wide picture belongs to its first row but lands at the start of
    // the array's second. Likewise the 1024 x 1 picture fills the first two rows. All widths are
    // multiples of 4, as WriteBmp requires.
    const Case cases[] = {{8, 4}, {side, side}, {side + 4, side + 3}, {side * 2, 1}, {4, side * 2}};
    for (const Case& c : cases) {
        // The red byte 0xAB must not show up in the heights, since only the lowest byte counts.
        // The factor 7 is odd, so 256 consecutive pixels all differ and a shifted copy is noticed.
        const std::string file = WriteBmp("sized-heights.bmp", c.width, c.height,
                                          [](int i) { return static_cast<uint32_t>(0xAB0000 | (i * 7 + 1) % 256); });
        // Zeroed by the caller: what lies past the picture's last pixel must still be zero after
        // the load.
        std::vector<uint8_t> heights(static_cast<size_t>(side) * side, 0);
        ASSERT_EQ(Box::LoadHeightMap(file.c_str(), heights.data()), 0);
        const int copied = std::min(c.width * c.height, side * side);
        for (int i = 0; i < side * side; ++i)
            ASSERT_EQ(heights[i], i < copied ? (i * 7 + 1) % 256 : 0)
                << c.width << " x " << c.height << " byte " << i;
        Box box; // and the whole set-up copes with it
        EXPECT_EQ(box.ReadParameters(file.c_str()), 0);
        std::remove(file.c_str());
    }
}

TEST(VoxelHeightPicture, CutToTheArrayOrLeftZeroBeyondThePicture)
{
    CheckHeightPictureSizes<ZEB_BoxVoxelTunnel>(512);
    CheckHeightPictureSizes<ZEB_BoxVoxelTwist>(256);
}

TEST(VoxelHeightPicture, MissingPictureEndsTheProgram)
{
    const std::string absent = TestFile("absent.bmp");
    EXPECT_FATAL(ZEB_BoxVoxelTunnel().ReadParameters(absent.c_str()), "Error:Impossible de charger le fichier");
    EXPECT_FATAL(ZEB_BoxVoxelTwist().ReadParameters(absent.c_str()), "Error:Impossible de charger le fichier");
}

// ---------------------------------------------------------------------------
// Twisted column

class VoxelTwist : public testing::Test {
protected:
    void Load(const std::string& file)
    {
        // From here on the fixture is responsible for the file, and TearDown deletes it even when
        // the read fails.
        heights = file;
        ASSERT_EQ(box.ReadParameters(heights.c_str()), 0);
    }
    void TearDown() override { std::remove(heights.c_str()); }

    std::string heights;
    ZEB_BoxVoxelTwist box;
};

TEST(VoxelTwistSamples, HeightMovesTheSampleFrom64To127_75TimesRhoCos)
{
    // Table cosines: -0.8661 at 3.6650834; at -0.5235834 the index wraps into a table
    // turn of 6.383 radians, not 2 pi, and reads 0.9116.
    struct Case { uint8_t height; float theta, rho; int v, c, column, u, base; };
    // The column is 255 plus reach x rho x cosine, truncated, with a reach of 64 at height 0 and
    // 64 + 255/4 = 127.75 at height 255. For the first case 255 - 64 x 0.8661 = 199.6, so 199. The
    // texture column u is theta x 256 / pi truncated toward zero, plus c: 298.7 gives 298, and
    // -42.7 gives -42. It is not wrapped here. The base is v modulo 256, times 256: v = 257 gives
    // 256.
    const Case cases[] = {
        {0, 3.6650834f, 1.0f, 0, 0, 199, 298, 0},
        {0, 3.6650834f, 1.5f, 3, 5, 171, 303, 768},
        {255, 3.6650834f, 1.0f, 0, 0, 144, 298, 0},
        {255, 3.6650834f, 1.5f, 257, 0, 89, 298, 256},
        {0, -0.5235834f, 1.0f, 0, 0, 313, -42, 0},
        {0, -0.5235834f, 1.5f, 0, 100, 342, 58, 0},
        {255, -0.5235834f, 1.0f, 0, 0, 371, -42, 0},
        {255, -0.5235834f, 1.5f, 255, 0, 429, -42, 255 * 256},
        {255, 3.6650834f, 3.0f, 0, 0, 0, 298, 0}, // clamped at the edges
        {255, -0.5235834f, 3.0f, 0, 0, 511, -42, 0},
    };
    for (uint8_t height : {0, 255}) {
        const std::string file = UniformHeights("twist-sample.bmp", 256, height);
        ZEB_BoxVoxelTwist box;
        box.ReadParameters(file.c_str());
        for (const Case& c : cases) {
            if (c.height != height) continue;
            const ZEB_BoxVoxelTwist::Sample s = box.ProjectSample(0, c.v, c.theta, c.rho, c.c);
            EXPECT_EQ(s.column, c.column) << "height " << int(height) << " theta " << c.theta << " rho " << c.rho;
            EXPECT_EQ(s.u, c.u) << "theta " << c.theta << " c " << c.c;
            EXPECT_EQ(s.base, c.base) << "v " << c.v;
            EXPECT_GE(s.light, 0);
        }
        std::remove(file.c_str());
    }
}

TEST(VoxelTwistSpans, LightAndTextureStepAcrossTheSpan)
{
    // Two textures separate the two things under test: in the first a texel is its own index and
    // shows which one was read, and the flat one shows what the light did to a known colour.
    std::vector<uint32_t> indexTexture(65536), flatTexture(65536, 0x804020);
    for (int i = 0; i < 65536; ++i) indexTexture[i] = static_cast<uint32_t>(i);
    using Sample = ZEB_BoxVoxelTwist::Sample;
    struct Case {
        const char* what;
        bool flat;
        Sample previous, next;
        int first;
        std::vector<uint32_t> want; // from column first on; the pixel after stays Marker
    };
    // A sample lists column, light, u and base. Light 256 leaves a texel as it is. The span covers
    // the lower column up to but not including the higher, and takes its base from the previous
    // sample. The ramp from 0 to 512 over 4 columns gives 0, 128, 256 and 384, so 0x80 becomes 0,
    // 0x40, 0x80 and 0xC0. Light 1024 is fourfold: 0x40 would become 0x100 and carry into red, so
    // it stops at 0xFF.
    const Case cases[] = {
        {"left to right", false, {10, 256, 0, 0}, {14, 256, 4, 0}, 10, {0, 1, 2, 3}},
        {"right to left", false, {14, 256, 4, 512}, {10, 256, 0, 512}, 10, {512, 513, 514, 515}},
        {"previous sample's row", false, {20, 256, 0, 256}, {22, 256, 2, 0}, 20, {256, 257}},
        {"texture column wraps in its row", false, {30, 256, 254, 256}, {34, 256, 258, 256}, 30,
         {510, 511, 256, 257}},
        {"light ramp, capped", true, {40, 0, 0, 0}, {44, 512, 0, 0}, 40, {0, 0x402010, 0x804020, 0xC06030}},
        {"strong light saturates", true, {50, 1024, 0, 0}, {52, 1024, 0, 0}, 50, {0xFFFF80, 0xFFFF80}},
        {"equal columns", true, {60, 256, 0, 0}, {60, 256, 9, 0}, 60, {}},
    };
    const VectorLevelRestorer restorer;
    for (ZEB_VectorLevel level : SupportedVectorLevels()) {
        ASSERT_TRUE(SetVectorLevel(level));
        for (const Case& c : cases) {
            std::vector<uint32_t> out(512 * 256, Marker);
            ZEB_BoxVoxelTwist::DrawSpan(out.data(), c.flat ? flatTexture.data() : indexTexture.data(), 3, c.previous,
                                        c.next);
            // The whole picture is compared, not just the span, so a write to the end column or to
            // another row fails as well.
            std::vector<uint32_t> want(512 * 256, Marker);
            for (size_t k = 0; k < c.want.size(); ++k) want[3 * 512 + c.first + k] = c.want[k];
            EXPECT_TRUE(PixelsEqual("twist-span", out.data(), want.data(), 512, 256))
                << c.what << " " << VectorLevelName(level);
        }
    }
}

TEST(VoxelTwistSpans, EveryLevelPaintsTheScalarSpans)
{
    // Spans of every length up to several vectors' widths, both ways, ending
    // anywhere (the last row's end too), with the light and the texture column
    // rising and falling across them; the pixels around each span must stay.
    std::mt19937 random(7);
    std::vector<uint32_t> texture(65536);
    for (uint32_t& texel : texture) texel = static_cast<uint32_t>(random());
    using Sample = ZEB_BoxVoxelTwist::Sample;
    std::vector<std::pair<Sample, Sample>> spans;
    for (int n = 0; n < 400; ++n) {
        // The first 40 spans have the lengths 0 to 39 in turn, so every remainder after whole
        // vectors occurs, the empty span included. Later lengths are random, up to 119.
        const int length = n < 40 ? n : static_cast<int>(random() % 120);
        // Every fifth span ends at column 511, the highest a sample can have. In the other spans
        // first + length is also at most 511.
        const int first = n % 5 == 0 ? 511 - length : static_cast<int>(random() % (512 - length));
        Sample lo{first, static_cast<int>(random() % 1200), static_cast<int>(random() % 600) - 300,
                  static_cast<int>(random() % 256) * 256};
        // Both ends share one base, so swapping them for the opposite direction does not change
        // the texture row that is read.
        Sample hi{first + length, static_cast<int>(random() % 1200), static_cast<int>(random() % 600) - 300, lo.base};
        spans.push_back(n % 2 == 0 ? std::pair{lo, hi} : std::pair{hi, lo});
    }
    const auto paint = [&](ZEB_VectorLevel level) {
        EXPECT_TRUE(SetVectorLevel(level));
        std::vector<uint32_t> out(512 * 256, Marker);
        // Spans are painted over one another, above all in row 255, which takes every third one.
        // All levels must therefore paint them in the same order for the pictures to be
        // comparable.
        for (size_t n = 0; n < spans.size(); ++n)
            ZEB_BoxVoxelTwist::DrawSpan(out.data(), texture.data(), n % 3 == 0 ? 255 : static_cast<int>(n % 256),
                                        spans[n].first, spans[n].second);
        return out;
    };
    const VectorLevelRestorer restorer;
    const std::vector<uint32_t> want = paint(ZEB_VectorLevel::Scalar);
    for (ZEB_VectorLevel level : SupportedVectorLevels())
        EXPECT_TRUE(PixelsEqual("twist-spans", paint(level).data(), want.data(), 512, 256)) << VectorLevelName(level);
}

TEST_F(VoxelTwist, NormalsOfASpikeAreUnitAndMirroredAcrossTheWrap)
{
    Load(WriteBmp("twist-spike.bmp", 256, 256, [](int i) { return i == 0 ? 200u : 0u; }));
    const std::vector<float>& n = box.Normals();
    // The mask wraps both coordinates, so at(-1, y, k) reads column 255. The map is treated as
    // joined at its edges, which lets the mirror checks below use negative coordinates.
    const auto at = [&n](int x, int y, int k) { return n[((y & 255) * 256 + (x & 255)) * 3 + k]; };
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const float length = std::sqrt(at(x, y, 0) * at(x, y, 0) + at(x, y, 1) * at(x, y, 1) + at(x, y, 2) * at(x, y, 2));
            ASSERT_NEAR(length, 1.0f, 1e-5f) << "(" << x << ", " << y << ")";
            ASSERT_NEAR(at(x, y, 0), -at(-x, y, 0), 1e-6f) << "(" << x << ", " << y << ")";
            ASSERT_NEAR(at(x, y, 1), -at(x, -y, 1), 1e-6f) << "(" << x << ", " << y << ")";
            ASSERT_NEAR(at(x, y, 2), at(-x, -y, 2), 1e-6f) << "(" << x << ", " << y << ")";
        }
    }
    // The slopes point away from the spike, on both sides of the wrap.
    EXPECT_LT(at(1, 0, 0), -0.01f);
    EXPECT_GT(at(255, 0, 0), 0.01f);
    EXPECT_GT(at(0, 1, 1), 0.01f);
    EXPECT_LT(at(0, 255, 1), -0.01f);
    // Three rounds of smoothing reach beyond the neighbours, and no farther than 6 points.
    EXPECT_LT(at(4, 0, 0), 0.0f);
    EXPECT_EQ(at(0, 9, 1), 0.0f);
    EXPECT_FLOAT_EQ(at(128, 128, 2), 1.0f);
}

TEST_F(VoxelTwist, NormalsMatchTheSmoothingPassesToTheBit)
{
    // Every pass weighs the neighbours in single precision and scales the result to
    // unit length in double precision; the last bit of a normal moves the light.
    std::mt19937 random(7);
    std::vector<uint8_t> h(65536);
    for (uint8_t& value : h) value = static_cast<uint8_t>(random());
    Load(WriteBmp("twist-noise.bmp", 256, 256, [&h](int i) { return static_cast<uint32_t>(h[i]); }));

    const auto height = [&h](int x, int y) { return static_cast<int>(h[(y & 255) * 256 + (x & 255)]); };
    std::vector<float> want(65536 * 3), work(65536 * 3);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // The two differences run in opposite directions: right minus left for x, but above
            // minus below for y. This is why the x component is negative just after the spike
            // while the y component is positive there.
            const int gx = height(x + 1, y) - height(x - 1, y), gy = height(x, y - 1) - height(x, y + 1);
            const double length = std::sqrt(static_cast<double>(gx * gx + gy * gy + 100));
            float* n = &want[(y * 256 + x) * 3];
            n[0] = static_cast<float>(gx / length);
            n[1] = static_cast<float>(gy / length);
            // The constant 10 sets how steep the ground appears, and its square is the 100 under
            // the root. Flat ground has length 10 and gives (0, 0, 1). Since this component is
            // positive everywhere, a weighted sum of neighbours is too, and the length divided by
            // in a pass cannot be zero.
            n[2] = static_cast<float>(10 / length);
        }
    }
    const auto pass = [](const std::vector<float>& from, std::vector<float>& to) {
        const auto at = [&from](int x, int y, int k) { return from[((y & 255) * 256 + (x & 255)) * 3 + k]; };
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                float sum[3];
                // The point counts double and its four neighbours once, six shares in all. Scaling
                // to unit length afterwards cancels the factor except for its rounding, which is
                // why both the factor and the order of the additions must be kept for an exact
                // match.
                for (int k = 0; k < 3; ++k)
                    sum[k] = (2.0f * at(x, y, k) + at(x - 1, y, k) + at(x + 1, y, k) + at(x, y - 1, k) +
                              at(x, y + 1, k)) *
                             0.16666667f;
                const double length = std::sqrt(double(sum[0]) * sum[0] + double(sum[1]) * sum[1] +
                                                double(sum[2]) * sum[2]);
                for (int k = 0; k < 3; ++k) to[(y * 256 + x) * 3 + k] = static_cast<float>(sum[k] / length);
            }
        }
    };
    // A round is two passes, there and back, so six passes are made and the result ends in the
    // array it began in. Each pass reads one array and writes the other; smoothing in place would
    // mix new neighbours with old ones.
    for (int round = 0; round < 3; ++round) {
        pass(want, work);
        pass(work, want);
    }
    const std::vector<float>& got = box.Normals();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << "point (" << i / 3 % 256 << ", " << i / 3 / 256 << ") component " << i % 3;
}

TEST(VoxelTwistRender, PixelsBeyondTheOutermostSamplesKeepTheirContent)
{
    struct Case { uint8_t height; int first, end; }; // row 0 at t = 0 draws columns first..end-1
    // At t = 0 row 0 has rho = 1. The left edge is 255 - 64 = 191, or 255 - 127.75 = 127.25, so
    // 127. On the right the outermost sample falls in column 318 or 382, which is itself not drawn
    // because a span leaves out its higher end.
    for (const Case c : {Case{0, 191, 318}, Case{255, 127, 382}}) {
        const std::string heights = UniformHeights("twist-edges.bmp", 256, c.height);
        ZEB_BoxVoxelTwist box;
        ASSERT_EQ(box.ReadParameters(heights.c_str()), 0);
        ZEB_Surface texture(256, 256);
        // A white texture under any light gives equal channels, so no drawn pixel can be mistaken
        // for the Marker.
        Fill(texture, 0xFFFFFF);
        ZEB_Surface out(512, 256);
        Fill(out, Marker);
        ZEB_Surface* inputs[10] = {&texture};
        WiredFunctions f{0.0f, 0.0f, 1.0f}; // parameter 1 is not used
        box.Trace(&out, f.get(), inputs);
        for (int x = 0; x < 512; ++x)
            EXPECT_EQ(out.pixels[x] == Marker, x < c.first || x >= c.end) << "height " << int(c.height) << " column " << x;
        // Skips background, then drawn pixels, then background again. A gap between two spans
        // would leave a second drawn run, and the last skip would stop short of 512.
        for (int y = 0; y < 256; ++y) { // every row: one run of drawn pixels
            const uint32_t* row = out.pixels + y * 512;
            int x = 0;
            while (x < 512 && row[x] == Marker) ++x;
            ASSERT_LT(x, 512) << "row " << y;
            while (x < 512 && row[x] != Marker) ++x;
            while (x < 512 && row[x] == Marker) ++x;
            ASSERT_EQ(x, 512) << "row " << y << " has a hole";
        }
        std::remove(heights.c_str());
    }
}

TEST_F(VoxelTwist, RowsAreTheSpansBetweenTheirProjectedSamples)
{
    // Each output row x: its texture row v, radius rho and shift c from the time,
    // then per half a sample every 0.04 radians (rounded to single precision step
    // by step) and the span from each sample to the next.
    std::mt19937 random(3);
    Load(WriteBmp("twist-rows.bmp", 256, 256, [&random](int) { return static_cast<uint32_t>(random() % 256); }));
    std::vector<uint32_t> texture(256 * 256);
    for (uint32_t& texel : texture) texel = static_cast<uint32_t>(random());
    const VectorLevelRestorer restorer;
    for (ZEB_VectorLevel level : SupportedVectorLevels()) {
        ASSERT_TRUE(SetVectorLevel(level));
        for (float t : {0.0f, 64.8f, -3.3f}) {
            // The expected rows are painted with DrawSpan at the level being tested. This test is
            // thus about which samples and spans a row consists of; the span tests compare the
            // levels with one another.
            std::vector<uint32_t> want(512 * 256, Marker), out(512 * 256, Marker);
            const int c = TruncToInt(t * 200.0f) & 255;
            const float r = static_cast<float>(0.6 * ZebSin(t) + 1.0);
            const float ir = 1.0f / r;
            for (int x = 0; x < 256; ++x) {
                // The picture is scaled about output row 128: there the first two terms cancel and
                // v is just 200 t, truncated. At t = 0 the scale r is 1 and v = x - 128.
                const int v = TruncToInt(static_cast<float>(x) * ir - 128.0f * ir + t * 200.0f);
                // The radius ripples along the column by up to 30 percent either way, so with r
                // between 0.4 and 1.6 it stays between 0.28 and 2.08.
                const float rho = static_cast<float>(r * (1.0 + 0.3 * ZebSin((0.3 * x + t * 80.0) * 0.05)));
                // The two halves start on the left and the right of the column and step toward
                // each other. The left one is drawn first, so the right one wins where they
                // overlap. The second angle of each half is given as its own constant, not
                // computed from the first.
                for (auto [theta, next, step] :
                     {std::tuple{3.6650834f, 3.6250834f, -0.04}, std::tuple{-0.5235834f, -0.4835833f, 0.04}}) {
                    ZEB_BoxVoxelTwist::Sample previous = box.ProjectSample(x, v, theta, rho, c);
                    for (int k = 0; k < ZEB_BoxVoxelTwist::HalfSteps; ++k) {
                        const ZEB_BoxVoxelTwist::Sample sample = box.ProjectSample(x, v, next, rho, c);
                        ZEB_BoxVoxelTwist::DrawSpan(want.data(), texture.data(), x, previous, sample);
                        previous = sample;
                        // The angle is added to in double precision and rounded back to single at
                        // each step. The rounding builds up along the half, so theta + k x step
                        // would give slightly different angles and could shift a column.
                        next = static_cast<float>(next + step);
                    }
                }
            }
            box.Render(out.data(), texture.data(), t);
            EXPECT_TRUE(PixelsEqual("twist-rows", out.data(), want.data(), 512, 256))
                << t << " " << VectorLevelName(level);
        }
    }
}

TEST_F(VoxelTwist, EveryLevelShowsTheScalarPicture)
{
    std::mt19937 random(5);
    Load(WriteBmp("twist-rough.bmp", 256, 256, [&random](int) { return static_cast<uint32_t>(random() % 256); }));
    ZEB_Surface texture(256, 256);
    PaintNoise(texture);
    ZEB_Surface* inputs[10] = {&texture};
    ExpectEveryLevelShowsTheScalarPicture(box, inputs, {0.0f, 64.8f, 200.3f});
}

TEST_F(VoxelTwist, ClosedGateAndShortSurfacesDrawNothing)
{
    Load(UniformHeights("twist-gate.bmp", 256, 90));
    ZEB_Surface texture(256, 256);
    Fill(texture, 0xFFFFFF);
    ZEB_Surface out(512, 256);
    ZEB_Surface* inputs[10] = {&texture};
    for (float gate : {0.0f, -1.0f, NaN}) {
        Fill(out, Marker);
        // The second value is positive although the twist ignores it, so only the third one can
        // have kept the picture unchanged.
        WiredFunctions f{1.0f, 5.0f, gate};
        box.Trace(&out, f.get(), inputs);
        EXPECT_TRUE(SurfaceEquals("twist-gate", out, std::vector<uint32_t>(512 * 256, Marker))) << "gate " << gate;
    }
    WiredFunctions open{1.0f, 0.0f, 1.0f};
    for (auto [w, h] : {std::pair{256, 255}, std::pair{255, 256}}) {
        ZEB_Surface small(w, h);
        Fill(small, 0xFFFFFF);
        ZEB_Surface* shortInputs[10] = {&small};
        Fill(out, Marker);
        box.Trace(&out, open.get(), shortInputs);
        EXPECT_TRUE(SurfaceEquals("twist-short-input", out, std::vector<uint32_t>(512 * 256, Marker)));
    }
    // The surface is not filled again: it still holds the Marker because the short inputs just
    // before left it untouched.
    box.Trace(&out, open.get(), nullptr);
    EXPECT_TRUE(SurfaceEquals("twist-no-input", out, std::vector<uint32_t>(512 * 256, Marker)));
    ZEB_Surface shortOut(511, 256);
    Fill(shortOut, Marker);
    box.Trace(&shortOut, open.get(), inputs);
    EXPECT_TRUE(SurfaceEquals("twist-short-output", shortOut, std::vector<uint32_t>(511 * 256, Marker)));
}

// ---------------------------------------------------------------------------
// Through a script

class VoxelScript : public EngineTest {};

TEST_F(VoxelScript, WronglySizedPicturesAndATruncatedPaletteRunSafely)
{
    // 64 x 32 = 2048 heights cover only the start of the tunnel's 512 x 512 map, while the twist's
    // 516 x 300 = 154800 pixels are more than twice the 65536 it holds. The script thus exercises
    // both the short and the overlong case.
    const std::string tunnelHeights = WriteBmp("script-tunnel.bmp", 64, 32, [](int i) { return static_cast<uint32_t>(i & 255); });
    const std::string twistHeights = WriteBmp("script-twist.bmp", 516, 300, [](int i) { return static_cast<uint32_t>(i * 3); });
    const std::string palette = WritePalette("script.pal", [](int i) { return static_cast<uint32_t>(i * 0x010203); });
    ASSERT_EQ(Load(ScriptOf("ZEB_BoxVoxelTunnel tunnel " + tunnelHeights + "\nZEB_BoxVoxelTwist twist " + twistHeights +
                                "\nZEB_BoxVoxelEffect fog " + palette,
                            "ZEB_FnctSin on 0 0 0 1",
                            "ZEB_Surface tex 512 512\nZEB_Surface screen 512 256",
                            "fog screen on on\ntunnel screen tex on on on\ntwist screen tex on on on")),
              0);
    ZEB_Surface& texture = Named("tex");
    Fill(texture, 0x8090A0);
    ZEB_Surface out(512, 256);
    for (int frame = 0; frame < 3; ++frame) {
        clock.Advance(7);
        engine->RenderFrame(&out);
    }
    // Compared with a picture made of its own first pixel: after three frames the shared screen
    // must show more than one colour, so something was drawn on it.
    EXPECT_NE(PixelsOf(Named("screen")), std::vector<uint32_t>(512 * 256, Named("screen").pixels[0]));

    const std::string truncated = WritePalette("script-short.pal", [](int) { return 0xFFFFFFu; }, 700);
    EXPECT_FATAL(Load(ScriptOf("ZEB_BoxVoxelEffect fog " + truncated, "", "", "")), "Error:FICHIER NON TROUVE\n");
    for (const std::string& f : {tunnelHeights, twistHeights, palette, truncated}) std::remove(f.c_str());
}
