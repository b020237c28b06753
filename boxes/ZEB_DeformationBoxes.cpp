// Ripple deformation over the 65 x 33 grid, and the magnifying ball drawn with the
// four-fold symmetry of its disc. Both read a 512 x 256 picture (input 0, stride 512).
#include "boxes/ZEB_DeformationBoxes.h"

#include "base/ZEB_Math.h"
#include "base/ZEB_MathVector.h"
#include "base/ZEB_Workers.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Ripples

void ZEB_BoxDeformation::FillGrid(float a, float b, float c, ZEB_FDGrid& grid)
{
    // Only 7r, 256 fx, b x 25 and 1 - b are rounded to single precision: the phase
    // joins the angle and the zoom multiplies X and Y in double.
    const double phase = a, zoom = c;
    const int32_t w = TruncToInt(b * 25.0f);
    const float unlit = 1.0f - b;
    constexpr int64_t ColumnNanoseconds = 2'000; // the grid points of one column, on one core
    constexpr int Rows = ZEB_FDGrid::Rows;
    ForEachIndex(ZEB_FDGrid::Columns, ColumnNanoseconds, [&](int i) {
        // A column's angles go through the batch cosine and sine together.
        float fxs[Rows], fys[Rows], rs[Rows];
        double angles[Rows], waves[Rows], sines[Rows];
        for (int j = 0; j < Rows; ++j) {
            fxs[j] = static_cast<float>((i - 32.5) / 26);
            fys[j] = static_cast<float>((j - 16.5) / 26);
            rs[j] = static_cast<float>(std::sqrt(static_cast<double>(fxs[j] * fxs[j] + fys[j] * fys[j])));
            angles[j] = static_cast<double>(7.0f * rs[j]) + phase;
        }
        ZebCosArray(angles, waves, Rows);
        ZebSinArray(angles, sines, Rows);
        for (int j = 0; j < Rows; ++j) {
            const float fx = fxs[j], fy = fys[j], r = rs[j];
            float nx = 0.0f, ny = 0.0f;
            if (r > 0.0f) {
                nx = fx / r;
                ny = fy / r;
            }
            const double wave = waves[j];
            const float X = static_cast<float>(wave * nx * w + 256.0f * fx);
            const float Y = static_cast<float>(wave * ny * w + 256.0f * fy);
            const double crest = 0.5 * sines[j] + 0.52;
            const int at = ZEB_FDGrid::At(i, j);
            grid.U[at] = TruncToInt((X * zoom * 0.37 + 130) * 65536);
            grid.V[at] = TruncToInt((Y * zoom * 0.74 + 128) * 65536);
            grid.S[at] = TruncToInt((b * (crest * crest) * 100 + unlit) * 256);
        }
    });
}

void ZEB_BoxDeformation::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    if (!GatesOpen(functions, Gates)) return;
    ZEB_Surface* picture = Input(inputs, 0);
    if (!HasScreenSize(output) || !HasScreenSize(picture)) return;
    const float a = Param(functions, 0);
    const float b = Param(functions, 1);
    const float c = Param(functions, 2);
    FillGrid(a, b, c, grid);
    grid.DrawAdditiveHalfColumns(output->pixels, picture->pixels);
}

// ---------------------------------------------------------------------------
// Magnifying ball

float ZEB_BouleDeforme::Factor(int i, int R)
{
    const double f = i + 0.5;
    const float d = static_cast<float>(std::sqrt(static_cast<double>(static_cast<float>(f * R))) / R);
    // 3.14159, not pi: the factor at d = 0 stays finite.
    return static_cast<float>(d * 3.14159 / (2 * ZebAcos(d) - 3.14159) + 2);
}

namespace {

// Offsets j (rows) or k (columns), from -(R - 1) to -1, for which centre + offset or
// centre - offset lies in 0..last; false when there are none.
bool VisibleOffsets(int64_t centre, int64_t last, int64_t R, int64_t& lo, int64_t& hi)
{
    bool any = false;
    const int64_t ranges[2][2] = {{-centre, last - centre}, {centre - last, centre}};
    for (const auto& range : ranges) {
        const int64_t from = std::max(range[0], -(R - 1)), to = std::min(range[1], int64_t{-1});
        if (from > to) continue;
        lo = any ? std::min(lo, from) : from;
        hi = any ? std::max(hi, to) : to;
        any = true;
    }
    return any;
}

struct Ball {
    uint32_t* out;
    const uint32_t* in;
    int64_t cx, cy, R;
    int64_t jlo, jhi, klo, khi; // visible offsets, all negative
    bool axisColumn, centreRow; // column cx and row cy lie on the surfaces
    const float* table;         // factor of index n is table[n - base]
    int64_t base;
};

inline bool Inside(int64_t x, int64_t y) { return x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight; }

template <bool Clip>
inline void Put(const Ball& ball, int64_t dx, int64_t dy, int64_t sx, int64_t sy)
{
    if (Clip && !(Inside(dx, dy) && Inside(sx, sy))) return;
    ball.out[dy * ScreenWidth + dx] = ball.in[sy * ScreenWidth + sx];
}

// Without Clip every offset is drawn and the whole square cx +- (R - 1),
// cy +- (R - 1) must lie on both surfaces; the factors are below 1, so sources
// lie between the centre and their destination.
template <bool Clip>
void DrawBall(const Ball& b)
{
    const int64_t cx = b.cx, cy = b.cy, R = b.R;
    for (int64_t j = b.jlo; j <= b.jhi; ++j) {
        const int64_t jj = j * j;
        const int64_t k0 = TruncToInt(-std::sqrt(static_cast<double>(R * R - 1 - jj)));
        for (int64_t k = std::max(k0, b.klo); k <= b.khi; ++k) {
            const float A = b.table[(jj + k * k) / R - b.base];
            const int64_t sx = TruncToInt(A * static_cast<float>(k));
            const int64_t sy = TruncToInt(A * static_cast<float>(j));
            Put<Clip>(b, cx + k, cy + j, cx + sx, cy + sy);
            Put<Clip>(b, cx - k, cy + j, cx - sx, cy + sy);
            Put<Clip>(b, cx - k, cy - j, cx - sx, cy - sy);
            Put<Clip>(b, cx + k, cy - j, cx + sx, cy - sy);
        }
        if (b.axisColumn) { // the column offset k = -1 gives the axis its source row
            const float A = b.table[(jj + 1) / R - b.base];
            const int64_t sy = TruncToInt(A * static_cast<float>(j));
            Put<Clip>(b, cx, cy + j, cx, cy + sy);
            Put<Clip>(b, cx, cy - j, cx, cy - sy);
        }
    }
    if (b.centreRow) {
        for (int64_t k = b.klo; k <= b.khi; ++k) {
            const int64_t sx = TruncToInt(static_cast<float>(k) * b.table[k * k / R - b.base]);
            Put<Clip>(b, cx + k, cy, cx + sx, cy);
            Put<Clip>(b, cx - k, cy, cx - sx, cy);
        }
    }
}

} // namespace

void ZEB_BouleDeforme::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    if (!GatesOpen(functions, Gates)) return;
    ZEB_Surface* picture = Input(inputs, 0);
    if (!HasScreenSize(output) || !HasScreenSize(picture)) return;
    Ball ball;
    ball.out = output->pixels;
    ball.in = picture->pixels;
    ball.cx = TruncToInt(Param(functions, 0));
    ball.cy = TruncToInt(Param(functions, 1));
    ball.R = TruncToInt(Param(functions, 2));
    const int64_t R = ball.R, cx = ball.cx, cy = ball.cy;
    if (R < 2) return;

    const bool inside = cx - (R - 1) >= 0 && cx + (R - 1) < ScreenWidth && cy - (R - 1) >= 0 &&
                        cy + (R - 1) < ScreenHeight;
    ball.axisColumn = cx >= 0 && cx < ScreenWidth;
    ball.centreRow = cy >= 0 && cy < ScreenHeight;
    const bool rows = VisibleOffsets(cy, ScreenHeight - 1, R, ball.jlo, ball.jhi);
    const bool columns = VisibleOffsets(cx, ScreenWidth - 1, R, ball.klo, ball.khi);
    if (!columns || (!rows && !ball.centreRow)) return;
    if (!rows) ball.jlo = 0, ball.jhi = -1; // only the centre row shows

    // The table indices the visible offsets can reach: (j^2 + k^2) div R, never above R - 1.
    const int64_t kMin = ball.axisColumn ? 1 : -ball.khi, kMax = -ball.klo;
    const int64_t jMin = ball.centreRow || !rows ? 0 : -ball.jhi, jMax = rows ? -ball.jlo : 0;
    const int64_t lo = (jMin * jMin + kMin * kMin) / R;
    const int64_t hi = std::min(R - 1, (jMax * jMax + kMax * kMax) / R);
    if (lo > hi) return;
    const size_t span = static_cast<size_t>(hi - lo + 1);
    if (factors.size() < span) factors.resize(span);
    for (int64_t n = lo; n <= hi; ++n) factors[n - lo] = Factor(static_cast<int>(n), static_cast<int>(R));
    ball.table = factors.data();
    ball.base = lo;

    if (inside) DrawBall<false>(ball);
    else DrawBall<true>(ball);
}
