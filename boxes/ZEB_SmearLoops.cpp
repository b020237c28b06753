// The smears. Vertically every column is independent, so a row of them is one loop
// that the compiler vectorises across the columns; horizontally a group of rows
// is smeared side by side, one pixel of each row per step, the rows being the
// lanes of a vector where the copy is built for AVX2 or more.
#include "boxes/ZEB_SmearLoops.h"

#include "base/ZEB_Screen.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace {

#if defined(__AVX2__)
// An 8 x 8 block of pixels turned about its diagonal: m[r] holds eight pixels of
// row r on entry and lane r of each m[k] holds that row's pixel k on return.
// Turning twice gives the block back.
inline void Transpose(__m256i (&m)[8])
{
    __m256i t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(m[i], m[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32(m[i], m[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
        u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
        u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
        u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
        u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
    for (int i = 0; i < 4; ++i) {
        m[i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
        m[i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
    }
}

// One smear step of eight rows at once: the previous pixel's channels (kept apart,
// each 0..255) and the current pixels, lanes being rows, as Smear takes them.
struct SmearLanes {
    __m256i r = _mm256_setzero_si256(), g = _mm256_setzero_si256(), b = _mm256_setzero_si256();

    __m256i Step(__m256i current, __m256i cw, __m256i pw)
    {
        const __m256i top = _mm256_set1_epi32(255);
        auto mix = [&](__m256i previous, int shift) {
            const __m256i own = _mm256_and_si256(_mm256_srli_epi32(current, shift), top);
            const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi32(previous, pw), _mm256_mullo_epi32(own, cw));
            return _mm256_min_epu32(_mm256_srli_epi32(sum, 16), top);
        };
        r = mix(r, 16);
        g = mix(g, 8);
        b = mix(b, 0);
        return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(g, 8)), b);
    }
};

// The rows in groups of eight, eight columns at a time: each group's 8 x 8 pixels
// are turned so that the rows are the lanes, smeared column by column and turned
// back. The groups' chains run side by side.
void Rows(uint32_t* pixels, int first, ZEB_SmearWeights w)
{
    constexpr int Groups = SmearRowGroup / 8;
    static_assert(SmearRowGroup % 8 == 0);
    const __m256i cw = _mm256_set1_epi32(static_cast<int>(w.current));
    const __m256i pw = _mm256_set1_epi32(static_cast<int>(w.previous));
    SmearLanes lanes[Groups];
    uint32_t* const start = pixels + first * ScreenWidth;
    for (int x = 0; x < ScreenWidth; x += 8) {
        __m256i block[Groups][8];
        for (int g = 0; g < Groups; ++g) {
            for (int r = 0; r < 8; ++r)
                block[g][r] = _mm256_loadu_si256(
                    reinterpret_cast<const __m256i*>(start + (g * 8 + r) * ScreenWidth + x));
            Transpose(block[g]);
        }
        for (int k = x == 0 ? 1 : 0; k < 8; ++k)
            for (int g = 0; g < Groups; ++g) block[g][k] = lanes[g].Step(block[g][k], cw, pw);
        for (int g = 0; g < Groups; ++g) {
            if (x == 0) block[g][0] = _mm256_setzero_si256(); // column 0 becomes black
            Transpose(block[g]);
            for (int r = 0; r < 8; ++r)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(start + (g * 8 + r) * ScreenWidth + x), block[g][r]);
        }
    }
}
#else
// Eight rows side by side, one pixel of each per step (more would not stay in registers).
void Rows(uint32_t* pixels, int first, ZEB_SmearWeights w)
{
    constexpr int Side = 8;
    static_assert(SmearRowGroup % Side == 0);
    for (int group = first; group < first + SmearRowGroup; group += Side) {
        uint32_t* rows[Side];
        uint32_t previous[Side];
        for (int r = 0; r < Side; ++r) {
            rows[r] = pixels + (group + r) * ScreenWidth;
            rows[r][0] = previous[r] = 0;
        }
        for (int x = 1; x < ScreenWidth; ++x)
            for (int r = 0; r < Side; ++r)
                rows[r][x] = previous[r] = Smear(previous[r], rows[r][x], w.current, w.previous);
    }
}
#endif

void Columns(uint32_t* pixels, ZEB_SmearWeights w)
{
    for (int x = 0; x < ScreenWidth; ++x) pixels[x] = 0;
    for (int y = 1; y < ScreenHeight; ++y) {
        const uint32_t* above = pixels + (y - 1) * ScreenWidth;
        uint32_t* row = pixels + y * ScreenWidth;
        for (int x = 0; x < ScreenWidth; ++x) row[x] = Smear(above[x], row[x], w.current, w.previous);
    }
}

void ColumnsShaped(uint32_t* pixels, const ZEB_SmearWeights* w)
{
    for (int x = 0; x < ScreenWidth; ++x) pixels[x] = 0;
    for (int y = 1; y < ScreenHeight; ++y) {
        const uint32_t* above = pixels + (y - 1) * ScreenWidth;
        uint32_t* row = pixels + y * ScreenWidth;
        for (int x = 0; x < ScreenWidth; ++x) row[x] = Smear(above[x], row[x], w[x].current, w[x].previous);
    }
}

} // namespace

const ZEB_SmearLoops ZEB_THIS_COPY(ZEB_SmearLoops) = {Rows, Columns, ColumnsShaped};
