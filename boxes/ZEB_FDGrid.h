// The 65 x 33 deformation grid with its 8 x 8 block renderer, and the ray-casting
// camera record, shared by the FD boxes and the ripple deformation.
// Grid point (i, j) sits on screen pixel (8i, 8j); the last column and row lie one
// pixel past the right and bottom edges of the 512 x 256 output.
#pragma once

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
    float A[3];
    float B[3];
    float F[3];

    // The normalised ray through (x, y); x = column - 256, y = row - 128.
    void Ray(int x, int y, float R[3]) const;
    // R[i] = the ray through (x0 + i, y), 0 <= i < n, as Ray gives it.
    void RayRow(int x0, int y, int n, float (*R)[3]) const;
};

// Camera record: one per box type, kept from frame to frame, zero at start.
class ZEB_FDCamera {
public:
    float F[3] = {};
    float A[3] = {};
    float B[3] = {};
    double p = 0.0; // roll reference pair
    double q = 0.0;

    // Aims along the unit direction D with roll angle roll (radians). A vertical D
    // keeps the previous forward and screen vectors, an undefined roll reference the
    // previous (p, q).
    ZEB_FDView Look(const float D[3], double roll);
};

// Scales v to unit length: the squared length in single precision, the reciprocal
// of its square root rounded to single precision.
void FDNormalise(float v[3]);
