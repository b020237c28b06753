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

// The arrays of this size live on the stack. It must stay at least ZEB_FDGrid::Rows, since
// TunnelColumn passes a whole grid column through as one block.
constexpr int Block = 128;

// Just the first m entries of a block are filled; the rest are uninitialised and must not be read.
struct Rays {
    float x[Block], y[Block], z[Block];
};

// kind holds a ZEB_FDFloorHit::Kind as a plain int, which CastMany casts back. px and pz are 0
// unless kind is Hit.
struct Hits {
    int kind[Block];
    float px[Block], pz[Block];
};

// The m rays through (x0 + i dx, y0 + i dy), as ZEB_FDView::Ray gives them.
void RayBlock(const ZEB_FDView& view, int x0, int dx, int y0, int dy, int m, Rays& R)
{
    float lengthSquared[Block], inverse[Block];
    for (int i = 0; i < m; ++i) {
        // Each position is worked out in integers and then converted, not stepped in float, so no
        // rounding error gathers along a row and the place where a block starts can't change a
        // ray's bits.
        const float fx = static_cast<float>(x0 + i * dx), fy = static_cast<float>(y0 + i * dy);
        R.x[i] = fx * view.A[0] + fy * view.B[0] + 256.0f * view.F[0];
        R.y[i] = fx * view.A[1] + fy * view.B[1] + 256.0f * view.F[1];
        R.z[i] = fx * view.A[2] + fy * view.B[2] + 256.0f * view.F[2];
        lengthSquared[i] = R.x[i] * R.x[i] + R.y[i] * R.y[i] + R.z[i] * R.z[i];
    }
    // Same rounding as Normalise in ZEB_FDGrid.cpp: root and reciprocal in double, rounded to
    // float once.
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
    double sinZ[Block] = {}, cosX[Block] = {}; // each holds its arguments first, then goes through in place
    for (int i = 0; i < m; ++i) {
        // R.y = -0.5 gives s = 2640, and 320 + 2640 * -0.5 = -1000, the floor. R.y = 0 divides by
        // zero; the next loop replaces what comes of it before it reaches the sine and cosine.
        const float s = FlatScale(R.y[i]);
        hx[i] = FlatCoordinate(s, R.x[i], C.x);
        hz[i] = FlatCoordinate(s, R.z[i], C.z);
    }
    for (int i = 0; i < m; ++i) {
        hx[i] = R.y[i] == 0.0f ? 0.0f : hx[i];
        hz[i] = R.y[i] == 0.0f ? 0.0f : hz[i];
    }
    for (int i = 0; i < m; ++i) {
        sinZ[i] = BumpArgument(hz[i]);
        cosX[i] = BumpArgument(hx[i]);
    }
    ZebSinArray(sinZ, sinZ, m);
    ZebCosArray(cosX, cosX, m);
    for (int i = 0; i < m; ++i) h1[i] = static_cast<float>(BumpHeight(sinZ[i], cosX[i]));
    for (int i = 0; i < m; ++i) {
        // A first guess at the bumpy hit: h1 = 32 gives the fraction 0.1, so the point moves a
        // tenth of the way back to the camera. Floor and ceiling rays use the same formula.
        sz[i] = TowardCamera(BumpFraction(h1[i]), C.z, hz[i]);
        sx[i] = TowardCamera(BumpFraction(h1[i]), C.x, hx[i]);
    }
    for (int i = 0; i < m; ++i) {
        sinZ[i] = BumpArgument(sz[i]);
        cosX[i] = BumpArgument(sx[i]);
    }
    ZebSinArray(sinZ, sinZ, m);
    ZebCosArray(cosX, cosX, m);
    // The height is taken again at the guessed point for one secant step. With h1 = 32, h2 = 32
    // gives 64 - 32 = 32 and the fraction stays 0.1, while h2 = 48 gives 16 and a fraction of 0.2.
    // h1 = 0 leaves the point where it was, so h2 is 0 too and the denominator is 0.
    for (int i = 0; i < m; ++i) denominator[i] = RefinedDenominator(h1[i], BumpHeight(sinZ[i], cosX[i]));
    for (int i = 0; i < m; ++i) {
        // The division runs for a zero denominator as well; the last loop throws that result away.
        // The step starts again from the flat hit hx, hz, not from the guess sx, sz.
        const float k = RefinedFraction(h1[i], denominator[i]);
        hits.px[i] = TowardCamera(k, C.x, hx[i]);
        hits.pz[i] = TowardCamera(k, C.z, hz[i]);
    }
    for (int i = 0; i < m; ++i) {
        // Parallel has to be tested first: such a ray went through with hz = 0, so its sine, its
        // h1 and its denominator are 0 and it would otherwise count as Degenerate.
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
        // Steps of 1 in x and 0 in y walk along the row; adding start to x0 carries on where the
        // previous block ended.
        RayBlock(view, x0 + start, 1, y, 0, m, rays);
        for (int i = 0; i < m; ++i) R[start + i] = {rays.x[i], rays.y[i], rays.z[i]};
    }
}

void CastMany(const ZEB_FDPlanScene& scene, const ZEB_Vec3* R, ZEB_FDFloorHit* hits, int n)
{
    for (int start = 0; start < n; start += Block) {
        const int m = std::min(Block, n - start);
        Rays rays;
        Hits block;
        // CastBlock works on separate component arrays, so the rays are copied out of their
        // vectors first and the hits are copied back into records afterwards.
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
    // Rays, hits and texel indices of one block are finished before the next begins, so nothing as
    // long as the row is stored except the row itself.
    for (int start = 0; start < n; start += Block) {
        const int m = std::min(Block, n - start);
        Rays rays;
        Hits hits;
        RayBlock(view, x0 + start, 1, y, 0, m, rays);
        CastBlock(scene.C, rays, m, hits);
        int texel[Block];
        // FloorTexel masks both coordinates to 0..255, so the index stays within 0..65535 and the
        // texture repeats: px = 300.7, pz = 2 gives column 44 of row 2, index 556. A ray without a
        // hit reads texel 0.
        for (int i = 0; i < m; ++i) texel[i] = FloorTexel(hits.kind[i] == ZEB_FDFloorHit::Hit, hits.px[i], hits.pz[i]);
        Gather(texture, texel, m, row + start);
    }
}

// ZEB_BoxFDTunnel::CastRay of m rays. The axis a ray runs along is the one of its
// largest component, the first of equal ones; a ray along it goes through with a = 0
// and its results are replaced by zeros.
void TunnelBlock(const Rays& R, int m, int32_t* U, int32_t* V, int32_t* S, bool* missed)
{
    int axis[Block];
    float a[Block];
    double t[Block], d[Block];
    for (int i = 0; i < m; ++i) {
        // The comparisons use >= in the order x, y, z, which settles ties: (0.6, 0.6, 0.5) runs
        // along x. a then sums the squares of the other two components, the ray's squared speed
        // away from that axis.
        const float m0 = std::fabs(R.x[i]), m1 = std::fabs(R.y[i]), m2 = std::fabs(R.z[i]);
        const bool first = m0 >= m1 && m0 >= m2, second = !first && m1 >= m2;
        axis[i] = first ? 0 : second ? 1 : 2;
        const float across0 = R.y[i] * R.y[i] + R.z[i] * R.z[i];
        const float across1 = R.x[i] * R.x[i] + R.z[i] * R.z[i];
        const float across2 = R.x[i] * R.x[i] + R.y[i] * R.y[i];
        a[i] = first ? across0 : second ? across1 : across2;
    }
    // 7840000 = 1400^2: t = 1400 / sqrt(a), the distance to the tunnel wall.
    for (int i = 0; i < m; ++i) t[i] = std::sqrt(static_cast<double>(7840000.0f * a[i])) / (2.0f * a[i]);
    for (int i = 0; i < m; ++i) {
        // d is how far down the tunnel the hit lies, measured from the origin along the chosen
        // axis.
        const float along = axis[i] == 0 ? R.x[i] : axis[i] == 1 ? R.y[i] : R.z[i];
        d[i] = std::fabs(t[i] * along);
    }
    for (int i = 0; i < m; ++i) {
        // Light fades with depth: d = 1000 gives 155, stored as 155 * 256 = 39680. From about 2550
        // to 5000 it stays 0, and beyond that it goes negative: d = 6000 gives -20, stored as
        // -5120.
        const int32_t light = TruncToInt(255.0 - 0.1 * d[i]);
        const int32_t near = light >= 0 ? light * 256 : 0;
        const int32_t far = WrapShl(TruncToInt((5000.0 - d[i]) * 0.02), 8); // zero or negative: darkening
        // A ray exactly along its axis has a = 0, so t was 0 / 0. The select here and those for U
        // and V below keep that from reaching the output.
        const bool hit = a[i] != 0.0f;
        missed[i] = !hit;
        S[i] = hit ? (d[i] < 5000.0 ? near : far) : 0;
    }
    for (int i = 0; i < m; ++i) {
        // The hit point is taken relative to the origin, at one texel per 10 units, with fractions
        // dropped before the shift to 16.16. A hit at (0, 1400, 2000) gives u = 200 and v = 340,
        // which wraps to row 84 when the grid is drawn with its mask of 255.
        const double h0 = t[i] * R.x[i], h1 = t[i] * R.y[i], h2 = t[i] * R.z[i];
        const int32_t u = WrapShl(TruncToInt(0.1 * h0 + 0.1 * h2), 16);
        const int32_t v = WrapShl(TruncToInt(0.1 * h1 + 0.1 * h2), 16);
        U[i] = a[i] != 0.0f ? u : 0;
        V[i] = a[i] != 0.0f ? v : 0;
    }
}

void TunnelCasts(const ZEB_Vec3* D, int n, int32_t* U, int32_t* V, int32_t* S, bool* missed)
{
    for (int start = 0; start < n; start += Block) {
        const int m = std::min(Block, n - start);
        Rays rays;
        for (int i = 0; i < m; ++i) {
            rays.x[i] = D[start + i].x;
            rays.y[i] = D[start + i].y;
            rays.z[i] = D[start + i].z;
        }
        // The four outputs advance together, so entry i of each belongs to ray D[i].
        TunnelBlock(rays, m, U + start, V + start, S + start, missed + start);
    }
}

// Each output array must have room for all 33 rows of the column.
void TunnelColumn(const ZEB_FDTunnelView& view, int i, int32_t* U, int32_t* V, int32_t* S, bool* missed)
{
    constexpr int Rows = ZEB_FDGrid::Rows;
    static_assert(Rows <= Block);
    Rays rays;
    // Columns 0 to 64 give x from -256 to 256, and rows 0 to 32 give y from -128 to 128, both
    // relative to the screen centre.
    const float x = static_cast<float>(8 * i - 256);
    float lengthSquared[Rows], inverse[Rows];
    for (int j = 0; j < Rows; ++j) {
        const float y = static_cast<float>(8 * j - 128);
        // Unlike RayBlock, the screen offset is divided by 256 and the forward vector W is scaled
        // by view.z, so a larger view.z narrows the field of view.
        rays.x[j] = (x * view.P.x + y * view.Q.x) / 256.0f + view.z * view.W.x;
        rays.y[j] = (x * view.P.y + y * view.Q.y) / 256.0f + view.z * view.W.y;
        rays.z[j] = (x * view.P.z + y * view.Q.z) / 256.0f + view.z * view.W.z;
        lengthSquared[j] = rays.x[j] * rays.x[j] + rays.y[j] * rays.y[j] + rays.z[j] * rays.z[j];
    }
    for (int j = 0; j < Rows; ++j)
        inverse[j] = static_cast<float>(1.0 / std::sqrt(static_cast<double>(lengthSquared[j])));
    for (int j = 0; j < Rows; ++j) {
        rays.x[j] *= inverse[j];
        rays.y[j] *= inverse[j];
        rays.z[j] *= inverse[j];
    }
    TunnelBlock(rays, Rows, U, V, S, missed);
}

void RayColumn(const ZEB_FDView& view, int x, int y0, int step, int n, ZEB_Vec3* R)
{
    for (int start = 0; start < n; start += Block) {
        const int m = std::min(Block, n - start);
        Rays rays;
        // x stays fixed while y moves by step. The block's first y is start * step past y0,
        // because start counts rays, not pixels.
        RayBlock(view, x, 0, y0 + start * step, step, m, rays);
        for (int i = 0; i < m; ++i) R[start + i] = {rays.x[i], rays.y[i], rays.z[i]};
    }
}

// ZEB_BoxFDBoule::CastRay of a column's rays: both roots are taken, the far one
// where the near one is behind. A miss goes through with the hit point 0.
void SphereColumn(const ZEB_Vec3& C, const ZEB_Vec3* R, int32_t* U, int32_t* V, int32_t* S)
{
    constexpr int Rows = ZEB_FDGrid::Rows;
    float b[Rows], twiceA[Rows], delta[Rows];
    double root[Rows], s[Rows], x[Rows], y[Rows], z[Rows], angle[Rows];
    bool hit[Rows];
    // The sphere is centred on the origin with radius 5000 (25000000 is its square). A point C + s
    // R lies on it where a s^2 + b s + cc - 25000000 = 0; cc is the same for all rows.
    const float cc = C[0] * C[0] + C[1] * C[1] + C[2] * C[2];
    for (int j = 0; j < Rows; ++j) {
        // a is worked out rather than taken as 1, as a normalised ray's squared length can be
        // slightly off 1 after rounding.
        const float a = R[j][0] * R[j][0] + R[j][1] * R[j][1] + R[j][2] * R[j][2];
        b[j] = 2.0f * (C[0] * R[j][0] + C[1] * R[j][1] + C[2] * R[j][2]);
        twiceA[j] = 2.0f * a;
        delta[j] = b[j] * b[j] - 4.0f * a * (cc - 25000000.0f);
    }
    for (int j = 0; j < Rows; ++j) root[j] = std::sqrt(static_cast<double>(delta[j]));
    for (int j = 0; j < Rows; ++j) {
        // From C = (3000, 0, 0) along (1, 0, 0), delta is 100000000 and the root 10000, so the
        // roots are -8000 and 2000. The near one is behind, and the far one puts the hit at x =
        // 5000.
        const double nearRoot = (-b[j] - root[j]) / twiceA[j], farRoot = (-b[j] + root[j]) / twiceA[j];
        s[j] = nearRoot < 0.0 ? farRoot : nearRoot;
        // A delta of 0, a ray that just grazes the sphere, counts as a miss, and so does an s of 0
        // or less, where the sphere lies behind the camera.
        hit[j] = delta[j] != 0.0f && !(s[j] <= 0.0);
    }
    for (int j = 0; j < Rows; ++j) {
        x[j] = hit[j] ? C[0] + s[j] * R[j][0] : 0.0;
        y[j] = hit[j] ? C[1] + s[j] * R[j][1] : 0.0;
        z[j] = hit[j] ? C[2] + s[j] * R[j][2] : 0.0;
    }
    ZebAtan2Array(y, x, angle, Rows);
    for (int j = 0; j < Rows; ++j) {
        // Both texel coordinates are worked out for misses too, from the zero point set above, and
        // then replaced by MissedUV. The light of a miss, 256, is 1 in 8.8 fixed point; a hit adds
        // no light.
        const int32_t u = ZEB_BoxFDBoule::TexelU(angle[j]), v = ZEB_BoxFDBoule::TexelV(z[j]);
        U[j] = hit[j] ? u : ZEB_BoxFDBoule::MissedUV;
        V[j] = hit[j] ? v : ZEB_BoxFDBoule::MissedUV;
        S[j] = hit[j] ? 0 : 256;
    }
}

} // namespace

// The entries must follow the order of the fields in ZEB_FDLoops. The seven signatures all differ,
// so two swapped entries would not compile.
const ZEB_FDLoops ZEB_THIS_COPY(ZEB_FDLoops) = {RayRow,       CastMany,  PlanRow,     TunnelCasts,
                                                TunnelColumn, RayColumn, SphereColumn};
