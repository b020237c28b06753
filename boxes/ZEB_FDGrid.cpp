// The deformation grid's 8 x 8 block renderer, the rays through the screen and the
// camera record that aims them.
#include "boxes/ZEB_FDGrid.h"

#include "base/ZEB_Math.h"
#include "base/ZEB_Screen.h"
#include "base/ZEB_Workers.h"

#include <cmath>

namespace {

// Difference of two 16.16 or 8.8 values, wrapping like the 32-bit registers it models.
inline int32_t WrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

struct SignedLight {
    static uint32_t Apply(uint32_t texel, int32_t s)
    {
        const int32_t light = s >> 8;
        int32_t r = static_cast<int32_t>((texel >> 16) & 255) + light;
        int32_t g = static_cast<int32_t>((texel >> 8) & 255) + light;
        int32_t b = static_cast<int32_t>(texel & 255) + light;
        r = r < 0 ? 0 : (r > 255 ? 255 : r);
        g = g < 0 ? 0 : (g > 255 ? 255 : g);
        b = b < 0 ? 0 : (b > 255 ? 255 : b);
        return static_cast<uint32_t>((r << 16) | (g << 8) | b);
    }
};

struct AdditiveLight {
    static uint32_t Apply(uint32_t texel, int32_t s)
    {
        const int32_t masked = (s >> 8) & 255;
        int32_t r = static_cast<int32_t>((texel >> 16) & 255) + masked;
        int32_t g = static_cast<int32_t>((texel >> 8) & 255) + masked;
        int32_t b = static_cast<int32_t>(texel & 255) + (s >> 8);
        if (r > 255) r = 255;
        if (g > 255) g = 255;
        b = b < 0 ? 0 : (b > 255 ? 255 : b);
        return static_cast<uint32_t>((r << 16) | (g << 8) | b);
    }
};

struct Texture256 {
    static uint32_t Index(int32_t u, int32_t v) { return ((v >> 16) & 255) * 256 + ((u >> 16) & 255); }
};

struct Picture512 {
    static uint32_t Index(int32_t u, int32_t v) { return ((v >> 16) & 255) * 512 + ((u >> 15) & 511); }
};

// Fills 64 x 32 blocks of 8 x 8 pixels by linear interpolation between grid points;
// the divisions by 8 are arithmetic shifts, so negative steps round toward -infinity.
template <class Address, class Light>
void DrawBlocks(const ZEB_FDGrid& grid, uint32_t* output, const uint32_t* texture)
{
    constexpr int64_t BlockRowNanoseconds = 19'000; // 64 blocks of 8 x 8 pixels, on one core
    ForEachIndex(ZEB_FDGrid::Rows - 1, BlockRowNanoseconds, [&](int bj) {
        for (int bi = 0; bi < ZEB_FDGrid::Columns - 1; ++bi) {
            const int tl = ZEB_FDGrid::At(bi, bj), tr = ZEB_FDGrid::At(bi + 1, bj);
            const int bl = tl + 1, br = tr + 1;
            int32_t uLeft = grid.U[tl], uRight = grid.U[tr];
            int32_t vLeft = grid.V[tl], vRight = grid.V[tr];
            int32_t sLeft = grid.S[tl], sRight = grid.S[tr];
            const int32_t uLeftStep = WrapSub(grid.U[bl], grid.U[tl]) >> 3;
            const int32_t uRightStep = WrapSub(grid.U[br], grid.U[tr]) >> 3;
            const int32_t vLeftStep = WrapSub(grid.V[bl], grid.V[tl]) >> 3;
            const int32_t vRightStep = WrapSub(grid.V[br], grid.V[tr]) >> 3;
            const int32_t sLeftStep = WrapSub(grid.S[bl], grid.S[tl]) >> 3;
            const int32_t sRightStep = WrapSub(grid.S[br], grid.S[tr]) >> 3;
            uint32_t* row = output + (bj * 8) * ScreenWidth + bi * 8;
            for (int y = 0; y < 8; ++y, row += ScreenWidth) {
                const int32_t du = WrapSub(uRight, uLeft) >> 3;
                const int32_t dv = WrapSub(vRight, vLeft) >> 3;
                const int32_t ds = WrapSub(sRight, sLeft) >> 3;
                int32_t u = uLeft, v = vLeft, s = sLeft;
                for (int x = 0; x < 8; ++x) {
                    row[x] = Light::Apply(texture[Address::Index(u, v)], s);
                    u = WrapAdd(u, du);
                    v = WrapAdd(v, dv);
                    s = WrapAdd(s, ds);
                }
                uLeft = WrapAdd(uLeft, uLeftStep);
                uRight = WrapAdd(uRight, uRightStep);
                vLeft = WrapAdd(vLeft, vLeftStep);
                vRight = WrapAdd(vRight, vRightStep);
                sLeft = WrapAdd(sLeft, sLeftStep);
                sRight = WrapAdd(sRight, sRightStep);
            }
        }
    });
}

} // namespace

void ZEB_FDGrid::DrawSigned(uint32_t* output, const uint32_t* texture) const
{
    DrawBlocks<Texture256, SignedLight>(*this, output, texture);
}

void ZEB_FDGrid::DrawAdditive(uint32_t* output, const uint32_t* texture) const
{
    DrawBlocks<Texture256, AdditiveLight>(*this, output, texture);
}

void ZEB_FDGrid::DrawAdditiveHalfColumns(uint32_t* output, const uint32_t* picture) const
{
    DrawBlocks<Picture512, AdditiveLight>(*this, output, picture);
}

namespace {

// FDNormalise on three values that stay in registers: the per-pixel ray loops store
// each component once instead of reading back what they just wrote.
inline void Normalise(float& x, float& y, float& z)
{
    const float lengthSquared = x * x + y * y + z * z;
    const float inverse = static_cast<float>(1.0 / std::sqrt(static_cast<double>(lengthSquared)));
    x *= inverse;
    y *= inverse;
    z *= inverse;
}

inline void ViewRay(const ZEB_FDView& view, int x, int y, ZEB_Vec3& R)
{
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    float r0 = fx * view.A[0] + fy * view.B[0] + 256.0f * view.F[0];
    float r1 = fx * view.A[1] + fy * view.B[1] + 256.0f * view.F[1];
    float r2 = fx * view.A[2] + fy * view.B[2] + 256.0f * view.F[2];
    Normalise(r0, r1, r2);
    R = {r0, r1, r2};
}

} // namespace

void FDNormalise(ZEB_Vec3& v)
{
    Normalise(v.x, v.y, v.z);
}

void ZEB_FDView::Ray(int x, int y, ZEB_Vec3& R) const
{
    ViewRay(*this, x, y, R);
}

void ZEB_FDView::RayRow(int x0, int y, int n, ZEB_Vec3* R) const
{
    for (int i = 0; i < n; ++i) ViewRay(*this, x0 + i, y, R[i]);
}

ZEB_FDView ZEB_FDCamera::Look(const ZEB_Vec3& D, double roll)
{
    const double h = std::sqrt(static_cast<double>(D[0] * D[0] + D[1] * D[1]));
    if (h != 0.0) {
        F[0] = D[0];
        F[1] = D[1];
        F[2] = D[2];
        A[0] = static_cast<float>((D[0] * D[2]) / h);
        A[1] = static_cast<float>((D[1] * D[2]) / h);
        A[2] = static_cast<float>(-h);
        B[0] = static_cast<float>(-D[1] / h);
        B[1] = static_cast<float>(D[0] / h);
        B[2] = 0.0f;
    }
    const double k = std::sqrt(static_cast<double>(A[1] * A[1] + B[1] * B[1]));
    if (k != 0.0) {
        p = A[1];
        q = B[1] / k;
    }
    const double theta = ZebAtan2(p, q) + roll;
    const double c = ZebCos(theta), s = ZebSin(theta);
    ZEB_FDView view;
    for (int n = 0; n < 3; ++n) {
        view.A[n] = static_cast<float>(c * A[n] - s * B[n]);
        view.B[n] = static_cast<float>(s * A[n] + c * B[n]);
        view.F[n] = F[n];
    }
    return view;
}
