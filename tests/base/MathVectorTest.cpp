// The batch forms of sin, cos and atan2 against the scalar functions, bit for bit, at
// every instruction-set level this machine runs: edge values, random arguments of
// every magnitude, array lengths that leave partial vectors, and in-place use. Then
// the floor boxes built on them and the batched casts of the tunnel and the sphere,
// against their ray-by-ray forms.
#include "base/ZEB_Math.h"
#include "base/ZEB_MathVector.h"
#include "boxes/ZEB_FDBoxes.h"

#include "support/FixedFunction.h"
#include "support/PixelCompare.h"
#include "support/SurfacePixels.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Comparing the integer images is stricter than == on doubles: 0.0 and -0.0 count as different,
// and a NaN matches only a NaN with the same sign and payload.
uint64_t Bits(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The inverse of Bits. It makes values that no plain literal gives, such as NaNs with a chosen
// payload.
double FromBits(uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

const char* Name(ZEB_VectorLevel level)
{
    switch (level) {
    case ZEB_VectorLevel::Scalar: return "scalar";
    case ZEB_VectorLevel::Sse2: return "sse2";
    case ZEB_VectorLevel::Avx: return "avx";
    case ZEB_VectorLevel::Avx512: return "avx512";
    }
    return "?";
}

// Zeros, subnormals, the ends of the range, infinities, NaNs of both signs, and
// arguments where the range reduction works hardest (near multiples of pi/2, huge).
std::vector<double> EdgeValues()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The two bit patterns are NaNs unlike the library's quiet one: the first has the quiet bit
    // clear, the second is negative with payload 0x123.
    std::vector<double> values = {0.0, -0.0, 5e-324, -5e-324, 1e-310, -2.2e-308,
                                  std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(), inf, -inf, nan, -nan,
                                  FromBits(0x7FF0000000000001ull), FromBits(0xFFF8000000000123ull),
                                  1.0, -1.0, 0.5, 1e-8, 1e15, 1e22, -1e22, 1e300, 6381956970095103.0 * 0x1p797,
                                  3.0, 0.3 * 33.3, 1.0 / 330, 5000.0 / 330};
    // Each multiple comes with its two neighbouring doubles, 51 values in all. At k = 0 the
    // neighbours are the smallest subnormals of either sign.
    for (int k = -8; k <= 8; ++k) {
        const double near = k * 1.5707963267948966;
        values.push_back(near);
        values.push_back(std::nextafter(near, inf));
        values.push_back(std::nextafter(near, -inf));
    }
    for (double big : {1e5, 1e9, 1e14, 1e18}) values.push_back(big * 3.141592653589793);
    return values;
}

// Random doubles in the ranges the boxes feed in, then random bit patterns, which
// reach every exponent, subnormals and NaNs included.
std::vector<double> RandomValues(int count, uint64_t seed)
{
    // A fixed seed repeats the same arguments on each run with the same standard library, so a
    // reported mismatch can be reproduced. The result holds 3 x count values, grouped by range:
    // small, large, then raw bit patterns.
    std::mt19937_64 generator(seed);
    std::uniform_real_distribution<double> small(-40.0, 40.0), large(-1e6, 1e6);
    std::vector<double> values;
    for (int i = 0; i < count; ++i) values.push_back(small(generator));
    for (int i = 0; i < count; ++i) values.push_back(large(generator));
    for (int i = 0; i < count; ++i) values.push_back(FromBits(generator()));
    return values;
}

std::vector<double> AllArguments(uint64_t seed)
{
    std::vector<double> values = EdgeValues();
    const std::vector<double> random = RandomValues(20000, seed);
    values.insert(values.end(), random.begin(), random.end());
    return values;
}

constexpr ZEB_VectorLevel AllLevels[] = {ZEB_VectorLevel::Scalar, ZEB_VectorLevel::Sse2, ZEB_VectorLevel::Avx,
                                         ZEB_VectorLevel::Avx512};

// The vector level is program-wide state that these tests switch freely. TearDown puts back the
// level found at construction, even after a failed ASSERT, so no test hands its level to the next.
class MathVector : public testing::Test {
protected:
    void TearDown() override { SetVectorLevel(initial); }

    // Leaves out the levels this machine cannot run, which is why the tests may assert that
    // SetVectorLevel succeeds for each level returned here.
    static std::vector<ZEB_VectorLevel> Levels()
    {
        std::vector<ZEB_VectorLevel> levels;
        for (ZEB_VectorLevel level : AllLevels)
            if (VectorLevelSupported(level)) levels.push_back(level);
        return levels;
    }

    // Read while the fixture is constructed, before the test body can switch levels.
    // TheWidestSupportedLevelIsChosen relies on this to see the level picked by default.
    ZEB_VectorLevel initial = VectorLevelInUse();
};

} // namespace

TEST_F(MathVector, SinAndCosGiveTheScalarBitsAtEveryLevel)
{
    const std::vector<double> x = AllArguments(1);
    const int n = static_cast<int>(x.size());
    // Both functions share one signature, so a single loop can drive each batch form beside its
    // scalar partner.
    const struct { const char* name; void (*batch)(const double*, double*, int); double (*scalar)(double); } functions[] = {
        {"sin", ZebSinArray, ZebSin},
        {"cos", ZebCosArray, ZebCos},
    };
    for (ZEB_VectorLevel level : Levels()) {
        ASSERT_TRUE(SetVectorLevel(level));
        for (const auto& f : functions) {
            std::vector<double> out(x.size());
            f.batch(x.data(), out.data(), n);
            int wrong = 0;
            for (int i = 0; i < n; ++i) {
                if (Bits(out[i]) == Bits(f.scalar(x[i]))) continue;
                // Only the first five mismatches are printed for a level and function, but all are
                // counted, so a broad failure stays readable and the final check still gives its
                // size.
                if (++wrong <= 5)
                    ADD_FAILURE() << Name(level) << " " << f.name << "(" << x[i] << ") = " << out[i]
                                  << ", scalar " << f.scalar(x[i]);
            }
            EXPECT_EQ(wrong, 0) << Name(level) << " " << f.name;
        }
    }
}

TEST_F(MathVector, Atan2GivesTheScalarBitsAtEveryLevel)
{
    // Every pairing of the edge values (signed zeros and infinities decide the
    // quadrant), then random pairs.
    const std::vector<double> edges = EdgeValues();
    std::vector<double> y, x;
    // The comma keeps both pushes in one statement, so y and x stay equally long. The 83 edge
    // values give 6889 pairs, and the random ones add 30000.
    for (double a : edges)
        for (double b : edges) y.push_back(a), x.push_back(b);
    const std::vector<double> ry = RandomValues(10000, 2), rx = RandomValues(10000, 3);
    y.insert(y.end(), ry.begin(), ry.end());
    x.insert(x.end(), rx.begin(), rx.end());
    const int n = static_cast<int>(x.size());
    for (ZEB_VectorLevel level : Levels()) {
        ASSERT_TRUE(SetVectorLevel(level));
        std::vector<double> out(x.size());
        ZebAtan2Array(y.data(), x.data(), out.data(), n);
        int wrong = 0;
        for (int i = 0; i < n; ++i) {
            if (Bits(out[i]) == Bits(ZebAtan2(y[i], x[i]))) continue;
            if (++wrong <= 5)
                ADD_FAILURE() << Name(level) << " atan2(" << y[i] << ", " << x[i] << ") = " << out[i] << ", scalar "
                              << ZebAtan2(y[i], x[i]);
        }
        EXPECT_EQ(wrong, 0) << Name(level);
    }
}

// Lengths 0 to 17 leave every size of partial vector up to 8 lanes, after none, one
// or two whole vectors; the results land in place and
// the elements past n stay untouched.
TEST_F(MathVector, PartialVectorsAndInPlaceUse)
{
    const std::vector<double> source = RandomValues(6, 4); // 18 values
    constexpr double Guard = 12345.0;
    for (ZEB_VectorLevel level : Levels()) {
        ASSERT_TRUE(SetVectorLevel(level));
        for (int n = 0; n <= 17; ++n) {
            const std::string where = std::string(Name(level)) + " n=" + std::to_string(n);
            // b runs through the source backwards, so b[i] is source[17 - i] and never comes from
            // the same position as a[i]. Swapped or misaligned arguments would therefore show up
            // in atan2.
            std::vector<double> a(source.begin(), source.begin() + n), b(source.rbegin(), source.rbegin() + n);
            // The guard sits at index n, just past the elements handed over. With n = 0 it is the
            // only element, so the call must write nothing at all.
            a.push_back(Guard);
            b.push_back(Guard);
            std::vector<double> s = a, c = a, t = b;
            ZebSinArray(s.data(), s.data(), n);
            ZebCosArray(c.data(), c.data(), n);
            // Here the output overwrites the y argument. a and b keep the original arguments for
            // the scalar comparison below.
            ZebAtan2Array(t.data(), a.data(), t.data(), n);
            for (int i = 0; i < n; ++i) {
                EXPECT_EQ(Bits(s[i]), Bits(ZebSin(a[i]))) << where << " sin " << i;
                EXPECT_EQ(Bits(c[i]), Bits(ZebCos(a[i]))) << where << " cos " << i;
                EXPECT_EQ(Bits(t[i]), Bits(ZebAtan2(b[i], a[i]))) << where << " atan2 " << i;
            }
            EXPECT_EQ(s[n], Guard) << where;
            EXPECT_EQ(c[n], Guard) << where;
            EXPECT_EQ(t[n], Guard) << where;
        }
    }
}

TEST_F(MathVector, TheWidestSupportedLevelIsChosen)
{
    ASSERT_TRUE(VectorLevelSupported(ZEB_VectorLevel::Scalar));
#if defined(__x86_64__)
    // SSE2 belongs to the x86-64 baseline, so the scalar level can never be the widest one there.
    ASSERT_TRUE(VectorLevelSupported(ZEB_VectorLevel::Sse2));
    const ZEB_VectorLevel widest = VectorLevelSupported(ZEB_VectorLevel::Avx512) ? ZEB_VectorLevel::Avx512
                                   : VectorLevelSupported(ZEB_VectorLevel::Avx)  ? ZEB_VectorLevel::Avx
                                                                                 : ZEB_VectorLevel::Sse2;
    EXPECT_EQ(initial, widest);
#endif
    // A refused level must return false and leave the current one in place, hence the reading of
    // the level before each attempt. A supported level must take effect at once.
    for (ZEB_VectorLevel level : AllLevels) {
        const ZEB_VectorLevel before = VectorLevelInUse();
        const bool supported = VectorLevelSupported(level);
        EXPECT_EQ(SetVectorLevel(level), supported) << Name(level);
        EXPECT_EQ(VectorLevelInUse(), supported ? level : before) << Name(level);
    }
}

// ---------------------------------------------------------------------------
// The floor and ceiling boxes cast their rays a row or a grid column at a time.

namespace {

// The coordinates count only when the ray really hit; for other kinds, differing px and pz are
// ignored. They are compared as bytes, field by field, so signed zeros differ and padding plays no
// part.
bool SameHit(const ZEB_FDFloorHit& a, const ZEB_FDFloorHit& b)
{
    if (a.kind != b.kind) return false;
    if (a.kind != ZEB_FDFloorHit::Hit) return true;
    return std::memcmp(&a.px, &b.px, sizeof a.px) == 0 && std::memcmp(&a.pz, &b.pz, sizeof a.pz) == 0;
}

} // namespace

TEST_F(MathVector, BatchedRaysAndFloorCastsMatchTheirRayByRayForms)
{
    // Whole screen rows of a moving camera, then rays that stop short or fall off:
    // parallel to the floor (both zeros), straight down where the refinement is
    // degenerate, and random directions of every size.
    const struct { float t; float look[3]; } views[] = {
        {0.0f, {0.0f, -1.0f, 0.0f}}, {3.7f, {0.3f, 0.4f, 0.866f}}, {28.5f, {-0.6f, -0.2f, 0.77f}},
    };
    std::mt19937_64 generator(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), wide(-1e6f, 1e6f);
    for (ZEB_VectorLevel level : Levels()) {
        ASSERT_TRUE(SetVectorLevel(level));
        for (const auto& v : views) {
            const ZEB_FDPlanScene scene(v.t);
            ZEB_FDCamera camera;
            const ZEB_FDView view = camera.Look(scene.D, 0.0);
            static ZEB_Vec3 R[ZEB_FDPlanScene::MaxRays];
            static ZEB_FDFloorHit hits[ZEB_FDPlanScene::MaxRays];
            for (int y : {-128, -1, 0, 127}) {
                view.RayRow(-256, y, 512, R);
                for (int x = 0; x < 512; ++x) {
                    ZEB_Vec3 one;
                    view.Ray(x - 256, y, one);
                    ASSERT_EQ(std::memcmp(&one, &R[x], sizeof one), 0) << "ray " << x << " " << y;
                }
                ZEB_Vec3 column[ZEB_FDGrid::Rows];
                view.RayColumn(y * 2, -128, 8, ZEB_FDGrid::Rows, column);
                for (int j = 0; j < ZEB_FDGrid::Rows; ++j) {
                    ZEB_Vec3 one;
                    view.Ray(y * 2, -128 + 8 * j, one);
                    ASSERT_EQ(std::memcmp(&one, &column[j], sizeof one), 0) << "column " << y * 2 << " ray " << j;
                }
                scene.CastMany(R, hits, 512);
                for (int x = 0; x < 512; ++x)
                    ASSERT_TRUE(SameHit(hits[x], scene.Cast(R[x]))) << Name(level) << " t=" << v.t << " " << x << " " << y;
            }
            const float special[][3] = {{0.6f, 0.0f, 0.8f}, {0.6f, -0.0f, -0.8f}, {0.0f, -1.0f, 0.0f},
                                        {0.0f, 1.0f, 0.0f}, {1e-30f, 1e-30f, 1.0f}};
            int n = 0;
            for (const auto& r : special) R[n][0] = r[0], R[n][1] = r[1], R[n][2] = r[2], ++n;
            for (; n < 67; ++n) { // 67: a partial vector at the end
                std::uniform_real_distribution<float>& d = n % 3 ? unit : wide;
                R[n][0] = d(generator), R[n][1] = d(generator), R[n][2] = d(generator);
            }
            scene.CastMany(R, hits, n);
            for (int i = 0; i < n; ++i)
                EXPECT_TRUE(SameHit(hits[i], scene.Cast(R[i]))) << Name(level) << " t=" << v.t << " ray " << i;
        }
    }
    const ZEB_FDPlanScene start(0.0f);
    const ZEB_Vec3 down[1] = {{0.0f, -1.0f, 0.0f}};
    ZEB_FDFloorHit hit;
    start.CastMany(down, &hit, 1);
    EXPECT_EQ(hit.kind, ZEB_FDFloorHit::Degenerate);
}

// The plan box against its per-pixel definition, and the voxel box against its grid
// filled ray by ray, over a few seconds of a played demo.
TEST_F(MathVector, PlanAndVoxelBoxesShowTheirRayByRayPictures)
{
    ZEB_Surface texture(256, 256), out(512, 256);
    PaintNoise(texture);
    ZEB_Surface* inputs[10] = {&texture};
    ZEB_BoxFDPlan plan;
    ZEB_BoxFDVoxel voxel;
    for (ZEB_VectorLevel level : Levels()) {
        ASSERT_TRUE(SetVectorLevel(level));
        for (float t : {0.0f, 1.3f, 31.02f}) {
            WiredFunctions wired{t, 1.0f, 1.0f};
            const ZEB_FDPlanScene scene(t);
            std::vector<uint32_t> want(512 * 256);

            ZEB_FDCamera camera = LooseBoxState().planCamera;
            plan.Trace(&out, wired.get(), inputs);
            const ZEB_FDView planView = camera.Look(scene.D, 0.0);
            for (int y = 0; y < 256; ++y) {
                for (int x = 0; x < 512; ++x) {
                    ZEB_Vec3 R;
                    planView.Ray(x - 256, y - 128, R);
                    want[y * 512 + x] = texture.pixels[ZEB_BoxFDPlan::TexelIndex(scene.Cast(R))];
                }
            }
            EXPECT_TRUE(SurfaceEquals("plan", out, want)) << Name(level) << " t=" << t;

            camera = LooseBoxState().voxelCamera;
            voxel.Trace(&out, wired.get(), inputs);
            const ZEB_FDView voxelView = camera.Look(scene.D, 0.0);
            static ZEB_FDGrid grid;
            for (int i = 0; i < ZEB_FDGrid::Columns; ++i) {
                for (int j = 0; j < ZEB_FDGrid::Rows; ++j) {
                    ZEB_Vec3 R;
                    voxelView.Ray(8 * i - 256, 8 * j - 128, R);
                    const int at = ZEB_FDGrid::At(i, j);
                    ZEB_BoxFDVoxel::Sample(scene.Cast(R), scene.C, grid.U[at], grid.V[at], grid.S[at]);
                }
            }
            grid.DrawAdditive(want.data(), texture.pixels);
            EXPECT_TRUE(SurfaceEquals("voxel", out, want)) << Name(level) << " t=" << t;
        }
    }
}

// The tunnel casts its grid a column at a time.
TEST_F(MathVector, TunnelCastsMatchTheRayByRayCast)
{
    // Rays along an axis (missed), ties between the largest components (the first
    // wins), rays of every size, and a partial vector at the end.
    std::vector<ZEB_Vec3> rays = {{0.0f, 0.0f, 1.0f},  {0.0f, -1.0f, 0.0f},    {-1.0f, 0.0f, -0.0f},
                                  {0.6f, 0.6f, 0.3f},  {0.3f, -0.6f, 0.6f},    {0.5f, 0.5f, 0.5f},
                                  {-0.6f, 0.3f, 0.6f}, {1e-30f, 1e-30f, 1.0f}, {3e-3f, 0.0f, 1.0f},
                                  {0.0f, 0.0f, 0.0f}};
    std::mt19937_64 generator(9);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), wide(-1e6f, 1e6f);
    while (rays.size() < 67) {
        std::uniform_real_distribution<float>& d = rays.size() % 3 ? unit : wide;
        rays.push_back({d(generator), d(generator), d(generator)});
    }
    const int n = static_cast<int>(rays.size());
    for (ZEB_VectorLevel level : Levels()) {
        ASSERT_TRUE(SetVectorLevel(level));
        std::vector<int32_t> U(n), V(n), S(n);
        std::unique_ptr<bool[]> missed(new bool[n]);
        ZEB_BoxFDTunnel::CastRays(rays.data(), n, U.data(), V.data(), S.data(), missed.get());
        for (int k = 0; k < n; ++k) {
            int32_t u = 0, v = 0, s = 0;
            EXPECT_EQ(missed[k], !ZEB_BoxFDTunnel::CastRay(rays[k], u, v, s)) << Name(level) << " ray " << k;
            EXPECT_EQ(U[k], u) << Name(level) << " ray " << k;
            EXPECT_EQ(V[k], v) << Name(level) << " ray " << k;
            EXPECT_EQ(S[k], s) << Name(level) << " ray " << k;
        }

        // Whole grids, near the start and far down the tunnels.
        for (float T : {0.0f, 13.7f, 2500.0f}) {
            static ZEB_FDGrid grid;
            static bool gridMissed[ZEB_FDGrid::Points];
            ZEB_BoxFDTunnel::FillGrid(T, grid, gridMissed);
            const ZEB_FDTunnelView view(T);
            for (int i = 0; i < ZEB_FDGrid::Columns; ++i) {
                for (int j = 0; j < ZEB_FDGrid::Rows; ++j) {
                    int32_t u = 0, v = 0, s = 0;
                    const int at = ZEB_FDGrid::At(i, j);
                    ASSERT_EQ(gridMissed[at], !ZEB_BoxFDTunnel::CastRay(view.Ray(i, j), u, v, s));
                    if (gridMissed[at]) continue; // filled from its neighbour (TunnelAtTimeZeroLooksAlongTheThirdAxis)
                    EXPECT_EQ(grid.U[at], u) << Name(level) << " T=" << T << " " << i << "," << j;
                    EXPECT_EQ(grid.V[at], v) << Name(level) << " T=" << T << " " << i << "," << j;
                    EXPECT_EQ(grid.S[at], s) << Name(level) << " T=" << T << " " << i << "," << j;
                }
            }
        }
    }
}

// The sphere casts a grid column at a time.
TEST_F(MathVector, SphereColumnsMatchTheRayByRayCast)
{
    // Cameras at the centre, near the wall, on it and outside; each column holds
    // random rays, the axes and a tangent ray from the camera on the wall.
    const ZEB_Vec3 cameras[] = {{0.0f, 0.0f, 0.0f},
                                {4950.0f, 0.0f, 0.0f},
                                {-1200.0f, 3300.0f, 2100.0f},
                                {0.0f, 5000.0f, 0.0f},
                                {6000.0f, 0.0f, 0.0f}};
    std::mt19937_64 generator(13);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (ZEB_VectorLevel level : Levels()) {
        ASSERT_TRUE(SetVectorLevel(level));
        for (const ZEB_Vec3& C : cameras) {
            ZEB_Vec3 R[ZEB_FDGrid::Rows] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
            for (int j = 6; j < ZEB_FDGrid::Rows; ++j) {
                R[j] = {unit(generator), unit(generator), unit(generator)};
                FDNormalise(R[j]);
            }
            int32_t U[ZEB_FDGrid::Rows], V[ZEB_FDGrid::Rows], S[ZEB_FDGrid::Rows];
            ZEB_BoxFDBoule::CastColumn(C, R, U, V, S);
            for (int j = 0; j < ZEB_FDGrid::Rows; ++j) {
                int32_t u = -1, v = -1, s = -1;
                ZEB_BoxFDBoule::CastRay(C, R[j], u, v, s);
                EXPECT_EQ(U[j], u) << Name(level) << " camera " << C[0] << " ray " << j;
                EXPECT_EQ(V[j], v) << Name(level) << " camera " << C[0] << " ray " << j;
                EXPECT_EQ(S[j], s) << Name(level) << " camera " << C[0] << " ray " << j;
            }
        }
    }
}
