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
#include <limits>
#include <utility>

#if defined(__AVX2__)
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 takes the undefined inputs of some AVX-512 intrinsics for uninitialised ones.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

namespace {

// The mean of two colours, each channel rounded down, and the top byte cleared:
// halving the bits where they differ (each channel's lowest bit dropped, so that
// nothing crosses into the channel below) and adding the bits they share.
uint32_t Average(uint32_t p, uint32_t q)
{
    return ((p & q) + (((p ^ q) & 0xFEFEFEFEu) >> 1)) & 0xFFFFFFu;
}

void FogFillAcross(uint32_t* __restrict row)
{
    for (int i = 0; i < 127; ++i) {
        const uint32_t p = row[4 * i];
        const uint32_t q = row[4 * i + 4];
        const uint32_t m = Average(p, q);
        row[4 * i + 1] = Average(p, m);
        row[4 * i + 2] = m;
        row[4 * i + 3] = Average(q, m);
    }
    std::fill(row + ScreenWidth - 4, row + ScreenWidth, 0u);
}

void FogFillBetween(uint32_t* __restrict row)
{
    const uint32_t* above = row - 4 * ScreenWidth;
    uint32_t* __restrict first = row - 3 * ScreenWidth;
    uint32_t* __restrict second = row - 2 * ScreenWidth;
    uint32_t* __restrict third = row - ScreenWidth;
    for (int x = 0; x < ScreenWidth; ++x) {
        const uint32_t p = above[x];
        const uint32_t q = row[x];
        const uint32_t m = Average(p, q);
        first[x] = Average(p, m);
        second[x] = m;
        third[x] = Average(q, m);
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
[[maybe_unused]] Lanes Add(Lanes a, Lanes b)
{
    return a + b;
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

// clamp(TruncToInt(position), 0, ScreenWidth - 1), as selects the compiler can
// take several lanes at a time: NaN and what lies left of column 0 give 0.
int ColumnAt(double position)
{
    constexpr double Last = ScreenWidth - 1;
    return static_cast<int>(position > 0.0 ? (position < Last ? position : Last) : 0.0);
}

TwistSample SampleAt(const TwistTables& tables, int x, int base, const ZEB_BoxVoxelTwist::AngleTerms& angle, float rho,
                     int c)
{
    const int u = angle.u + c;
    const int idx = base + (u & 255);

    const float radial = angle.radialCos * rho;
    const int column = ColumnAt(radial * (tables.heights[idx] * 0.25 + 64.0) + 255.0);

    const float s = angle.s;
    const float c2 = angle.c2;
    const float* n = tables.normals + idx * 3;
    const int p = TruncToInt(400.0f * (n[0] * s - n[2] * c2));
    const int q = TruncToInt(400.0f * (s * n[2] + n[0] * c2));
    const int y = TruncToInt(400.0f * n[1]);
    const int l = (p * (column - 256) + y * (x - 128) - 160 * q) >> 8;
    return TwistSample{column, l < 0 ? -l : 0, u, base};
}

TwistSample ProjectTwistSample(const TwistTables& tables, int x, int v, const ZEB_BoxVoxelTwist::AngleTerms& angle,
                               float rho, int c)
{
    return SampleAt(tables, x, (v & 255) * 256, angle, rho, c);
}

// The pixels between two samples of a row, from the one further left: count of
// them from column first, with 8.8 fixed point light and texture column starting
// at light and w and stepping by lightStep and uStep.
struct Span {
    int first, count, light, lightStep, w, uStep;
};

// (difference * 256) / count as integer division truncates: |difference * 256| <
// 2^31 and count < 2^10, so the quotient in double precision lies within 2^-22 of
// the exact one, which is an integer or at least 1 / count from one; and division
// in double precision can be taken several lanes at a time.
int StepOf(int difference, int count)
{
    return static_cast<int>(static_cast<double>(difference * 256) / count);
}

Span SpanOf(const TwistSample& previous, const TwistSample& next)
{
    const bool rightward = previous.column < next.column;
    const TwistSample& lo = rightward ? previous : next;
    const TwistSample& hi = rightward ? next : previous;
    const int count = hi.column - lo.column;
    const int divisor = count > 0 ? count : 1;
    return Span{lo.column,      count,
                lo.light * 256, StepOf(hi.light - lo.light, divisor),
                lo.u * 256,     StepOf(hi.u - lo.u, divisor)};
}

// table[index] in the lanes mask marks (0 in the others).
[[maybe_unused]] UnsignedLanes Gather(const uint32_t* table, Lanes index, Lanes mask)
{
#if defined(__AVX512F__)
    const __mmask16 lanes = _mm512_test_epi32_mask(reinterpret_cast<__m512i>(mask), reinterpret_cast<__m512i>(mask));
    return reinterpret_cast<UnsignedLanes>(
        _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lanes, reinterpret_cast<__m512i>(index), table, 4));
#elif defined(__AVX2__)
    return reinterpret_cast<UnsignedLanes>(
        _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(table),
                                    reinterpret_cast<__m256i>(index), reinterpret_cast<__m256i>(mask), 4));
#else
    UnsignedLanes values{};
    for (int c = 0; c < LaneCount; ++c)
        if (mask[c] != 0) values[c] = table[index[c]];
    return values;
#endif
}

#if defined(__AVX2__)
// A store of the lanes inSpan marks only: a span's last lanes may lie past the
// end of the surface.

void StoreInSpan(uint32_t* to, UnsignedLanes pixels, Lanes inSpan)
{
#if defined(__AVX512F__)
    const __mmask16 mask = _mm512_test_epi32_mask(reinterpret_cast<__m512i>(inSpan), reinterpret_cast<__m512i>(inSpan));
    _mm512_mask_storeu_epi32(to, mask, reinterpret_cast<__m512i>(pixels));
#else
    _mm256_maskstore_epi32(reinterpret_cast<int*>(to), reinterpret_cast<__m256i>(inSpan),
                           reinterpret_cast<__m256i>(pixels));
#endif
}

// The lit texels (as the plain loop below makes them) of LaneCount pixels at a
// time: pixel k of the span has light + k lightStep and w + k uStep, the running
// sums of the loop, which never leave the int range.
void PaintSpan(uint32_t* __restrict row, const uint32_t* __restrict texture, int base, const Span& span)
{
    row += span.first;
    Lanes lanes;
    for (int c = 0; c < LaneCount; ++c) lanes[c] = c;
    for (int k = 0; k < span.count; k += LaneCount) {
        const Lanes inSpan = lanes < span.count - k;
        const Lanes index = lanes + k;
        const UnsignedLanes light = __builtin_convertvector(span.light + index * span.lightStep, UnsignedLanes);
        const Lanes w = span.w + index * span.uStep;
        const UnsignedLanes texel = Gather(texture, (base + ((w >> 8) & 255)) & 65535, inSpan);
        const auto lit = [&](int shift) {
            const UnsignedLanes value = (light * ((texel >> shift) & 255u)) >> 16;
            return reinterpret_cast<UnsignedLanes>(
                Select(reinterpret_cast<Lanes>(value < 255u), reinterpret_cast<Lanes>(value), Lanes{} + 255));
        };
        StoreInSpan(row + k, lit(16) << 16 | lit(8) << 8 | lit(0), inSpan);
    }
}
#else
// The lit texel of one pixel: each channel scaled by the 8.8 light, at most 255.
uint32_t LitTexel(const uint32_t* texture, int base, int light, int w)
{
    const uint32_t texel = texture[(base + ((w >> 8) & 255)) & 65535];
    const uint32_t red = std::min<uint32_t>((static_cast<uint32_t>(light) * ((texel >> 16) & 255)) >> 16, 255);
    const uint32_t green = std::min<uint32_t>((static_cast<uint32_t>(light) * ((texel >> 8) & 255)) >> 16, 255);
    const uint32_t blue = std::min<uint32_t>((static_cast<uint32_t>(light) * (texel & 255)) >> 16, 255);
    return red << 16 | green << 8 | blue;
}

void PaintSpan(uint32_t* __restrict row, const uint32_t* __restrict texture, int base, const Span& span)
{
    int light = span.light;
    int w = span.w;
    row += span.first;
    for (int k = 0; k < span.count; ++k) {
        row[k] = LitTexel(texture, base, light, w);
        light += span.lightStep;
        w += span.uStep;
    }
}
#endif

void DrawTwistSpan(uint32_t* output, const uint32_t* texture, int x, const TwistSample& previous,
                   const TwistSample& next)
{
    PaintSpan(output + x * ScreenWidth, texture, previous.base, SpanOf(previous, next));
}

// The mean colour of a fog ray's 64 voxels, LaneCount samples at a time: sample k
// stands at start + k step, modulo 2^32 in each axis, which the lanes step to by
// LaneCount steps at a time.
uint32_t RayMean(const uint32_t* voxels, const int32_t (&start)[3], const int32_t (&step)[3])
{
#if defined(__wasm_simd128__)
    // WebAssembly has no gather: the samples one by one, which its engines run four
    // times faster than the lanes taken apart and put together again.
    uint32_t red = 0, green = 0, blue = 0;
    for (int sample = 0; sample < 64; ++sample) {
        const int32_t x = WrapAdd(start[0], WrapMul(sample, step[0]));
        const int32_t y = WrapAdd(start[1], WrapMul(sample, step[1]));
        const int32_t z = WrapAdd(start[2], WrapMul(sample, step[2]));
        const uint32_t colour = voxels[((z >> 16) & 63) * 4096 + ((y >> 16) & 63) * 64 + ((x >> 16) & 63)];
        red += (colour >> 16) & 255;
        green += (colour >> 8) & 255;
        blue += colour & 255;
    }
    return (red >> 6) << 16 | (green >> 6) << 8 | (blue >> 6);
#else
    UnsignedLanes lanes;
    for (int c = 0; c < LaneCount; ++c) lanes[c] = static_cast<uint32_t>(c);
    const auto axis = [](UnsignedLanes position) { return (position >> 16) & 63u; };
    UnsignedLanes position[3], advance[3];
    for (int k = 0; k < 3; ++k) {
        position[k] = static_cast<uint32_t>(start[k]) + lanes * static_cast<uint32_t>(step[k]);
        advance[k] = UnsignedLanes{} + static_cast<uint32_t>(LaneCount) * static_cast<uint32_t>(step[k]);
    }
    UnsignedLanes red{}, green{}, blue{};
    for (int sample = 0; sample < 64; sample += LaneCount) {
        const UnsignedLanes cell = axis(position[2]) << 12 | axis(position[1]) << 6 | axis(position[0]);
        for (int k = 0; k < 3; ++k) position[k] += advance[k];
        const UnsignedLanes colour = Gather(voxels, reinterpret_cast<Lanes>(cell), Lanes{} - 1);
        red += (colour >> 16) & 255u;
        green += (colour >> 8) & 255u;
        blue += colour & 255u;
    }
    const auto total = [](UnsignedLanes sums) {
        return static_cast<uint32_t>(AcrossLanes<Add>(reinterpret_cast<Lanes>(sums))[0]);
    };
    return (total(red) >> 6) << 16 | (total(green) >> 6) << 8 | (total(blue) >> 6);
#endif
}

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

        row[4 * i] = RayMean(voxels, q, step);
    }
}

typedef float FloatLanes __attribute__((vector_size(4 * LaneCount)));
typedef double DoubleLanes __attribute__((vector_size(8 * LaneCount)));
typedef int64_t WideLanes __attribute__((vector_size(8 * LaneCount)));

FloatLanes Select(Lanes mask, FloatLanes yes, FloatLanes no)
{
    return reinterpret_cast<FloatLanes>(Select(mask, reinterpret_cast<Lanes>(yes), reinterpret_cast<Lanes>(no)));
}

// TruncToInt(float) in every lane.
Lanes TruncLanes(FloatLanes value)
{
    const Lanes above = value >= 2147483648.0f;
    const Lanes below = value < -2147483648.0f;
    const Lanes inRange = (value == value) & ~above & ~below;
    const Lanes truncated = __builtin_convertvector(Select(inRange, value, FloatLanes{} + 0.0f), Lanes);
    return Select(above, Lanes{} + std::numeric_limits<int32_t>::max(),
                  Select(below, Lanes{} + std::numeric_limits<int32_t>::min(), truncated));
}

// SampleAt for the LaneCount samples from row angle entry first on, into column,
// light and u from index 0: the same operations in the same order, lane by lane.
void SampleLanes(const TwistTables& tables, int x, int base, int first, float rho, int c, int* column, int* light,
                 int* u)
{
    const ZEB_BoxVoxelTwist::RowAngles& angles = *tables.angles;
    const Lanes texelColumn = LoadLanes<Lanes>(angles.u + first) + c;
    const Lanes idx = base + (texelColumn & 255);
    Lanes height;
    FloatLanes n0, n1, n2;
    for (int k = 0; k < LaneCount; ++k) {
        height[k] = tables.heights[idx[k]];
        const float* n = tables.normals + idx[k] * 3;
        n0[k] = n[0];
        n1[k] = n[1];
        n2[k] = n[2];
    }

    const FloatLanes radial = LoadLanes<FloatLanes>(angles.radialCos + first) * rho;
    const DoubleLanes position = __builtin_convertvector(radial, DoubleLanes) *
                                     (__builtin_convertvector(height, DoubleLanes) * 0.25 + 64.0) +
                                 255.0;
    // ColumnAt in every lane (the bits of 0.0 are all zero); the double lanes stay
    // in this function, whose vectors are wider than the registers of some copies.
    constexpr double Last = ScreenWidth - 1;
    const WideLanes belowLast = position < Last;
    const WideLanes inside = (reinterpret_cast<WideLanes>(position) & belowLast) |
                             (reinterpret_cast<WideLanes>(DoubleLanes{} + Last) & ~belowLast);
    const DoubleLanes clamped = reinterpret_cast<DoubleLanes>(inside & (position > 0.0));
    const Lanes sampleColumn = __builtin_convertvector(clamped, Lanes);

    const FloatLanes s = LoadLanes<FloatLanes>(angles.s + first);
    const FloatLanes c2 = LoadLanes<FloatLanes>(angles.c2 + first);
    const Lanes p = TruncLanes(400.0f * (n0 * s - n2 * c2));
    const Lanes q = TruncLanes(400.0f * (s * n2 + n0 * c2));
    const Lanes y = TruncLanes(400.0f * n1);
    const Lanes l = (p * (sampleColumn - 256) + y * (x - 128) - 160 * q) >> 8;
    std::memcpy(column, &sampleColumn, sizeof sampleColumn);
    const Lanes sampleLight = Select(l < 0, -l, Lanes{} + 0);
    std::memcpy(light, &sampleLight, sizeof sampleLight);
    std::memcpy(u, &texelColumn, sizeof texelColumn);
}

// The table rows of texture row v, asked of the memory ahead of time. On the
// scene's first frame they come from memory (the scenes before have had the
// cache); fetched a row ahead, the next rows wait on them no longer.
void FetchTextureRowAhead(const TwistTables& tables, const uint32_t* texture, int v)
{
    constexpr int Line = 64;
    const int base = (v & 255) * 256;
    const char* normals = reinterpret_cast<const char*>(tables.normals + base * 3);
    for (int offset = 0; offset < 256 * 3 * static_cast<int>(sizeof(float)); offset += Line)
        __builtin_prefetch(normals + offset);
    for (int offset = 0; offset < 256; offset += Line) __builtin_prefetch(tables.heights + base + offset);
    const char* texels = reinterpret_cast<const char*>(texture + base);
    for (int offset = 0; offset < 256 * static_cast<int>(sizeof(uint32_t)); offset += Line)
        __builtin_prefetch(texels + offset);
}

// Each half of the row: its samples first, LaneCount at a time, then the spans'
// steps, then their pixels.
void TwistRow(const TwistTables& tables, uint32_t* __restrict output, const uint32_t* __restrict texture, int x, int v,
              float rho, int c)
{
    constexpr int Steps = ZEB_BoxVoxelTwist::HalfSteps;
    constexpr int Entries = ZEB_BoxVoxelTwist::HalfEntries;
    static_assert(Entries % LaneCount == 0 && Entries > Steps);
    const int base = (v & 255) * 256;
    FetchTextureRowAhead(tables, texture, (v & 255) + 1); // the rows below read it next
    uint32_t* row = output + x * ScreenWidth;
    for (int half = 0; half < 2; ++half) {
        int column[Entries], light[Entries], u[Entries];
        for (int k = 0; k <= Steps; k += LaneCount)
            SampleLanes(tables, x, base, half * Entries + k, rho, c, column + k, light + k, u + k);
        Span spans[Steps];
        for (int k = 0; k < Steps; ++k)
            spans[k] = SpanOf(TwistSample{column[k], light[k], u[k], base},
                              TwistSample{column[k + 1], light[k + 1], u[k + 1], base});
        for (const Span& span : spans) PaintSpan(row, texture, base, span);
    }
}

} // namespace

const ZEB_VoxelLoops ZEB_THIS_COPY(ZEB_VoxelLoops) = {FogRow,   FogFillAcross,      FogFillBetween, TunnelColumns,
                                                      RemapRow, ProjectTwistSample, DrawTwistSpan,  TwistRow};
