// The FD deformations: the grid's block renderer and its two lights, the camera
// record, the tunnel's light bands, the floor and sphere casts, and the gates and
// surfaces under which the four boxes draw nothing.
#include "boxes/ZEB_FDBoxes.h"

#include "support/FixedFunction.h"
#include "support/PixelCompare.h"
#include "support/SurfacePixels.h"
#include "support/VectorLevels.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr int W = 512, H = 256;

void SetAll(ZEB_FDGrid& grid, int32_t U, int32_t V, int32_t S)
{
    for (int n = 0; n < ZEB_FDGrid::Points; ++n) grid.U[n] = U, grid.V[n] = V, grid.S[n] = S;
}

void Unit(float x, float y, float z, ZEB_Vec3& D)
{
    D = {x, y, z};
    FDNormalise(D);
}

} // namespace

TEST(FDBoxes, BlockRendererInterpolatesEachBlockBetweenItsCorners)
{
    // Grid point (i, j) addresses texel (8i, 8j): every pixel must sample its own
    // position, wrapped to the texture.
    ZEB_FDGrid grid;
    for (int i = 0; i < ZEB_FDGrid::Columns; ++i)
        for (int j = 0; j < ZEB_FDGrid::Rows; ++j) {
            grid.U[ZEB_FDGrid::At(i, j)] = (8 * i) << 16;
            grid.V[ZEB_FDGrid::At(i, j)] = (8 * j) << 16;
            grid.S[ZEB_FDGrid::At(i, j)] = 0;
        }
    ZEB_Surface texture(256, 256), out(W, H);
    PaintAddresses(texture);
    grid.DrawSigned(out.pixels, texture.pixels);
    std::vector<uint32_t> want(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) want[y * W + x] = static_cast<uint32_t>((y & 255) << 8 | (x & 255));
    EXPECT_TRUE(SurfaceEquals("fd-interpolation", out, want));
}

TEST(FDBoxes, BlockRendererStepsRoundTowardMinusInfinity)
{
    // Light falling by 1/256 across a block: the step -1 >> 3 is -1, not 0, so every
    // pixel after the first loses one level.
    ZEB_FDGrid grid;
    SetAll(grid, 0, 0, 0);
    for (int j = 0; j < ZEB_FDGrid::Rows; ++j) grid.S[ZEB_FDGrid::At(1, j)] = -1;
    ZEB_Surface texture(256, 256), out(W, H);
    Fill(texture, 0x808080);
    grid.DrawSigned(out.pixels, texture.pixels);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(out.pixels[3 * W + x], x == 0 ? 0x808080u : 0x7F7F7Fu) << x;
}

TEST(FDBoxes, BlockRendererTexelAddressesAndLights)
{
    const uint32_t texel = 0x40C0F0;
    const struct {
        const char* what;
        int mode; // 0 signed, 1 additive, 2 additive over a 512-wide picture
        int32_t U, V, S;
        int column, row; // texel read
        uint32_t want;
    } cases[] = {
        {"negative column wraps", 0, -(1 << 16), 3 << 16, 0, 255, 3, texel},
        {"negative row wraps", 0, 5 << 16, -(1 << 16), 0, 5, 255, texel},
        {"fraction ignored", 0, (7 << 16) | 0xFFFF, (9 << 16) | 0x8000, 0, 7, 9, texel},
        {"signed light clamps high", 0, 0, 0, 40 << 8, 0, 0, 0x68E8FF},
        {"signed light clamps at 0", 0, 0, 0, -0x50 << 8, 0, 0, 0x0070A0},
        {"signed light fraction", 0, 0, 0, 0xFF, 0, 0, texel},
        {"additive light", 1, 0, 0, 0x10 << 8, 0, 0, 0x50D0FF},
        {"additive 256: only blue", 1, 0, 0, 0x10000, 0, 0, 0x40C0FF},
        {"additive negative: masked, blue floored", 1, 0, 0, -0xF8 << 8, 0, 0, 0x48C800},
        {"additive very negative: blue floored at 0", 1, 0, 0, -0x1000 << 8, 0, 0, 0x40C000},
        {"half columns", 2, (7 << 15), 2 << 16, 0, 7, 2, texel},
        {"half columns wrap", 2, -(1 << 15), 0, 0, 511, 0, texel},
    };
    const VectorLevelRestorer restorer;
    for (ZEB_VectorLevel level : SupportedVectorLevels())
        for (const auto& c : cases) {
            ASSERT_TRUE(SetVectorLevel(level));
            const int width = c.mode == 2 ? 512 : 256;
            ZEB_Surface texture(width, 256), out(W, H);
            Fill(texture, 0x123456);
            texture.pixels[c.row * width + c.column] = texel;
            ZEB_FDGrid grid;
            SetAll(grid, c.U, c.V, c.S);
            if (c.mode == 0) grid.DrawSigned(out.pixels, texture.pixels);
            if (c.mode == 1) grid.DrawAdditive(out.pixels, texture.pixels);
            if (c.mode == 2) grid.DrawAdditiveHalfColumns(out.pixels, texture.pixels);
            EXPECT_TRUE(SurfaceEquals(c.what, out, std::vector<uint32_t>(W * H, c.want)))
                << c.what << " at " << VectorLevelName(level);
        }
}

TEST(FDBoxes, CameraBuildsItsScreenBasisAndKeepsItForAVerticalLook)
{
    ZEB_FDCamera camera;
    const ZEB_Vec3 along{1.0f, 0.0f, 0.0f};
    const ZEB_FDView view = camera.Look(along, 0.0);
    const float wantA[3] = {0.0f, 0.0f, -1.0f}, wantB[3] = {0.0f, 1.0f, 0.0f};
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(view.A[n], wantA[n]) << n;
        EXPECT_EQ(view.B[n], wantB[n]) << n;
        EXPECT_EQ(view.F[n], along[n]) << n;
    }
    ZEB_Vec3 R;
    view.Ray(0, 0, R);
    EXPECT_EQ(R[0], 1.0f);
    view.Ray(256, 0, R); // 45 degrees to the right of the look direction
    EXPECT_NEAR(R[0], std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(R[2], -std::sqrt(0.5), 1e-6);

    // A quarter-turn roll turns the screen's right into its up.
    const ZEB_FDView rolled = camera.Look(along, M_PI / 2);
    EXPECT_NEAR(rolled.A[1], -1.0f, 1e-6);
    EXPECT_NEAR(rolled.B[2], -1.0f, 1e-6);

    // Only the second roll reference is divided by k: looking along (1, 1, 1) the
    // screen's right does not come out level.
    ZEB_FDCamera diagonal;
    ZEB_Vec3 D;
    Unit(1.0f, 1.0f, 1.0f, D);
    const ZEB_FDView tilted = diagonal.Look(D, 0.0);
    const double wantRight[3] = {0.670786, 0.067763, -0.738549}, wantDown[3] = {-0.465524, 0.813680, -0.348155};
    for (int n = 0; n < 3; ++n) {
        EXPECT_NEAR(tilted.A[n], wantRight[n], 1e-5) << n;
        EXPECT_NEAR(tilted.B[n], wantDown[n], 1e-5) << n;
    }

    // Straight up: the previous frame's vectors stay.
    const ZEB_Vec3 up{0.0f, 0.0f, 1.0f};
    const ZEB_FDView kept = camera.Look(up, 0.0);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(kept.A[n], view.A[n]) << n;
        EXPECT_EQ(kept.B[n], view.B[n]) << n;
        EXPECT_EQ(kept.F[n], along[n]) << n;
    }
}

TEST(FDBoxes, TunnelLightBandsFollowTheDistanceAlongTheAxis)
{
    // Rays that meet the wall of radius 1400 at distance d along their axis.
    const struct { float x, y, z; int32_t light; } cases[] = {
        {1.0f, 1.0f, 1.0f, 156},                // the nearest wall point, ~990 along any axis
        {1005.0f, 989.95f, 989.95f, 154},       // 255 - 100.5
        {1995.0f, 0.0f, -1400.0f, 55},
        {3000.0f, 1400.0f, 0.0f, 0},            // 2550 to 5000: the texture unchanged
        {0.0f, -4990.0f, 1400.0f, 0},
        {1400.0f, 0.0f, 6010.0f, -20},          // beyond 5000 it darkens
        {0.0f, 17760.0f, 1400.0f, -255},        // black from 17750 on
        {1400.0f, 0.0f, -40010.0f, -700},
    };
    for (const auto& c : cases) {
        ZEB_Vec3 D;
        Unit(c.x, c.y, c.z, D);
        int32_t U = 0, V = 0, S = 0;
        ASSERT_TRUE(ZEB_BoxFDTunnel::CastRay(D, U, V, S));
        EXPECT_EQ(S, c.light * 256) << c.x << " " << c.y << " " << c.z;
    }
}

TEST(FDBoxes, TunnelTextureCoordinatesTruncateTowardZero)
{
    // Wall point (3005, 1337.45, 413.73): U = int(300.5 + 41.37), V = int(133.74 + 41.37).
    const struct { float sign; int32_t u, v; } cases[] = {{1.0f, 341, 175}, {-1.0f, -341, -175}};
    for (const auto& c : cases) {
        ZEB_Vec3 D;
        Unit(c.sign * 3005.0f, c.sign * 1400.0f * std::cos(0.3f), c.sign * 1400.0f * std::sin(0.3f), D);
        int32_t U = 0, V = 0, S = 0;
        ASSERT_TRUE(ZEB_BoxFDTunnel::CastRay(D, U, V, S));
        EXPECT_EQ(U, c.u * 65536);
        EXPECT_EQ(V, c.v * 65536);
    }
}

TEST(FDBoxes, TunnelAtTimeZeroLooksAlongTheThirdAxis)
{
    ZEB_FDGrid grid;
    bool missed[ZEB_FDGrid::Points];
    ZEB_BoxFDTunnel::FillGrid(0.0f, grid, missed);
    // P, Q, W are the three axes and z = 0.75: point (i, j) casts (x/256, y/256, 0.75).
    for (const int i : {0, 20, 40, 64})
        for (const int j : {0, 9, 32}) {
            ZEB_Vec3 D;
            Unit((8 * i - 256) / 256.0f, (8 * j - 128) / 256.0f, 0.75f, D);
            int32_t U = 0, V = 0, S = 0;
            ZEB_BoxFDTunnel::CastRay(D, U, V, S);
            const int at = ZEB_FDGrid::At(i, j);
            EXPECT_EQ(grid.U[at], U) << i << "," << j;
            EXPECT_EQ(grid.V[at], V) << i << "," << j;
            EXPECT_EQ(grid.S[at], S) << i << "," << j;
        }
    // The centre point runs along the axis: no light, and the coordinates of the
    // point cast before it (the one to its left).
    ZEB_Vec3 D{0.0f, 0.0f, 1.0f};
    int32_t U = 11, V = 22, S = 33;
    EXPECT_FALSE(ZEB_BoxFDTunnel::CastRay(D, U, V, S));
    EXPECT_EQ(U, 11);
    const int centre = ZEB_FDGrid::At(32, 16), left = ZEB_FDGrid::At(31, 16);
    EXPECT_EQ(grid.S[centre], 0);
    EXPECT_EQ(grid.U[centre], grid.U[left]);
    EXPECT_EQ(grid.V[centre], grid.V[left]);
    EXPECT_LT(grid.S[left], -255 * 256); // far down the tunnel: black

    // Drawn: the centre pixel shows that texel unlit, its left neighbour is black.
    ZEB_Surface texture(256, 256), out(W, H);
    Fill(texture, 0x808080);
    const uint32_t texel = 0x30A050;
    texture.pixels[((grid.V[left] >> 16) & 255) * 256 + ((grid.U[left] >> 16) & 255)] = texel;
    WiredFunctions wired{0.0f, 1.0f};
    ZEB_Surface* inputs[10] = {&texture};
    ZEB_BoxFDTunnel box;
    box.Trace(&out, wired.get(), inputs);
    EXPECT_EQ(out.pixels[128 * W + 256], texel);
    EXPECT_EQ(out.pixels[128 * W + 248], 0u);
}

TEST(FDBoxes, FloorCastParallelRayAndTheTexelsItShows)
{
    const ZEB_FDPlanScene scene(0.0f);
    EXPECT_EQ(scene.C[0], 1000.0f);
    EXPECT_EQ(scene.C[1], 320.0f);
    const ZEB_Vec3 level{0.6f, 0.0f, 0.8f};
    EXPECT_EQ(scene.Cast(level).kind, ZEB_FDFloorHit::Parallel);

    // At t = 0 the camera stands where the bumps have height 0: looking straight
    // down, the refinement divides 0 by 0.
    const ZEB_Vec3 down{0.0f, -1.0f, 0.0f};
    EXPECT_EQ(scene.Cast(down).kind, ZEB_FDFloorHit::Degenerate);

    // Elsewhere, straight down or up the refinement stays on the camera's vertical.
    const ZEB_FDPlanScene later(1.0f);
    for (const float dy : {-1.0f, 1.0f}) {
        const ZEB_Vec3 R{0.0f, dy, 0.0f};
        const ZEB_FDFloorHit hit = later.Cast(R);
        EXPECT_EQ(hit.kind, ZEB_FDFloorHit::Hit);
        EXPECT_EQ(hit.px, later.C[0]);
        EXPECT_EQ(hit.pz, later.C[2]);
    }

    const struct { ZEB_FDFloorHit::Kind kind; float px, pz; int index; } cases[] = {
        {ZEB_FDFloorHit::Parallel, 77.0f, 5.0f, 0},
        {ZEB_FDFloorHit::Degenerate, 77.0f, 5.0f, 0},
        {ZEB_FDFloorHit::Hit, 77.9f, 5.5f, 5 * 256 + 77},
        {ZEB_FDFloorHit::Hit, -1.5f, -0.5f, 0 * 256 + 255}, // -1 wraps to column 255
        {ZEB_FDFloorHit::Hit, -256.7f, -257.2f, 255 * 256 + 0},
        {ZEB_FDFloorHit::Hit, 3e9f, 0.0f, 255}, // saturates
    };
    for (const auto& c : cases) {
        ZEB_FDFloorHit hit;
        hit.kind = c.kind, hit.px = c.px, hit.pz = c.pz;
        EXPECT_EQ(ZEB_BoxFDPlan::TexelIndex(hit), c.index) << c.px << " " << c.pz;
    }
}

TEST(FDBoxes, VoxelSamplesWhitenWithDistance)
{
    const ZEB_Vec3 C{100.0f, 320.0f, 200.0f};
    const struct {
        const char* what;
        ZEB_FDFloorHit::Kind kind;
        float px, pz;
        int32_t U, V, S;
    } cases[] = {
        {"parallel", ZEB_FDFloorHit::Parallel, 0, 0, 0x7F00, 0x7F00, 0xFF00},
        {"degenerate", ZEB_FDFloorHit::Degenerate, 0, 0, 0, 0, 0},
        {"2000 away", ZEB_FDFloorHit::Hit, 1300.0f, 1800.0f, 1300 * 10240, 1800 * 10240, 100 * 256},
        {"5100 away", ZEB_FDFloorHit::Hit, 5200.0f, 200.0f, 5200 * 10240, 200 * 10240, 255 * 256},
        {"beyond 5120", ZEB_FDFloorHit::Hit, 100.0f, -5000.0f, 100 * 10240, -5000 * 10240, 0xFF00},
        {"negative", ZEB_FDFloorHit::Hit, -0.5f, 200.0f, -5120, 200 * 10240, 5 * 256},
    };
    for (const auto& c : cases) {
        ZEB_FDFloorHit hit;
        hit.kind = c.kind, hit.px = c.px, hit.pz = c.pz;
        int32_t U = -1, V = -1, S = -1;
        ZEB_BoxFDVoxel::Sample(hit, C, U, V, S);
        EXPECT_EQ(U, c.U) << c.what;
        EXPECT_EQ(V, c.V) << c.what;
        EXPECT_EQ(S, c.S) << c.what;
    }
}

TEST(FDBoxes, SphereCastMapsAngleAndHeight)
{
    constexpr int32_t None = 0x7F000000;
    const struct {
        const char* what;
        ZEB_Vec3 C, R;
        int32_t U, V, S;
    } cases[] = {
        {"first axis", {0, 0, 0}, {1, 0, 0}, 0, 0, 0},
        // 5340353.5 falls just short of 2^24 / pi: a half turn reaches column 255.99.
        {"quarter turn", {0, 0, 0}, {0, 1, 0}, 8388607, 0, 0},
        {"mirrored", {0, 0, 0}, {0, -1, 0}, 8388607, 0, 0},
        {"half turn", {0, 0, 0}, {-1, 0, 0}, 16777215, 0, 0},
        {"top: 150 rows", {0, 0, 0}, {0, 0, 1}, 0, 150 << 16, 0},
        {"bottom", {0, 0, 0}, {0, 0, -1}, 0, -150 << 16, 0},
        {"far root when near is behind", {3000, 0, 0}, {-1, 0, 0}, 16777215, 0, 0},
        {"outside, looking away", {6000, 0, 0}, {1, 0, 0}, None, None, 256},
        {"tangent", {0, 5000, 0}, {1, 0, 0}, None, None, 256},
    };
    // Each case's ray in the even rows of a column, its opposite in the odd ones, so
    // that hits and misses share the column's batch (outside, looking away: the
    // opposite rays hit).
    constexpr int Rows = ZEB_FDGrid::Rows;
    for (const auto& c : cases) {
        ZEB_Vec3 R[Rows];
        for (int j = 0; j < Rows; ++j) R[j] = j % 2 == 0 ? c.R : ZEB_Vec3{-c.R[0], -c.R[1], -c.R[2]};
        int32_t U[Rows], V[Rows], S[Rows];
        std::fill_n(U, Rows, -1);
        std::fill_n(V, Rows, -1);
        std::fill_n(S, Rows, -1);
        ZEB_BoxFDBoule::CastColumn(c.C, R, U, V, S);
        for (int j = 0; j < Rows; j += 2) {
            EXPECT_EQ(U[j], c.U) << c.what << ", row " << j;
            EXPECT_EQ(V[j], c.V) << c.what << ", row " << j;
            EXPECT_EQ(S[j], c.S) << c.what << ", row " << j;
        }
    }
}

namespace {

struct FDBoxCase {
    const char* name;
    std::unique_ptr<ZEB_FX_Generator> (*make)();
    int gates; // parameter 1, or parameters 1 and 2
};

template <class Box>
std::unique_ptr<ZEB_FX_Generator> Make()
{
    return std::make_unique<Box>();
}

const FDBoxCase FDBoxCases[] = {
    {"tunnel", Make<ZEB_BoxFDTunnel>, 1},
    {"plan", Make<ZEB_BoxFDPlan>, 2},
    {"ball", Make<ZEB_BoxFDBoule>, 2},
    {"voxel", Make<ZEB_BoxFDVoxel>, 2},
};

} // namespace

TEST(FDBoxes, EveryBoxWritesEveryPixelWhenItsGatesAreOpen)
{
    for (const FDBoxCase& b : FDBoxCases) {
        ZEB_Surface texture(256, 256), out(W, H);
        PaintAddresses(texture);
        Fill(out, 0xFF000000); // a top byte no drawn pixel has
        WiredFunctions wired{3.7f, 1.0f, 1.0f};
        ZEB_Surface* inputs[10] = {&texture};
        auto box = b.make();
        box->Trace(&out, wired.get(), inputs);
        for (int n = 0; n < W * H; ++n) ASSERT_EQ(out.pixels[n] >> 24, 0u) << b.name << " pixel " << n;
        // The camera records carry over, but the next frame depends on time alone.
        const std::vector<uint32_t> first = PixelsOf(out);
        box->Trace(&out, wired.get(), inputs);
        EXPECT_TRUE(SurfaceEquals(b.name, out, first));
    }
}

TEST(FDBoxes, ClosedGatesAndUnfitSurfacesLeaveTheOutputUntouched)
{
    const struct { float p1, p2; } closed[] = {{0.0f, 1.0f}, {-1.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, -2.0f}};
    ZEB_Surface texture(256, 256), small(255, 256), low(256, 255), wide(512, 256);
    PaintAddresses(texture);
    Fill(small, 0x112233);
    Fill(low, 0x112233);
    Fill(wide, 0x112233);
    for (const FDBoxCase& b : FDBoxCases) {
        auto box = b.make();
        for (const auto& g : closed) {
            if (b.gates == 1 && g.p1 > 0) continue; // the tunnel has one gate
            ZEB_Surface out(W, H);
            Fill(out, 0x445566);
            WiredFunctions wired{1.0f, g.p1, g.p2};
            ZEB_Surface* inputs[10] = {&texture};
            box->Trace(&out, wired.get(), inputs);
            EXPECT_TRUE(SurfaceEquals(b.name, out, std::vector<uint32_t>(W * H, 0x445566))) << b.name;
        }
        const struct { const char* what; int ow, oh; ZEB_Surface* in; } sizes[] = {
            {"no texture", W, H, nullptr}, {"narrow texture", W, H, &small}, {"low texture", W, H, &low},
            {"narrow output", W - 1, H, &texture}, {"low output", W, H - 8, &texture},
        };
        for (const auto& s : sizes) {
            ZEB_Surface out(s.ow, s.oh);
            Fill(out, 0x445566);
            WiredFunctions wired{1.0f, 1.0f, 1.0f};
            ZEB_Surface* inputs[10] = {s.in};
            box->Trace(&out, wired.get(), inputs);
            EXPECT_TRUE(SurfaceEquals(s.what, out, std::vector<uint32_t>(s.ow * s.oh, 0x445566))) << b.name;
        }
        WiredFunctions wired{1.0f, 1.0f, 1.0f};
        ZEB_Surface* inputs[10] = {&wide};
        box->Trace(nullptr, wired.get(), inputs); // a larger texture is fine, no output is not
    }
}
