// The deformation grid's 8 x 8 block renderer, the rays through the screen and the
// camera record that aims them.
#include "boxes/ZEB_FDGrid.h"

#include "boxes/ZEB_FDLoops.h"
#include "boxes/ZEB_GridLoops.h"

#include "base/ZEB_CodeCopy.h"
#include "base/ZEB_Math.h"

#include <cmath>

// The table entry called here pairs the 256-wide texture address with the light that keeps its
// sign for every channel; the two methods below differ from it in light or address alone.
void ZEB_FDGrid::DrawSigned(uint32_t* output, const uint32_t* texture) const
{
    ZEB_COPY_IN_USE(ZEB_GridLoops).drawSigned(*this, output, texture);
}

void ZEB_FDGrid::DrawAdditive(uint32_t* output, const uint32_t* texture) const
{
    ZEB_COPY_IN_USE(ZEB_GridLoops).drawAdditive(*this, output, texture);
}

void ZEB_FDGrid::DrawAdditiveHalfColumns(uint32_t* output, const uint32_t* picture) const
{
    ZEB_COPY_IN_USE(ZEB_GridLoops).drawAdditiveHalfColumns(*this, output, picture);
}

namespace {

// FDNormalise on three values that stay in registers: the per-pixel ray loops store
// each component once instead of reading back what they just wrote.
inline void Normalise(float& x, float& y, float& z)
{
    // The rounding order matters: a single-precision sum, root and reciprocal in double, then one
    // rounding to float. RayBlock in ZEB_FDLoops.cpp repeats it step for step, so a change here
    // must be made there too.
    const float lengthSquared = x * x + y * y + z * z;
    const float inverse = static_cast<float>(1.0 / std::sqrt(static_cast<double>(lengthSquared)));
    x *= inverse;
    y *= inverse;
    z *= inverse;
}

inline void ViewRay(const ZEB_FDView& view, int x, int y, ZEB_Vec3& R)
{
    // With unit vectors at right angles, x = -256 at the left edge against a forward length of 256
    // gives a ray 45 degrees off the axis.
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
    ZEB_COPY_IN_USE(ZEB_FDLoops).rayRow(*this, x0, y, n, R);
}

void ZEB_FDView::RayColumn(int x, int y0, int step, int n, ZEB_Vec3* R) const
{
    ZEB_COPY_IN_USE(ZEB_FDLoops).rayColumn(*this, x, y0, step, n, R);
}

ZEB_FDView ZEB_FDCamera::Look(const ZEB_Vec3& D, double roll)
{
    // h is the length of D's first two components. D = (0, 0, 1) gives 0, so the divisions are
    // skipped and F, A and B stay as the last call left them.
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
    // D = (0, 1, 0) gives A[1] = B[1] = 0 and so k = 0, which keeps the old p and q; D = (1, 0, 0)
    // gives k = 1, p = 0, q = 1.
    const double k = std::sqrt(static_cast<double>(A[1] * A[1] + B[1] * B[1]));
    if (k != 0.0) {
        p = A[1];
        q = B[1] / k;
    }
    const double theta = ZebAtan2(p, q) + roll;
    const double c = ZebCos(theta), s = ZebSin(theta);
    ZEB_FDView view;
    for (int n = 0; n < 3; ++n) {
        // The roll goes into the returned view and not back into A and B, so it doesn't build up
        // from frame to frame when a vertical D reuses them.
        view.A[n] = static_cast<float>(c * A[n] - s * B[n]);
        view.B[n] = static_cast<float>(s * A[n] + c * B[n]);
        view.F[n] = F[n];
    }
    return view;
}
