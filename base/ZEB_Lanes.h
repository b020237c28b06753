// The 32-bit lane operations of the hot loops' vector forms (base/ZEB_CodeCopy.h),
// on eight lanes where the copy is built for AVX2 and on sixteen where it is built
// for AVX-512, under one set of names: a form written once over its lanes' type
// serves both widths.
#pragma once

#if defined(__AVX2__)
// GCC 12 takes the AVX-512 intrinsics' own undefined placeholders for uninitialized
// values once they are inlined. The warnings are off for the intrinsics alone, so a
// loop file includes this header before any other that reads the intrinsics (the
// maths header does, through SLEEF's).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <cstdint>

namespace ZEB_Lanes {

inline __m256i Add(__m256i a, __m256i b)
{
    return _mm256_add_epi32(a, b);
}
inline __m256i Sub(__m256i a, __m256i b)
{
    return _mm256_sub_epi32(a, b);
}
inline __m256i MultiplyLow(__m256i a, __m256i b)
{
    return _mm256_mullo_epi32(a, b);
}
inline __m256i And(__m256i a, __m256i b)
{
    return _mm256_and_si256(a, b);
}
inline __m256i Or(__m256i a, __m256i b)
{
    return _mm256_or_si256(a, b);
}
inline __m256i Min(__m256i a, __m256i b)
{
    return _mm256_min_epi32(a, b);
}
inline __m256i Max(__m256i a, __m256i b)
{
    return _mm256_max_epi32(a, b);
}
inline __m256i MinUnsigned(__m256i a, __m256i b)
{
    return _mm256_min_epu32(a, b);
}
inline __m256i ShiftLeft(__m256i a, int n)
{
    return _mm256_slli_epi32(a, n);
}
inline __m256i ShiftRight(__m256i a, int n)
{
    return _mm256_srli_epi32(a, n);
}
inline __m256i ShiftRightSigned(__m256i a, int n)
{
    return _mm256_srai_epi32(a, n);
}
inline void Splat(int32_t value, __m256i& lanes)
{
    lanes = _mm256_set1_epi32(value);
}

#if defined(__AVX512F__)
inline __m512i Add(__m512i a, __m512i b)
{
    return _mm512_add_epi32(a, b);
}
inline __m512i Sub(__m512i a, __m512i b)
{
    return _mm512_sub_epi32(a, b);
}
inline __m512i MultiplyLow(__m512i a, __m512i b)
{
    return _mm512_mullo_epi32(a, b);
}
inline __m512i And(__m512i a, __m512i b)
{
    return _mm512_and_si512(a, b);
}
inline __m512i Or(__m512i a, __m512i b)
{
    return _mm512_or_si512(a, b);
}
inline __m512i Min(__m512i a, __m512i b)
{
    return _mm512_min_epi32(a, b);
}
inline __m512i Max(__m512i a, __m512i b)
{
    return _mm512_max_epi32(a, b);
}
inline __m512i MinUnsigned(__m512i a, __m512i b)
{
    return _mm512_min_epu32(a, b);
}
inline __m512i ShiftLeft(__m512i a, int n)
{
    return _mm512_slli_epi32(a, n);
}
inline __m512i ShiftRight(__m512i a, int n)
{
    return _mm512_srli_epi32(a, n);
}
inline __m512i ShiftRightSigned(__m512i a, int n)
{
    return _mm512_srai_epi32(a, n);
}
inline void Splat(int32_t value, __m512i& lanes)
{
    lanes = _mm512_set1_epi32(value);
}
#endif

// value in every lane.
template <class Lanes>
inline Lanes Splat(int32_t value)
{
    Lanes lanes;
    Splat(value, lanes);
    return lanes;
}

} // namespace ZEB_Lanes
#endif
