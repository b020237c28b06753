// The AVX-512 batch forms. This file alone is built with -mavx512f, so that sleef.h
// declares its AVX-512 entry points; the "nofma" forms leave out fused multiply-add
// and so give the bits of the purec forms. As with the AVX file, nothing here may run
// before the CPU check in ZEB_MathVector.cpp, and no header with inline code shared
// by other files is included. A last partial vector goes through a masked load and
// store: the spare lanes compute on 0 and are never written back.
#include "base/ZEB_MathVectorAvx512.h"

#include <immintrin.h>
#include <sleef.h>

namespace {

__mmask8 TailMask(int count)
{
    return static_cast<__mmask8>((1u << count) - 1u);
}

// sleef.h declares its functions with a const result, hence the decltype.
using UnaryForm = decltype(&Sleef_cinz_sind8_u10avx512fnofma);

void ApplyUnary(UnaryForm function, const double* x, double* out, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) _mm512_storeu_pd(out + i, function(_mm512_loadu_pd(x + i)));
    if (i < n) {
        const __mmask8 mask = TailMask(n - i);
        _mm512_mask_storeu_pd(out + i, mask, function(_mm512_maskz_loadu_pd(mask, x + i)));
    }
}

} // namespace

void SinAvx512(const double* x, double* out, int n)
{
    ApplyUnary(Sleef_cinz_sind8_u10avx512fnofma, x, out, n);
}

void CosAvx512(const double* x, double* out, int n)
{
    ApplyUnary(Sleef_cinz_cosd8_u10avx512fnofma, x, out, n);
}

void Atan2Avx512(const double* y, const double* x, double* out, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm512_storeu_pd(out + i,
                         Sleef_cinz_atan2d8_u10avx512fnofma(_mm512_loadu_pd(y + i), _mm512_loadu_pd(x + i)));
    if (i < n) {
        const __mmask8 mask = TailMask(n - i);
        _mm512_mask_storeu_pd(out + i, mask,
                              Sleef_cinz_atan2d8_u10avx512fnofma(_mm512_maskz_loadu_pd(mask, y + i),
                                                                 _mm512_maskz_loadu_pd(mask, x + i)));
    }
}
