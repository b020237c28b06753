// The floor box's rays, casts and texels a row at a time. The rays go through in
// blocks of Block, as separate arrays of x, y and z that stay in the first-level
// cache between the loops. A loop with a condition keeps its single- and
// double-precision work apart, and the conditions are selects, so that the compiler
// vectorises each loop.
#include "boxes/ZEB_FDLoops.h"

#include "boxes/ZEB_FDFloor.h"

#include "base/ZEB_MathVector.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int Block = 64;

struct Rays {
    float x[Block], y[Block], z[Block];
};

struct Hits {
    int kind[Block];
    float px[Block], pz[Block];
};

// The m rays through (x0 + i, y), as ZEB_FDView::Ray gives them.
void RayBlock(const ZEB_FDView& view, int x0, int y, int m, Rays& R)
{
    const float fy = static_cast<float>(y);
    float lengthSquared[Block], inverse[Block];
    for (int i = 0; i < m; ++i) {
        const float fx = static_cast<float>(x0 + i);
        R.x[i] = fx * view.A[0] + fy * view.B[0] + 256.0f * view.F[0];
        R.y[i] = fx * view.A[1] + fy * view.B[1] + 256.0f * view.F[1];
        R.z[i] = fx * view.A[2] + fy * view.B[2] + 256.0f * view.F[2];
        lengthSquared[i] = R.x[i] * R.x[i] + R.y[i] * R.y[i] + R.z[i] * R.z[i];
    }
    for (int i = 0; i < m; ++i) inverse[i] = static_cast<float>(1.0 / std::sqrt(static_cast<double>(lengthSquared[i])));
    for (int i = 0; i < m; ++i) {
        R.x[i] *= inverse[i];
        R.y[i] *= inverse[i];
        R.z[i] *= inverse[i];
    }
}

// ZEB_FDPlanScene::Cast of m rays. Parallel rays go through with hx = hz = 0; their
// results are not read.
void CastBlock(const ZEB_Vec3& C, const Rays& R, int m, Hits& hits)
{
    float hx[Block], hz[Block], h1[Block], sx[Block], sz[Block], denominator[Block];
    double zArgument[Block] = {}, xArgument[Block] = {}, sinZ[Block], cosX[Block];
    for (int i = 0; i < m; ++i) {
        const float s = FlatScale(R.y[i]);
        hx[i] = FlatCoordinate(s, R.x[i], C.x);
        hz[i] = FlatCoordinate(s, R.z[i], C.z);
    }
    for (int i = 0; i < m; ++i) {
        hx[i] = R.y[i] == 0.0f ? 0.0f : hx[i];
        hz[i] = R.y[i] == 0.0f ? 0.0f : hz[i];
    }
    for (int i = 0; i < m; ++i) {
        zArgument[i] = BumpArgument(hz[i]);
        xArgument[i] = BumpArgument(hx[i]);
    }
    ZebSinArray(zArgument, sinZ, m);
    ZebCosArray(xArgument, cosX, m);
    for (int i = 0; i < m; ++i) h1[i] = static_cast<float>(BumpHeight(sinZ[i], cosX[i]));
    for (int i = 0; i < m; ++i) {
        sz[i] = TowardCamera(BumpFraction(h1[i]), C.z, hz[i]);
        sx[i] = TowardCamera(BumpFraction(h1[i]), C.x, hx[i]);
    }
    for (int i = 0; i < m; ++i) {
        zArgument[i] = BumpArgument(sz[i]);
        xArgument[i] = BumpArgument(sx[i]);
    }
    ZebSinArray(zArgument, sinZ, m);
    ZebCosArray(xArgument, cosX, m);
    for (int i = 0; i < m; ++i) denominator[i] = RefinedDenominator(h1[i], BumpHeight(sinZ[i], cosX[i]));
    for (int i = 0; i < m; ++i) {
        const float k = RefinedFraction(h1[i], denominator[i]);
        hits.px[i] = TowardCamera(k, C.x, hx[i]);
        hits.pz[i] = TowardCamera(k, C.z, hz[i]);
    }
    for (int i = 0; i < m; ++i) {
        const int kind = R.y[i] == 0.0f           ? ZEB_FDFloorHit::Parallel
                         : denominator[i] == 0.0f ? ZEB_FDFloorHit::Degenerate
                                                  : ZEB_FDFloorHit::Hit;
        hits.kind[i] = kind;
        hits.px[i] = kind == ZEB_FDFloorHit::Hit ? hits.px[i] : 0.0f;
        hits.pz[i] = kind == ZEB_FDFloorHit::Hit ? hits.pz[i] : 0.0f;
    }
}

// row[i] = texture[texel[i]]; the picture is not the row it is read into.
void Gather(const uint32_t* __restrict texture, const int* texel, int m, uint32_t* __restrict row)
{
    for (int i = 0; i < m; ++i) row[i] = texture[texel[i]];
}

void RayRow(const ZEB_FDView& view, int x0, int y, int n, ZEB_Vec3* R)
{
    for (int start = 0; start < n; start += Block) {
        const int m = std::min(Block, n - start);
        Rays rays;
        RayBlock(view, x0 + start, y, m, rays);
        for (int i = 0; i < m; ++i) R[start + i] = {rays.x[i], rays.y[i], rays.z[i]};
    }
}

void CastMany(const ZEB_FDPlanScene& scene, const ZEB_Vec3* R, ZEB_FDFloorHit* hits, int n)
{
    for (int start = 0; start < n; start += Block) {
        const int m = std::min(Block, n - start);
        Rays rays;
        Hits block;
        for (int i = 0; i < m; ++i) {
            rays.x[i] = R[start + i].x;
            rays.y[i] = R[start + i].y;
            rays.z[i] = R[start + i].z;
        }
        CastBlock(scene.C, rays, m, block);
        for (int i = 0; i < m; ++i) {
            hits[start + i].kind = static_cast<ZEB_FDFloorHit::Kind>(block.kind[i]);
            hits[start + i].px = block.px[i];
            hits[start + i].pz = block.pz[i];
        }
    }
}

void PlanRow(const ZEB_FDView& view, const ZEB_FDPlanScene& scene, int x0, int y, int n, const uint32_t* texture,
             uint32_t* row)
{
    for (int start = 0; start < n; start += Block) {
        const int m = std::min(Block, n - start);
        Rays rays;
        Hits hits;
        RayBlock(view, x0 + start, y, m, rays);
        CastBlock(scene.C, rays, m, hits);
        int texel[Block];
        for (int i = 0; i < m; ++i) texel[i] = FloorTexel(hits.kind[i] == ZEB_FDFloorHit::Hit, hits.px[i], hits.pz[i]);
        Gather(texture, texel, m, row + start);
    }
}

} // namespace

const ZEB_FDLoops ZEB_THIS_COPY(ZEB_FDLoops) = {RayRow, CastMany, PlanRow};
