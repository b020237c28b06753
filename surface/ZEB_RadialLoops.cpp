// The wedges of the radial smear: each pixel between two rays mixes the two
// neighbours nearer the centre along its own ray. In the steep wedge of a quadrant
// a pixel reads the row before it, in the shallow one the column before it, so
// the steep wedge goes row by row and the shallow one column by column (in bands
// of rows), each row or column with one fixed divisor for its weights. Where the copy is built for
// SSE4.1 or more, or for WebAssembly's vectors, a pixel's three channels are the
// lanes of one vector; where it is built for AVX2 or more, a steep row also goes
// eight pixels at a time, a pixel a lane, and for AVX-512 a shallow band's column
// goes at once, a row a lane.
#include "surface/ZEB_RadialLoops.h"

#include "base/ZEB_Lanes.h"

#include <algorithm>

#if defined(__SSE4_1__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace {

constexpr int Width = 512;
constexpr int Height = 256;
// Rows of the shallow wedge taken together (see Wedge).
constexpr int ShallowBandRows = 16;

// Wedge pixel, per channel: min(255, W s / 65536 + (65536 - W) v / 65536 + c 1507 / 65536),
// each term floored; W is a 16.16 weight below 1.
[[maybe_unused]] inline uint32_t WedgeChannel(uint32_t weight, uint32_t s, uint32_t v, uint32_t c)
{
    return std::min(255u, ((weight * s) >> 16) + (((65536u - weight) * v) >> 16) + ((c * 1507u) >> 16));
}

inline uint32_t WedgePixel(uint32_t weight, uint32_t s, uint32_t v, uint32_t c)
{
#if defined(__SSE4_1__)
    // Lanes blue, green, red and the unused top byte, which the mask drops.
    auto lanes = [](uint32_t pixel) { return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(pixel))); };
    const __m128i kept = _mm_srli_epi32(_mm_mullo_epi32(lanes(s), _mm_set1_epi32(static_cast<int>(weight))), 16);
    const __m128i rest = _mm_srli_epi32(_mm_mullo_epi32(lanes(v), _mm_set1_epi32(static_cast<int>(65536u - weight))),
                                        16);
    const __m128i own = _mm_srli_epi32(_mm_mullo_epi32(lanes(c), _mm_set1_epi32(1507)), 16);
    const __m128i sum = _mm_min_epu32(_mm_add_epi32(_mm_add_epi32(kept, rest), own), _mm_set1_epi32(255));
    const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(sum, sum), _mm_setzero_si128());
    return static_cast<uint32_t>(_mm_cvtsi128_si32(bytes)) & 0xFFFFFFu;
#elif defined(__wasm_simd128__)
    // The same lanes in WebAssembly's vectors.
    auto lanes = [](uint32_t pixel) {
        return wasm_u32x4_extend_low_u16x8(wasm_u16x8_extend_low_u8x16(wasm_i32x4_splat(static_cast<int32_t>(pixel))));
    };
    const v128_t kept = wasm_u32x4_shr(wasm_i32x4_mul(lanes(s), wasm_i32x4_splat(static_cast<int32_t>(weight))), 16);
    const v128_t rest = wasm_u32x4_shr(wasm_i32x4_mul(lanes(v),
                                                      wasm_i32x4_splat(static_cast<int32_t>(65536u - weight))),
                                       16);
    const v128_t own = wasm_u32x4_shr(wasm_i32x4_mul(lanes(c), wasm_i32x4_splat(1507)), 16);
    const v128_t sum = wasm_u32x4_min(wasm_i32x4_add(wasm_i32x4_add(kept, rest), own), wasm_i32x4_splat(255));
    const v128_t bytes = wasm_u8x16_narrow_i16x8(wasm_u16x8_narrow_i32x4(sum, sum), wasm_i16x8_splat(0));
    return static_cast<uint32_t>(wasm_i32x4_extract_lane(bytes, 0)) & 0xFFFFFFu;
#else
    return WedgeChannel(weight, s >> 16 & 255, v >> 16 & 255, c >> 16 & 255) << 16 |
           WedgeChannel(weight, s >> 8 & 255, v >> 8 & 255, c >> 8 & 255) << 8 |
           WedgeChannel(weight, s & 255, v & 255, c & 255);
#endif
}

// The wedge weights (k << 16) / divisor for k = first, first + 1, ... exactly,
// without a division per pixel: quotient and remainder advance by those of
// 65536 / divisor.
class RunningWeight {
public:
    RunningWeight() = default;
    explicit RunningWeight(int divisor, int first = 1)
        : divisor(static_cast<uint32_t>(divisor)), stepQuotient(65536u / this->divisor),
          stepRemainder(65536u % this->divisor), quotient((static_cast<uint32_t>(first) << 16) / this->divisor),
          remainder((static_cast<uint32_t>(first) << 16) % this->divisor)
    {}
    uint32_t Value() const { return quotient; }
    void Next()
    {
        quotient += stepQuotient;
        remainder += stepRemainder;
        if (remainder >= divisor) {
            remainder -= divisor;
            ++quotient;
        }
    }

private:
    uint32_t divisor = 1, stepQuotient = 0, stepRemainder = 0, quotient = 0, remainder = 0;
};

#if defined(__AVX2__)
// Pixels of a steep wedge's row taken at once.
constexpr int SteepLanes = 8;

using namespace ZEB_Lanes;

// WedgePixel of a pixel a lane (eight or sixteen at once), the channels apart.
template <class Lanes>
inline Lanes WedgeLanes(Lanes weight, Lanes s, Lanes v, Lanes c)
{
    const Lanes top = Splat<Lanes>(255), rest = Sub(Splat<Lanes>(65536), weight);
    Lanes result = Splat<Lanes>(0);
    for (int shift = 0; shift <= 16; shift += 8) {
        auto channel = [&](Lanes pixel) { return And(ShiftRight(pixel, shift), top); };
        const Lanes kept = ShiftRight(MultiplyLow(weight, channel(s)), 16);
        const Lanes moved = ShiftRight(MultiplyLow(rest, channel(v)), 16);
        const Lanes own = ShiftRight(MultiplyLow(Splat<Lanes>(1507), channel(c)), 16);
        result = Or(result, ShiftLeft(MinUnsigned(Add(Add(kept, moved), own), top), shift));
    }
    return result;
}

// Pixels dx to dx + SteepLanes - 1 of a steep wedge's row dy (all of them in the
// wedge), which read only the row before: here and before point at the centre
// column of the row and of the row before, sx away from the centre. Lane k holds
// the pixel k to the right in memory, so going left its dx counts down. The
// weights (dx << 16) / dy come from a division in double, which is exact: both are
// integers below 2^25, and a quotient that is not whole lies at least 1 / dy from
// the next integer, far more than the division's rounding.
inline void SteepPixels(uint32_t* here, const uint32_t* before, int sx, int dx, int dy)
{
    const int offset = sx > 0 ? dx : -(dx + SteepLanes - 1);
    const __m256i lanes = sx > 0 ? _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)
                                 : _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    const __m256i along = _mm256_add_epi32(_mm256_set1_epi32(dx), lanes);
    const __m256d divisor = _mm256_set1_pd(dy);
    auto weights = [&](__m128i k) {
        return _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm_slli_epi32(k, 16)), divisor));
    };
    const __m256i weight = _mm256_set_m128i(weights(_mm256_extracti128_si256(along, 1)),
                                            weights(_mm256_castsi256_si128(along)));
    auto load = [](const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); };
    const __m256i result = WedgeLanes(weight, load(before + offset - sx), load(before + offset), load(here + offset));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(here + offset), result);
}
#endif

#if defined(__AVX512F__)
inline __m512i BandLanes()
{
    return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// The weights ((firstRow + lane) << 16) / dx, exactly (see SteepPixels).
inline __m512i BandWeights(int firstRow, int dx)
{
    const __m512i rows = _mm512_slli_epi32(_mm512_add_epi32(_mm512_set1_epi32(firstRow), BandLanes()), 16);
    const __m512d divisor = _mm512_set1_pd(dx);
    auto half = [&](__m256i k) { return _mm512_cvttpd_epi32(_mm512_div_pd(_mm512_cvtepi32_pd(k), divisor)); };
    return _mm512_inserti64x4(_mm512_castsi256_si512(half(_mm512_castsi512_si256(rows))),
                              half(_mm512_extracti64x4_epi64(rows, 1)), 1);
}

#endif

// Quadrants: below-right, below-left, above-right, above-left; sx and sy point
// away from the centre.
constexpr int Quadrants[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

void Wedge(uint32_t* pixels, int cx, int cy, int wedge)
{
    const int sx = Quadrants[wedge / 2][0], sy = Quadrants[wedge / 2][1];
    const int rows = sy > 0 ? Height - 1 - cy : cy;
    const int columns = sx > 0 ? Width - 1 - cx : cx;
    const int down = sy * Width;
    if (wedge % 2 == 0) {
        for (int dy = 1; dy <= rows; ++dy) {
            uint32_t* here = pixels + (cy + sy * dy) * Width + cx;
            const uint32_t* before = here - down;
            const int steepEnd = std::min(dy - 1, columns);
            int dx = 1;
#if defined(__AVX2__)
            for (; dx + SteepLanes - 1 <= steepEnd; dx += SteepLanes) SteepPixels(here, before, sx, dx, dy);
#endif
            RunningWeight weight(dy, dx); // (dx << 16) / dy
            for (int o = sx * dx; dx <= steepEnd; ++dx, o += sx, weight.Next())
                here[o] = WedgePixel(weight.Value(), before[o - sx], before[o], here[o]);
        }
    } else {
        // Column by column within bands of ShallowBandRows rows: a band's column reads
        // the column before it and the row above the band, which is done, and the
        // band's rows stay in the cache from one column to the next. A column of a
        // band after the first goes on from the whole previous band, so its weight
        // goes on from where that band left it.
        RunningWeight weights[Width];
        for (int dx = 2; dx <= columns; ++dx) weights[dx] = RunningWeight(dx); // (dy << 16) / dx
        for (int firstRow = 1; firstRow <= rows; firstRow += ShallowBandRows) {
            const int lastRow = std::min(firstRow + ShallowBandRows - 1, rows);
#if defined(__AVX512F__)
            // A whole band's column at once, a row a lane, once the band's rows all
            // lie in the wedge; the column before it stays in the lanes.
            const bool wholeBand = lastRow - firstRow + 1 == ShallowBandRows;
            __m512i previous = _mm512_setzero_si512();
            bool previousInLanes = false;
#endif
            for (int dx = std::max(2, firstRow + 1); dx <= columns; ++dx) {
                uint32_t* here = pixels + cy * Width + cx + sx * dx;
                const int shallowEnd = std::min(dx - 1, lastRow);
#if defined(__AVX512F__)
                if (wholeBand && shallowEnd == lastRow) {
                    uint32_t* top = here + firstRow * down;
                    const __m512i rows = _mm512_mullo_epi32(_mm512_set1_epi32(down), BandLanes());
                    if (!previousInLanes) previous = _mm512_i32gather_epi32(rows, top - sx, 4);
                    const __m512i above = _mm512_alignr_epi32(previous,
                                                              _mm512_set1_epi32(static_cast<int>(top[-down - sx])), 15);
                    const __m512i own = _mm512_i32gather_epi32(rows, top, 4);
                    previous = WedgeLanes(BandWeights(firstRow, dx), above, previous, own);
                    _mm512_i32scatter_epi32(top, rows, previous, 4);
                    previousInLanes = true;
                    weights[dx] = RunningWeight(dx, lastRow + 1);
                    continue;
                }
                previousInLanes = false;
#endif
                RunningWeight weight = weights[dx];
                for (int dy = firstRow, o = firstRow * down; dy <= shallowEnd; ++dy, o += down, weight.Next())
                    here[o] = WedgePixel(weight.Value(), here[o - down - sx], here[o - sx], here[o]);
                weights[dx] = weight;
            }
        }
    }
}

} // namespace

const ZEB_RadialLoops ZEB_THIS_COPY(ZEB_RadialLoops) = {Wedge};
