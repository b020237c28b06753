// The fog's rays, the tunnel's columns and remap, and the twisted column's rows. A fog ray's 64
// voxels stand at start + k step (modulo 2^32, as stepping k times gives) and its
// channel sums are integers, so the compiler may take the voxels several at a time,
// in any order.
#include "boxes/ZEB_VoxelLoops.h"

#include "base/ZEB_Math.h"
#include "base/ZEB_Screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

void FogRow(const ZEB_BoxVoxelEffect::Camera& cam, const float (&advance)[3], double s, const uint32_t* voxels, int r,
            uint32_t* row)
{
    const double yy = (r - 128) / 256.0;
    float p[3];
    for (int k = 0; k < 3; ++k) p[k] = static_cast<float>((cam.centre[k] + s * (yy * cam.v[k] - cam.u[k])) * 65536.0);
    for (int i = 0; i < 128; ++i) {
        int32_t q[3], d[3], step[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = p[k] + advance[k];
            q[k] = TruncToInt(p[k]);
            d[k] = WrapAdd(q[k], -cam.eye[k]);
        }
        const int32_t n = WrapAdd(WrapAdd(WrapMul(d[0], d[0]), WrapMul(d[1], d[1])), WrapMul(d[2], d[2]));
        const float f = static_cast<float>(cam.step / std::sqrt(static_cast<double>(n)));
        for (int k = 0; k < 3; ++k) step[k] = TruncToInt(static_cast<double>(f) * d[k]);

        uint32_t red = 0, green = 0, blue = 0;
        for (int sample = 0; sample < 64; ++sample) {
            const int32_t x = WrapAdd(q[0], WrapMul(sample, step[0]));
            const int32_t y = WrapAdd(q[1], WrapMul(sample, step[1]));
            const int32_t z = WrapAdd(q[2], WrapMul(sample, step[2]));
            const uint32_t colour = voxels[((z >> 16) & 63) * 4096 + ((y >> 16) & 63) * 64 + ((x >> 16) & 63)];
            red += (colour >> 16) & 255;
            green += (colour >> 8) & 255;
            blue += colour & 255;
        }
        row[4 * i] = (red >> 6) << 16 | (green >> 6) << 8 | (blue >> 6);
    }
}

// The tunnel's columns are drawn from the far end: a row keeps the colour of the
// last depth whose span (between its height and the height in front) covers it,
// and the rows the later depths cover always form one interval (a column's heights
// are a path), so walking back each depth adds only the rows just below or just
// above that interval, and every row is written once. Neighbouring columns are the
// lanes of one vector (the compiler's generic vectors, as wide as this copy's
// registers).
using Tunnel = ZEB_BoxVoxelTunnel;
constexpr int PolarWidth = 512;
constexpr uint32_t MapCells = Tunnel::HeightSide * Tunnel::HeightSide;
#if defined(ZEB_CODE_COPY_V4)
constexpr int LaneCount = 16;
#elif defined(ZEB_CODE_COPY_V3)
constexpr int LaneCount = 8;
#else
constexpr int LaneCount = 4;
#endif
static_assert(Tunnel::BlockColumns % LaneCount == 0);

typedef int32_t Lanes __attribute__((vector_size(4 * LaneCount)));
typedef uint32_t UnsignedLanes __attribute__((vector_size(4 * LaneCount)));
typedef uint8_t ByteLanes __attribute__((vector_size(LaneCount)));

template <typename Vector, typename Element>
Vector LoadLanes(const Element* from)
{
    Vector v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

// mask lanes are all ones or all zeros.
Lanes Select(Lanes mask, Lanes yes, Lanes no)
{
    return (yes & mask) | (no & ~mask);
}
Lanes Min(Lanes a, Lanes b)
{
    return Select(a < b, a, b);
}
Lanes Max(Lanes a, Lanes b)
{
    return Select(a > b, a, b);
}

// Lane i exchanged with lane i ^ step.
template <int Step, size_t... I>
Lanes SwapLanes(Lanes v, std::index_sequence<I...>)
{
    return __builtin_shufflevector(v, v, static_cast<int>(I ^ Step)...);
}

// The lowest (or, with Max, highest) lane, in every lane.
template <Lanes (*Pick)(Lanes, Lanes), int Step = LaneCount / 2>
Lanes AcrossLanes(Lanes v)
{
    if constexpr (Step == 0) {
        return v;
    } else {
        return AcrossLanes<Pick, Step / 2>(Pick(v, SwapLanes<Step>(v, std::make_index_sequence<LaneCount>())));
    }
}

// The first map cell under the lanes from column firstColumn at depth d; the
// lanes that run over the map's end wrap to its start.
uint32_t FirstCell(const Tunnel::Terrain& terrain, int d, int firstColumn)
{
    return (terrain.rowStart[d - Tunnel::NearDepth] + static_cast<uint32_t>(firstColumn)) & (MapCells - 1);
}

// The map's cells (or texels) from first on, in the lanes.
template <typename Vector, typename Element>
Vector MapLanes(const Element* cells, uint32_t first)
{
    if (first + LaneCount <= MapCells) return LoadLanes<Vector>(cells + first);
    Vector v;
    for (int c = 0; c < LaneCount; ++c) v[c] = cells[(first + c) & (MapCells - 1)];
    return v;
}

Lanes TunnelHeights(const Tunnel::Terrain& terrain, int d, int firstColumn)
{
    const ByteLanes ground = MapLanes<ByteLanes>(terrain.heights, FirstCell(terrain, d, firstColumn));
    const Lanes height = d - ((__builtin_convertvector(ground, Lanes) * d) >> 9);
    return Min(Max(height, Lanes{} + 0), Lanes{} + 255);
}

// The texels of depth d, darkened near the viewer (by what is left of 210 after 8
// a depth) and lightened far away (by 2 a depth beyond 110); a shaded colour loses
// its top byte.
UnsignedLanes TunnelColours(const Tunnel::Terrain& terrain, int d, int firstColumn)
{
    const UnsignedLanes texel = MapLanes<UnsignedLanes>(terrain.texture, FirstCell(terrain, d, firstColumn));
    if (d >= 75 && d <= 110) return texel;
    const int lower = d < 75 ? std::max(210 - 8 * (d - 45), 0) : 0;
    const int raise = d > 110 ? 2 * (d - 110) : 0;
    const auto shade = [lower, raise](UnsignedLanes channel) {
        const Lanes value = __builtin_convertvector(channel & 255u, Lanes);
        return __builtin_convertvector(Min(Max(value - lower, Lanes{} + 0) + raise, Lanes{} + 255), UnsignedLanes);
    };
    return shade(texel >> 16) << 16 | shade(texel >> 8) << 8 | shade(texel);
}

// Lane c gets colour[c] in its rows start[c] .. start[c] + count[c]; the rows are
// rewritten whole, their new cells picked by mask, with no branch per cell. Only
// the rows some lane adds are visited.
void PaintRuns(uint32_t* polar, Lanes start, Lanes count, UnsignedLanes colour)
{
    const Lanes some = count > 0;
    const int first = AcrossLanes<Min>(Select(some, start, Lanes{} + 256))[0];
    const int last = AcrossLanes<Max>(Select(some, start + count, Lanes{} + 0))[0];
    const UnsignedLanes length = __builtin_convertvector(count, UnsignedLanes);
    for (int r = first; r < last; ++r) {
        uint32_t* row = polar + r * PolarWidth;
        const UnsignedLanes offset = __builtin_convertvector(r - start, UnsignedLanes);
        const UnsignedLanes inRun = __builtin_convertvector(offset < length, UnsignedLanes);
        const UnsignedLanes cells = (LoadLanes<UnsignedLanes>(row) & ~inRun) | (colour & inRun);
        std::memcpy(row, &cells, sizeof cells);
    }
}

void DrawTunnelLanes(const Tunnel::Terrain& terrain, uint32_t* polar, int firstColumn)
{
    // Per column, the rows the depths beyond d cover: [lo, hi).
    Lanes lo = TunnelHeights(terrain, Tunnel::FarDepth, firstColumn);
    Lanes hi = lo;
    for (int d = Tunnel::FarDepth; d >= Tunnel::NearDepth; --d) {
        // The heights of depth d - 1; the first depth's span starts at NearDepth.
        const Lanes front = d > Tunnel::NearDepth ? TunnelHeights(terrain, d - 1, firstColumn)
                                                  : Lanes{} + Tunnel::NearDepth;
        const UnsignedLanes colour = TunnelColours(terrain, d, firstColumn);
        const Lanes newLo = Min(lo, front), newHi = Max(hi, front);
        PaintRuns(polar + firstColumn, newLo, lo - newLo, colour);
        PaintRuns(polar + firstColumn, hi, newHi - hi, colour);
        lo = newLo;
        hi = newHi;
    }
}

void TunnelColumns(const Tunnel::Terrain& terrain, uint32_t* polar, int firstColumn)
{
    for (int r = 0; r < Tunnel::ClearedRows; ++r)
        std::fill_n(polar + r * PolarWidth + firstColumn, Tunnel::BlockColumns, 0u);
    for (int c = 0; c < Tunnel::BlockColumns; c += LaneCount) DrawTunnelLanes(terrain, polar, firstColumn + c);
}

void RemapRow(const uint32_t* __restrict polar, const uint32_t* __restrict table, uint32_t* __restrict output, int y)
{
    for (int i = y * ScreenWidth; i < (y + 1) * ScreenWidth; ++i) output[i] = polar[table[i]];
}

using TwistTables = ZEB_VoxelLoops::TwistTables;
using TwistSample = ZEB_VoxelLoops::TwistSample;

TwistSample ProjectTwistSample(const TwistTables& tables, int x, int v, const ZEB_BoxVoxelTwist::AngleTerms& angle,
                               float rho, int c)
{
    const int u = angle.u + c;
    const int base = (v & 255) * 256;
    const int idx = base + (u & 255);

    const float radial = angle.radialCos * rho;
    const int column = std::clamp(TruncToInt(radial * (tables.heights[idx] * 0.25 + 64.0) + 255.0), 0, ScreenWidth - 1);

    const float s = angle.s;
    const float c2 = angle.c2;
    const float* n = tables.normals + idx * 3;
    const int p = TruncToInt(400.0f * (n[0] * s - n[2] * c2));
    const int q = TruncToInt(400.0f * (s * n[2] + n[0] * c2));
    const int y = TruncToInt(400.0f * n[1]);
    const int l = (p * (column - 256) + y * (x - 128) - 160 * q) >> 8;
    return TwistSample{column, l < 0 ? -l : 0, u, base};
}

void DrawTwistSpan(uint32_t* output, const uint32_t* texture, int x, const TwistSample& previous,
                   const TwistSample& next)
{
    if (previous.column == next.column) return;
    const TwistSample& lo = previous.column < next.column ? previous : next;
    const TwistSample& hi = previous.column < next.column ? next : previous;
    const int n = hi.column - lo.column;
    // 8.8 fixed point light and texture column.
    const int lightStep = (hi.light - lo.light) * 256 / n;
    const int uStep = (hi.u - lo.u) * 256 / n;
    int light = lo.light * 256;
    int w = lo.u * 256;
    const int base = previous.base;
    uint32_t* row = output + x * ScreenWidth + lo.column;
    for (int k = 0; k < n; ++k) {
        const uint32_t texel = texture[(base + ((w >> 8) & 255)) & 65535];
        const uint32_t red = std::min<uint32_t>((static_cast<uint32_t>(light) * ((texel >> 16) & 255)) >> 16, 255);
        const uint32_t green = std::min<uint32_t>((static_cast<uint32_t>(light) * ((texel >> 8) & 255)) >> 16, 255);
        const uint32_t blue = std::min<uint32_t>((static_cast<uint32_t>(light) * (texel & 255)) >> 16, 255);
        row[k] = red << 16 | green << 8 | blue;
        light += lightStep;
        w += uStep;
    }
}

void TwistRow(const TwistTables& tables, uint32_t* output, const uint32_t* texture, int x, int v, float rho, int c)
{
    const ZEB_BoxVoxelTwist::AngleTerms* angle = tables.angles;
    for (int half = 0; half < 2; ++half) {
        TwistSample previous = ProjectTwistSample(tables, x, v, *angle++, rho, c);
        for (int k = 0; k < ZEB_BoxVoxelTwist::HalfSteps; ++k) {
            const TwistSample next = ProjectTwistSample(tables, x, v, *angle++, rho, c);
            DrawTwistSpan(output, texture, x, previous, next);
            previous = next;
        }
    }
}

} // namespace

const ZEB_VoxelLoops ZEB_THIS_COPY(ZEB_VoxelLoops) = {FogRow,        TunnelColumns, RemapRow, ProjectTwistSample,
                                                      DrawTwistSpan, TwistRow};
