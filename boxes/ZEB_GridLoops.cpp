// The deformation grid's 8 x 8 blocks, filled by linear interpolation between the
// grid points, a span of eight pixels at a time.
#include "boxes/ZEB_GridLoops.h"

#include "base/ZEB_Math.h"
#include "base/ZEB_Screen.h"
#include "base/ZEB_Workers.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace {

// Difference of two 16.16 or 8.8 values, wrapping like the 32-bit registers it models.
inline int32_t WrapSub(int32_t a, int32_t b)
{
    // The subtraction is done unsigned because signed overflow is undefined in C++, while unsigned
    // arithmetic wraps modulo 2^32.
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

#if defined(__AVX2__)
// (value >> shift) & mask in every lane; the mask keeps no bit the shift brings in.
inline __m256i Bits(__m256i value, int shift, int mask)
{
    return _mm256_and_si256(_mm256_srli_epi32(value, shift), _mm256_set1_epi32(mask));
}

inline __m256i Channel(__m256i texel, int shift)
{
    return Bits(texel, shift, 255);
}

// Channels clamped to 0..255, packed as 0x00RRGGBB.
inline __m256i Pack(__m256i r, __m256i g, __m256i b)
{
    // The clamp has to come before the packing: the channels are joined with a plain or, so a
    // negative value or one above 255 would spill into its neighbours.
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
    r = _mm256_min_epi32(_mm256_max_epi32(r, zero), top);
    g = _mm256_min_epi32(_mm256_max_epi32(g, zero), top);
    b = _mm256_min_epi32(_mm256_max_epi32(b, zero), top);
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(g, 8)), b);
}
#endif

// Adds the whole part of the 8.8 light s to all three channels with its sign, so a negative s
// darkens. With s = -384 the shift gives -2, and a channel of 1 becomes -1 and is clamped to 0.
// The scalar and vector forms must stay bit-identical.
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
#if defined(__AVX2__)
    static __m256i Apply(__m256i texel, __m256i s)
    {
        // The shift has to be arithmetic: a logical one would turn a negative light into a large
        // positive number, and the clamp would make the pixel white.
        const __m256i light = _mm256_srai_epi32(s, 8);
        return Pack(_mm256_add_epi32(Channel(texel, 16), light), _mm256_add_epi32(Channel(texel, 8), light),
                    _mm256_add_epi32(Channel(texel, 0), light));
    }
#endif
};

// Red and green add only the low eight bits of the whole light, while blue adds it signed. With s
// = -256 the whole part is -1 and masked is 255, so texel 0x102030 becomes 0xFFFF2F: red and green
// saturate and blue drops by one.
struct AdditiveLight {
    static uint32_t Apply(uint32_t texel, int32_t s)
    {
        const int32_t masked = (s >> 8) & 255;
        int32_t r = static_cast<int32_t>((texel >> 16) & 255) + masked;
        int32_t g = static_cast<int32_t>((texel >> 8) & 255) + masked;
        int32_t b = static_cast<int32_t>(texel & 255) + (s >> 8);
        // Red and green need no lower clamp, since both terms of their sums are at least 0.
        if (r > 255) r = 255;
        if (g > 255) g = 255;
        b = b < 0 ? 0 : (b > 255 ? 255 : b);
        return static_cast<uint32_t>((r << 16) | (g << 8) | b);
    }
#if defined(__AVX2__)
    static __m256i Apply(__m256i texel, __m256i s)
    {
        const __m256i masked = _mm256_and_si256(_mm256_srai_epi32(s, 8), _mm256_set1_epi32(255));
        return Pack(_mm256_add_epi32(Channel(texel, 16), masked), _mm256_add_epi32(Channel(texel, 8), masked),
                    _mm256_add_epi32(Channel(texel, 0), _mm256_srai_epi32(s, 8)));
    }
#endif
};

// Nearest-texel address in a 256 x 256 texture from 16.16 coordinates. The masks wrap both axes,
// so every u and v, negative ones included, gives an index in 0..65535; u = -1 reads column 255.
struct Texture256 {
    static uint32_t Index(int32_t u, int32_t v) { return ((v >> 16) & 255) * 256 + ((u >> 16) & 255); }
#if defined(__AVX2__)
    static __m256i Index(__m256i u, __m256i v)
    {
        // The shifted row number leaves the low eight bits clear, so the or equals the scalar
        // form's addition.
        return _mm256_or_si256(_mm256_slli_epi32(Bits(v, 16, 255), 8), Bits(u, 16, 255));
    }
#endif
};

// Address in a picture 512 texels wide and 256 high. The column keeps one fraction bit of u, so a
// step of one whole unit moves two columns: u = 0x18000 (1.5) reads column 3.
struct Picture512 {
    static uint32_t Index(int32_t u, int32_t v) { return ((v >> 16) & 255) * 512 + ((u >> 15) & 511); }
#if defined(__AVX2__)
    static __m256i Index(__m256i u, __m256i v)
    {
        return _mm256_or_si256(_mm256_slli_epi32(Bits(v, 16, 255), 9), Bits(u, 15, 511));
    }
#endif
};

// Eight pixels of a block row: pixel x stands at u + x du, v + x dv with light
// s + x ds, each wrapping modulo 2^32 as stepping x times would. All eight
// lanes at once: the coordinates, the texel addresses, a gather and the clamps.
template <class Address, class Light>
inline void DrawSpan(int32_t u, int32_t du, int32_t v, int32_t dv, int32_t s, int32_t ds,
                     const uint32_t* __restrict texture, uint32_t* __restrict row)
{
#if defined(__AVX2__)
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // The multiplication keeps the low 32 bits of each product, which is what makes a lane equal
    // to repeated wrapping addition.
    const __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(u), _mm256_mullo_epi32(lane, _mm256_set1_epi32(du)));
    const __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(v), _mm256_mullo_epi32(lane, _mm256_set1_epi32(dv)));
    const __m256i ss = _mm256_add_epi32(_mm256_set1_epi32(s), _mm256_mullo_epi32(lane, _mm256_set1_epi32(ds)));
    // The gather takes signed indices, which is fine here because the address masks keep them far
    // below 2^31.
    const __m256i texel = _mm256_i32gather_epi32(reinterpret_cast<const int*>(texture), Address::Index(uu, vv),
                                                 sizeof(uint32_t));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), Light::Apply(texel, ss));
#else
    uint32_t address[8];
    int32_t light[8];
    for (int x = 0; x < 8; ++x) {
        // Each pixel is computed from the span's start rather than from its neighbour, so no
        // iteration depends on the one before it.
        address[x] = Address::Index(WrapAdd(u, WrapMul(x, du)), WrapAdd(v, WrapMul(x, dv)));
        light[x] = WrapAdd(s, WrapMul(x, ds));
    }
    for (int x = 0; x < 8; ++x) row[x] = Light::Apply(texture[address[x]], light[x]);
#endif
}

// Fills 64 x 32 blocks of 8 x 8 pixels by linear interpolation between grid points;
// the divisions by 8 are arithmetic shifts, so negative steps round toward -infinity.
template <class Address, class Light>
void DrawBlocks(const ZEB_FDGrid& grid, uint32_t* output, const uint32_t* texture)
{
    // Each bj writes only its own eight output rows and the grid is only read, so the calls do not
    // depend on each other's order.
    ForEachIndex(ZEB_FDGrid::Rows - 1, [&](int bj) {
        for (int bi = 0; bi < ZEB_FDGrid::Columns - 1; ++bi) {
            const int tl = ZEB_FDGrid::At(bi, bj), tr = ZEB_FDGrid::At(bi + 1, bj);
            // The point below is the next array element, so the grid must be stored column by
            // column; a change to At has to be matched here.
            const int bl = tl + 1, br = tr + 1;
            int32_t uLeft = grid.U[tl], uRight = grid.U[tr];
            int32_t vLeft = grid.V[tl], vRight = grid.V[tr];
            int32_t sLeft = grid.S[tl], sRight = grid.S[tr];
            // The edge steps are fixed for the whole block. The remainder of the shift is dropped:
            // a difference of 20 gives a step of 2 and reaches 16 after eight rows. The error does
            // not build up across the picture, because each block starts again from its own grid
            // points.
            const int32_t uLeftStep = WrapSub(grid.U[bl], grid.U[tl]) >> 3;
            const int32_t uRightStep = WrapSub(grid.U[br], grid.U[tr]) >> 3;
            const int32_t vLeftStep = WrapSub(grid.V[bl], grid.V[tl]) >> 3;
            const int32_t vRightStep = WrapSub(grid.V[br], grid.V[tr]) >> 3;
            const int32_t sLeftStep = WrapSub(grid.S[bl], grid.S[tl]) >> 3;
            const int32_t sRightStep = WrapSub(grid.S[br], grid.S[tr]) >> 3;
            uint32_t* row = output + (bj * 8) * ScreenWidth + bi * 8;
            for (int y = 0; y < 8; ++y, row += ScreenWidth) {
                // The step across is worked out anew for each row, since the two edges move at
                // different rates. With uLeft = 0 and uRight = 0x80000, du is 0x10000, one whole
                // unit per pixel.
                const int32_t du = WrapSub(uRight, uLeft) >> 3;
                const int32_t dv = WrapSub(vRight, vLeft) >> 3;
                const int32_t ds = WrapSub(sRight, sLeft) >> 3;
                // Drawing comes before the edges advance, so the block's first row starts exactly
                // at the top grid points. The values of the bottom points belong to the first row
                // of the block below.
                DrawSpan<Address, Light>(uLeft, du, vLeft, dv, sLeft, ds, texture, row);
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

// The entries must follow the field order of ZEB_GridLoops. All three have the same signature, so
// a swapped pair would still compile and draw with the wrong light or address.
const ZEB_GridLoops ZEB_THIS_COPY(ZEB_GridLoops) = {DrawBlocks<Texture256, SignedLight>,
                                                    DrawBlocks<Texture256, AdditiveLight>,
                                                    DrawBlocks<Picture512, AdditiveLight>};
