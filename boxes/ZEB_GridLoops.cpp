// The deformation grid's 8 x 8 blocks, filled by linear interpolation between the
// grid points, a span of eight pixels at a time (two spans side by side where the
// copy is built for AVX-512).
#include "boxes/ZEB_GridLoops.h"

#include "base/ZEB_Lanes.h"
#include "base/ZEB_Math.h"
#include "base/ZEB_Screen.h"
#include "base/ZEB_Workers.h"

namespace {

// Difference of two 16.16 or 8.8 values, wrapping like the 32-bit registers it models.
inline int32_t WrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

#if defined(__AVX2__)
using namespace ZEB_Lanes;
#endif

// (value >> shift) & mask in every lane; the mask keeps no bit the shift brings in.
template <class Lanes>
inline Lanes Bits(Lanes value, int shift, int mask)
{
    return And(ShiftRight(value, shift), Splat<Lanes>(mask));
}

template <class Lanes>
inline Lanes Channel(Lanes texel, int shift)
{
    return Bits(texel, shift, 255);
}

// Channels clamped to 0..255, packed as 0x00RRGGBB.
template <class Lanes>
inline Lanes Pack(Lanes r, Lanes g, Lanes b)
{
    const Lanes zero = Splat<Lanes>(0), top = Splat<Lanes>(255);
    r = Min(Max(r, zero), top);
    g = Min(Max(g, zero), top);
    b = Min(Max(b, zero), top);
    return Or(Or(ShiftLeft(r, 16), ShiftLeft(g, 8)), b);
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
    template <class Lanes>
    static Lanes Apply(Lanes texel, Lanes s)
    {
        const Lanes light = ShiftRightSigned(s, 8);
        return Pack(Add(Channel(texel, 16), light), Add(Channel(texel, 8), light), Add(Channel(texel, 0), light));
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
    template <class Lanes>
    static Lanes Apply(Lanes texel, Lanes s)
    {
        const Lanes masked = And(ShiftRightSigned(s, 8), Splat<Lanes>(255));
        return Pack(Add(Channel(texel, 16), masked), Add(Channel(texel, 8), masked),
                    Add(Channel(texel, 0), ShiftRightSigned(s, 8)));
    }
};

struct Texture256 {
    static uint32_t Index(int32_t u, int32_t v) { return ((v >> 16) & 255) * 256 + ((u >> 16) & 255); }
    template <class Lanes>
    static Lanes Index(Lanes u, Lanes v)
    {
        return Or(ShiftLeft(Bits(v, 16, 255), 8), Bits(u, 16, 255));
    }
};

struct Picture512 {
    static uint32_t Index(int32_t u, int32_t v) { return ((v >> 16) & 255) * 512 + ((u >> 15) & 511); }
    template <class Lanes>
    static Lanes Index(Lanes u, Lanes v)
    {
        return Or(ShiftLeft(Bits(v, 16, 255), 9), Bits(u, 15, 511));
    }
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
    const __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(u), _mm256_mullo_epi32(lane, _mm256_set1_epi32(du)));
    const __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(v), _mm256_mullo_epi32(lane, _mm256_set1_epi32(dv)));
    const __m256i ss = _mm256_add_epi32(_mm256_set1_epi32(s), _mm256_mullo_epi32(lane, _mm256_set1_epi32(ds)));
    const __m256i texel = _mm256_i32gather_epi32(reinterpret_cast<const int*>(texture), Address::Index(uu, vv),
                                                 sizeof(uint32_t));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), Light::Apply(texel, ss));
#else
    uint32_t address[8];
    int32_t light[8];
    for (int x = 0; x < 8; ++x) {
        address[x] = Address::Index(WrapAdd(u, WrapMul(x, du)), WrapAdd(v, WrapMul(x, dv)));
        light[x] = WrapAdd(s, WrapMul(x, ds));
    }
    for (int x = 0; x < 8; ++x) row[x] = Light::Apply(texture[address[x]], light[x]);
#endif
}

#if defined(__AVX512F__)
// Two neighbouring spans of a screen row, blocks bi and bi + 1, in sixteen lanes:
// edge[k] is the value at the left edge of block k on this row (grid column k
// stepped down the block), and a block's values run from its left edge toward
// the next block's, as DrawSpan steps them.
inline __m512i SpanPair(const int32_t* edge)
{
    const __m512i left = _mm512_set_epi32(1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m512i lane = _mm512_set_epi32(7, 6, 5, 4, 3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i edges = _mm512_loadu_si512(edge);
    const __m512i from = _mm512_permutexvar_epi32(left, edges);
    const __m512i to = _mm512_permutexvar_epi32(_mm512_add_epi32(left, _mm512_set1_epi32(1)), edges);
    const __m512i step = _mm512_srai_epi32(_mm512_sub_epi32(to, from), 3);
    return _mm512_add_epi32(from, _mm512_mullo_epi32(lane, step));
}
#endif

#if defined(__AVX512F__)
// Fills 64 x 32 blocks of 8 x 8 pixels as the other copies' DrawBlocks (below) does,
// but a screen row at a time and two blocks per step: on each row a block's left edge is its grid
// column stepped down so far, which is also the right edge of the block before it.
template <class Address, class Light>
void DrawBlocks(const ZEB_FDGrid& grid, uint32_t* output, const uint32_t* texture)
{
    constexpr int64_t BlockRowNanoseconds = 6'000;  // 64 blocks of 8 x 8 pixels, on one core
    constexpr int Edges = ZEB_FDGrid::Columns + 15; // room for SpanPair's sixteen lanes
    ForEachIndex(ZEB_FDGrid::Rows - 1, BlockRowNanoseconds, [&](int bj) {
        int32_t u[Edges] = {}, v[Edges] = {}, s[Edges] = {};
        int32_t uStep[ZEB_FDGrid::Columns], vStep[ZEB_FDGrid::Columns], sStep[ZEB_FDGrid::Columns];
        for (int i = 0; i < ZEB_FDGrid::Columns; ++i) {
            const int top = ZEB_FDGrid::At(i, bj), bottom = top + 1;
            u[i] = grid.U[top];
            v[i] = grid.V[top];
            s[i] = grid.S[top];
            uStep[i] = WrapSub(grid.U[bottom], grid.U[top]) >> 3;
            vStep[i] = WrapSub(grid.V[bottom], grid.V[top]) >> 3;
            sStep[i] = WrapSub(grid.S[bottom], grid.S[top]) >> 3;
        }
        uint32_t* row = output + (bj * 8) * ScreenWidth;
        for (int y = 0; y < 8; ++y, row += ScreenWidth) {
            for (int bi = 0; bi < ZEB_FDGrid::Columns - 1; bi += 2) {
                const __m512i texel = _mm512_i32gather_epi32(Address::Index(SpanPair(u + bi), SpanPair(v + bi)),
                                                             texture, sizeof(uint32_t));
                _mm512_storeu_si512(row + bi * 8, Light::Apply(texel, SpanPair(s + bi)));
            }
            for (int i = 0; i < ZEB_FDGrid::Columns; ++i) {
                u[i] = WrapAdd(u[i], uStep[i]);
                v[i] = WrapAdd(v[i], vStep[i]);
                s[i] = WrapAdd(s[i], sStep[i]);
            }
        }
    });
}
#else
// Fills 64 x 32 blocks of 8 x 8 pixels by linear interpolation between grid points;
// the divisions by 8 are arithmetic shifts, so negative steps round toward -infinity.
template <class Address, class Light>
void DrawBlocks(const ZEB_FDGrid& grid, uint32_t* output, const uint32_t* texture)
{
    constexpr int64_t BlockRowNanoseconds = 6'000; // 64 blocks of 8 x 8 pixels, on one core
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

#endif

} // namespace

// The entries must follow the field order of ZEB_GridLoops. All three have the same signature, so
// a swapped pair would still compile and draw with the wrong light or address.
const ZEB_GridLoops ZEB_THIS_COPY(ZEB_GridLoops) = {DrawBlocks<Texture256, SignedLight>,
                                                    DrawBlocks<Texture256, AdditiveLight>,
                                                    DrawBlocks<Picture512, AdditiveLight>};
