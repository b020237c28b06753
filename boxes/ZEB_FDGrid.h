// The 65 x 33 deformation grid with its 8 x 8 block renderer, and the ray-casting
// camera record, shared by the FD boxes and the ripple deformation.
// Grid point (i, j) sits on screen pixel (8i, 8j); the last column and row lie one
// pixel past the right and bottom edges of the 512 x 256 output.
#pragma once

#include "base/ZEB_Vector3.h"

#include <cstdint>

class ZEB_FDGrid {
public:
    static constexpr int Columns = 65;
    static constexpr int Rows = 33;
    static constexpr int Points = Columns * Rows;

    // Column-major: point (i, j) is element i * 33 + j.
    static constexpr int At(int i, int j) { return i * Rows + j; }

    int32_t U[Points] = {}; // texture column, 16.16 fixed point
    int32_t V[Points] = {}; // texture row, 16.16 fixed point
    int32_t S[Points] = {}; // light, 8.8 fixed point (its integer part is added to the texel)

    // Each draws all 512 x 256 pixels of output (row stride 512) from the grid.
    // Texel: texture[((V >> 16) & 255) * 256 + ((U >> 16) & 255)], texture stride 256.
    // Signed light: every channel + (S >> 8), clamped to 0..255.
    void DrawSigned(uint32_t* output, const uint32_t* texture) const;
    // Additive light: red and green + ((S >> 8) & 255), blue + (S >> 8), clipped to 255
    // (blue also to 0, so a negative light never spills into the other channels).
    void DrawAdditive(uint32_t* output, const uint32_t* texture) const;
    // Additive light over a 512-wide picture: U counts half-columns, the texel is
    // picture[((V >> 16) & 255) * 512 + ((U >> 15) & 511)].
    void DrawAdditiveHalfColumns(uint32_t* output, const uint32_t* picture) const;
};

// The screen basis a camera record yields for one frame: the ray through screen
// point (x, y), relative to the screen centre (256, 128), is x*A + y*B + 256*F.
struct ZEB_FDView {
    ZEB_Vec3 A;
    ZEB_Vec3 B;
    ZEB_Vec3 F;

    // The normalised ray through (x, y); x = column - 256, y = row - 128.
    void Ray(int x, int y, ZEB_Vec3& R) const;
    // R[i] = the ray through (x0 + i, y), 0 <= i < n, as Ray gives it.
    void RayRow(int x0, int y, int n, ZEB_Vec3* R) const;
    // R[j] = the ray through (x, y0 + j step), 0 <= j < n, as Ray gives it.
    void RayColumn(int x, int y0, int step, int n, ZEB_Vec3* R) const;
};

// Camera record: one per box type, kept from frame to frame, zero at start.
class ZEB_FDCamera {
public:
    ZEB_Vec3 F{};
    ZEB_Vec3 A{};
    ZEB_Vec3 B{};
    double p = 0.0; // roll reference pair
    double q = 0.0;

    // Aims along the unit direction D with roll angle roll (radians). A vertical D
    // keeps the previous forward and screen vectors, an undefined roll reference the
    // previous (p, q). ZEB_BoxObjet3D::BuildViewMatrix builds the same basis but
    // stays apart on purpose: it divides in single precision where this divides by
    // a double length, and falls back differently, so neither can serve the other
    // without moving pixels.
    ZEB_FDView Look(const ZEB_Vec3& D, double roll);
};

// Scales v to unit length: the squared length in single precision, the reciprocal
// of its square root rounded to single precision.
void FDNormalise(ZEB_Vec3& v);
