// Ray-cast texture deformations (tunnel, plan, ball, voxel), cast on the grid of
// ZEB_FDGrid.h. Where a value is rounded to single precision the code says
// float(...); everything else in the casts is double.
#include "boxes/ZEB_FDBoxes.h"

#include "boxes/ZEB_FDFloor.h"
#include "boxes/ZEB_FDLoops.h"

#include "base/ZEB_CodeCopy.h"
#include "base/ZEB_Math.h"
#include "base/ZEB_MathVector.h"
#include "base/ZEB_Workers.h"

#include <cmath>

namespace {

constexpr int TextureSize = 256;

} // namespace

// ---------------------------------------------------------------------------
// Tunnel

bool ZEB_BoxFDTunnel::CastRay(const ZEB_Vec3& D, int32_t& U, int32_t& V, int32_t& S)
{
    const float m0 = std::fabs(D[0]), m1 = std::fabs(D[1]), m2 = std::fabs(D[2]);
    int axis = 2;
    if (m0 >= m1 && m0 >= m2) axis = 0;
    else if (m1 >= m2) axis = 1;
    const int o1 = axis == 0 ? 1 : 0, o2 = axis == 2 ? 1 : 2;
    const float a = D[o1] * D[o1] + D[o2] * D[o2];
    if (a == 0.0f) return false;
    // 7840000 = 1400^2: t = 1400 / sqrt(a), the distance to the tunnel wall.
    const double t = std::sqrt(static_cast<double>(7840000.0f * a)) / (2.0f * a);
    const double H[3] = {t * D[0], t * D[1], t * D[2]};
    const double d = std::fabs(H[axis]);
    if (d < 5000.0) {
        const int32_t light = TruncToInt(255.0 - 0.1 * d);
        S = light >= 0 ? light * 256 : 0;
    } else {
        S = WrapShl(TruncToInt((5000.0 - d) * 0.02), 8); // zero or negative: the far tunnel darkens
    }
    U = WrapShl(TruncToInt(0.1 * H[0] + 0.1 * H[2]), 16);
    V = WrapShl(TruncToInt(0.1 * H[1] + 0.1 * H[2]), 16);
    return true;
}

void ZEB_BoxFDTunnel::CastRays(const ZEB_Vec3* D, int n, int32_t* U, int32_t* V, int32_t* S, bool* missed)
{
    ZEB_COPY_IN_USE(ZEB_FDLoops).tunnelCasts(D, n, U, V, S, missed);
}

ZEB_FDTunnelView::ZEB_FDTunnelView(float T)
{
    const float a1 = static_cast<float>(T * 0.13);
    const float a2 = static_cast<float>(T * 0.07);
    const float a3 = static_cast<float>(T * 0.1);
    const double c1 = ZebCos(a1), s1 = ZebSin(a1);
    const double c2 = ZebCos(a2), s2 = ZebSin(a2);
    const double c3 = ZebCos(a3), s3 = ZebSin(a3);
    P = {static_cast<float>(c1 * c2), static_cast<float>(c1 * s2), static_cast<float>(s1)};
    Q = {static_cast<float>(-c2 * s1 * s3 - s2 * c3), static_cast<float>(c2 * c3 - s1 * s2 * s3),
         static_cast<float>(c1 * s3)};
    W = {P[1] * Q[2] - P[2] * Q[1], P[2] * Q[0] - P[0] * Q[2], P[0] * Q[1] - P[1] * Q[0]};
    z = static_cast<float>(0.75 + 0.6 * ZebSin(T * 0.1));
}

ZEB_Vec3 ZEB_FDTunnelView::Ray(int i, int j) const
{
    const float x = static_cast<float>(8 * i - 256), y = static_cast<float>(8 * j - 128);
    ZEB_Vec3 D;
    for (int n = 0; n < 3; ++n) D[n] = (x * P[n] + y * Q[n]) / 256.0f + z * W[n];
    FDNormalise(D);
    return D;
}

void ZEB_BoxFDTunnel::FillGrid(float T, ZEB_FDGrid& grid, bool (&missed)[ZEB_FDGrid::Points])
{
    const ZEB_FDTunnelView view(T);
    const ZEB_FDLoops& loops = ZEB_COPY_IN_USE(ZEB_FDLoops);
    // Its columns cost about 150 ns each, but split, the cast keeps the threads
    // polling for the block renderer that follows instead of leaving them asleep.
    constexpr int64_t TunnelColumnNanoseconds = 2'000;
    ForEachIndex(ZEB_FDGrid::Columns, TunnelColumnNanoseconds, [&](int i) {
        const int at = ZEB_FDGrid::At(i, 0); // a column's points are consecutive
        loops.tunnelColumn(view, i, grid.U + at, grid.V + at, grid.S + at, missed + at);
    });
    // A ray along its tunnel's axis never meets the wall: it takes no light and the
    // texture coordinates of the point cast before it, row by row, which fit the
    // picture around it.
    int32_t lastU = 0, lastV = 0;
    for (int j = 0; j < ZEB_FDGrid::Rows; ++j) {
        for (int i = 0; i < ZEB_FDGrid::Columns; ++i) {
            const int at = ZEB_FDGrid::At(i, j);
            if (missed[at]) grid.U[at] = lastU, grid.V[at] = lastV;
            lastU = grid.U[at];
            lastV = grid.V[at];
        }
    }
}

void ZEB_BoxFDTunnel::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    if (!GatesOpen(functions, Gates)) return;
    ZEB_Surface* texture = Input(inputs, 0);
    if (!HasScreenSize(output) || !HasSize(texture, TextureSize, TextureSize)) return;
    const float T = Param(functions, 0) * 8.0f;
    FillGrid(T, grid, missed);
    grid.DrawSigned(output->pixels, texture->pixels);
}

// ---------------------------------------------------------------------------
// Plan and voxel: floor at y = -1000, ceiling at y = 1000, camera at height 320.

ZEB_FDPlanScene::ZEB_FDPlanScene(float t)
{
    C[0] = static_cast<float>(1000.0 * ZebCos(0.3 * t));
    C[1] = 320.0f;
    C[2] = static_cast<float>(1000.0 * ZebSin(0.3 * t));
    D[0] = static_cast<float>(5000.0 * ZebCos(0.13 * t)) - C[0];
    D[1] = 4680.0f;
    D[2] = static_cast<float>(5000.0 * ZebSin(0.11 * t)) - C[2];
    FDNormalise(D);
}

namespace {

// Where ray R (R[1] != 0) meets the flat floor or ceiling.
inline void FlatHit(const ZEB_Vec3& C, const ZEB_Vec3& R, float& hx, float& hz)
{
    const float s = FlatScale(R[1]);
    hx = FlatCoordinate(s, R[0], C[0]);
    hz = FlatCoordinate(s, R[2], C[2]);
}

// The hit from both bump heights: h1 at the flat hit, h2 at the refined point.
inline void FinishHit(const ZEB_Vec3& C, float hx, float hz, float h1, double h2, ZEB_FDFloorHit& hit)
{
    const float denominator = RefinedDenominator(h1, h2);
    if (denominator == 0.0f) {
        hit.kind = ZEB_FDFloorHit::Degenerate;
        return;
    }
    const float k = RefinedFraction(h1, denominator);
    hit.kind = ZEB_FDFloorHit::Hit;
    hit.px = TowardCamera(k, C[0], hx);
    hit.pz = TowardCamera(k, C[2], hz);
}

} // namespace

ZEB_FDFloorHit ZEB_FDPlanScene::Cast(const ZEB_Vec3& R) const
{
    ZEB_FDFloorHit hit;
    if (R[1] == 0.0f) {
        hit.kind = ZEB_FDFloorHit::Parallel;
        return hit;
    }
    float hx, hz;
    FlatHit(C, R, hx, hz);
    const float h1 = static_cast<float>(BumpHeight(ZebSin(BumpArgument(hz)), ZebCos(BumpArgument(hx))));
    const float sz = TowardCamera(BumpFraction(h1), C[2], hz);
    const float sx = TowardCamera(BumpFraction(h1), C[0], hx);
    FinishHit(C, hx, hz, h1, BumpHeight(ZebSin(BumpArgument(sz)), ZebCos(BumpArgument(sx))), hit);
    return hit;
}

void ZEB_FDPlanScene::CastMany(const ZEB_Vec3* R, ZEB_FDFloorHit* hits, int n) const
{
    ZEB_COPY_IN_USE(ZEB_FDLoops).castMany(*this, R, hits, n);
}

int ZEB_BoxFDPlan::TexelIndex(const ZEB_FDFloorHit& hit)
{
    return FloorTexel(hit.kind == ZEB_FDFloorHit::Hit, hit.px, hit.pz);
}

void ZEB_BoxFDPlan::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    if (!GatesOpen(functions, Gates)) return;
    ZEB_Surface* texture = Input(inputs, 0);
    if (!HasScreenSize(output) || !HasSize(texture, TextureSize, TextureSize)) return;
    const ZEB_FDPlanScene scene(Param(functions, 0));
    const ZEB_FDView view = Shared().planCamera.Look(scene.D, 0.0);
    const uint32_t* tex = texture->pixels;
    const ZEB_FDLoops& loops = ZEB_COPY_IN_USE(ZEB_FDLoops);
    constexpr int64_t PlanRowNanoseconds = 7'500; // a screen row of rays and floor casts, on one core
    ForEachIndex(ScreenHeight, PlanRowNanoseconds, [&](int y) {
        loops.planRow(view, scene, -256, y - 128, ScreenWidth, tex, output->pixels + y * ScreenWidth);
    });
}

void ZEB_BoxFDVoxel::Sample(const ZEB_FDFloorHit& hit, const ZEB_Vec3& C, int32_t& U, int32_t& V, int32_t& S)
{
    switch (hit.kind) {
    case ZEB_FDFloorHit::Parallel:
        U = V = 0x7F00;
        S = 0xFF00;
        return;
    case ZEB_FDFloorHit::Degenerate: // texel (0, 0), no light
        U = V = S = 0;
        return;
    case ZEB_FDFloorHit::Hit:
        break;
    }
    U = TruncToInt(hit.px * 10240.0f); // one texel spans 6.4 scene units
    V = TruncToInt(hit.pz * 10240.0f);
    const float dx = hit.px - C[0], dz = hit.pz - C[2];
    const int32_t n = TruncToInt(0.05 * std::sqrt(static_cast<double>(dx * dx + dz * dz)));
    S = n > 255 ? 0xFF00 : n * 256;
}

void ZEB_BoxFDVoxel::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    if (!GatesOpen(functions, Gates)) return;
    ZEB_Surface* texture = Input(inputs, 0);
    if (!HasScreenSize(output) || !HasSize(texture, TextureSize, TextureSize)) return;
    const ZEB_FDPlanScene scene(Param(functions, 0));
    const ZEB_FDView view = Shared().voxelCamera.Look(scene.D, 0.0);
    constexpr int64_t VoxelColumnNanoseconds = 1'000; // the grid points of one column, on one core
    ForEachIndex(ZEB_FDGrid::Columns, VoxelColumnNanoseconds, [&](int i) {
        ZEB_Vec3 R[ZEB_FDGrid::Rows];
        ZEB_FDFloorHit hits[ZEB_FDGrid::Rows];
        view.RayColumn(8 * i - 256, -128, 8, ZEB_FDGrid::Rows, R);
        scene.CastMany(R, hits, ZEB_FDGrid::Rows);
        for (int j = 0; j < ZEB_FDGrid::Rows; ++j) {
            const int at = ZEB_FDGrid::At(i, j);
            Sample(hits[j], scene.C, grid.U[at], grid.V[at], grid.S[at]);
        }
    });
    grid.DrawAdditive(output->pixels, texture->pixels);
}

// ---------------------------------------------------------------------------
// Ball: the camera flies inside a sphere of radius 5000 about the origin.

namespace {

// Where ray R from C leaves the sphere of radius 5000: false for a miss.
bool SphereHit(const ZEB_Vec3& C, const ZEB_Vec3& R, double (&H)[3])
{
    const float a = R[0] * R[0] + R[1] * R[1] + R[2] * R[2];
    const float b = 2.0f * (C[0] * R[0] + C[1] * R[1] + C[2] * R[2]);
    const float cc = C[0] * C[0] + C[1] * C[1] + C[2] * C[2];
    const float delta = b * b - 4.0f * a * (cc - 25000000.0f);
    // A tangent ray (delta = 0) misses. A negative delta, never met from inside the
    // sphere, gives NaN roots, which count as a hit and read as coordinates 0.
    if (delta == 0.0f) return false;
    const double root = std::sqrt(static_cast<double>(delta));
    double s = (-b - root) / (2.0f * a);
    if (s < 0.0) s = (-b + root) / (2.0f * a);
    if (s <= 0.0) return false;
    H[0] = C[0] + s * R[0];
    H[1] = C[1] + s * R[1];
    H[2] = C[2] + s * R[2];
    return true;
}

} // namespace

void ZEB_BoxFDBoule::CastRay(const ZEB_Vec3& C, const ZEB_Vec3& R, int32_t& U, int32_t& V, int32_t& S)
{
    double H[3];
    if (!SphereHit(C, R, H)) {
        U = V = MissedUV;
        S = 256;
        return;
    }
    U = TexelU(ZebAtan2(H[1], H[0]));
    V = TexelV(H[2]);
    S = 0;
}

void ZEB_BoxFDBoule::CastColumn(const ZEB_Vec3& C, const ZEB_Vec3 (&R)[ZEB_FDGrid::Rows], int32_t* U, int32_t* V,
                                int32_t* S)
{
    ZEB_COPY_IN_USE(ZEB_FDLoops).sphereColumn(C, R, U, V, S);
}

void ZEB_BoxFDBoule::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    if (!GatesOpen(functions, Gates)) return;
    ZEB_Surface* texture = Input(inputs, 0);
    if (!HasScreenSize(output) || !HasSize(texture, TextureSize, TextureSize)) return;
    const double t = Param(functions, 0);
    const ZEB_Vec3 C{static_cast<float>(4950.0 * ZebCos(0.3 * t) * ZebCos(0.01 * t)),
                     static_cast<float>(4950.0 * ZebCos(0.01 * t) * ZebSin(0.3 * t)), 0.0f};
    const ZEB_Vec3 G{static_cast<float>(2000.0 * ZebCos(0.5 * t)), static_cast<float>(2000.0 * ZebSin(0.63 * t)),
                     static_cast<float>(2000.0 * ZebSin(0.3 * t))};
    ZEB_Vec3 D{G[0] - C[0], G[1] - C[1], G[2] - C[2]};
    FDNormalise(D);
    const float roll = static_cast<float>(6.28 * ZebSin(0.03 * t) * ZebCos(0.05 * t));
    const ZEB_FDView view = Shared().bouleCamera.Look(D, roll);
    // About 350 ns a column; split for the same reason as the tunnel's cast.
    constexpr int64_t BouleColumnNanoseconds = 2'000;
    ForEachIndex(ZEB_FDGrid::Columns, BouleColumnNanoseconds, [&](int i) {
        ZEB_Vec3 R[ZEB_FDGrid::Rows];
        view.RayColumn(8 * i - 256, -128, 8, ZEB_FDGrid::Rows, R);
        const int at = ZEB_FDGrid::At(i, 0); // a column's points are consecutive
        CastColumn(C, R, grid.U + at, grid.V + at, grid.S + at);
    });
    grid.DrawAdditive(output->pixels, texture->pixels);
}
