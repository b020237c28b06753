// The AVX batch forms. This file alone is built with -mavx, so that sleef.h declares
// its AVX entry points (no fused multiply-add, so bit-equal to the purec forms; the
// AVX2 forms exist only with fused multiply-add, "finz", which changes a last bit
// now and then). Nothing here may run before the CPU check in ZEB_MathVector.cpp,
// and no header with inline code shared by other files is included, so that no
// AVX instruction leaks into the baseline build.
#include "base/ZEB_MathVectorAvx.h"

#include <immintrin.h>
#include <sleef.h>

void SinAvx(const double* x, double* out, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) _mm256_storeu_pd(out + i, Sleef_cinz_sind4_u10avx(_mm256_loadu_pd(x + i)));
    if (i < n) {
        alignas(32) double lane[4] = {};
        for (int k = 0; i + k < n; ++k) lane[k] = x[i + k];
        _mm256_store_pd(lane, Sleef_cinz_sind4_u10avx(_mm256_load_pd(lane)));
        for (int k = 0; i + k < n; ++k) out[i + k] = lane[k];
    }
}

void CosAvx(const double* x, double* out, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) _mm256_storeu_pd(out + i, Sleef_cinz_cosd4_u10avx(_mm256_loadu_pd(x + i)));
    if (i < n) {
        alignas(32) double lane[4] = {};
        for (int k = 0; i + k < n; ++k) lane[k] = x[i + k];
        _mm256_store_pd(lane, Sleef_cinz_cosd4_u10avx(_mm256_load_pd(lane)));
        for (int k = 0; i + k < n; ++k) out[i + k] = lane[k];
    }
}

void Atan2Avx(const double* y, const double* x, double* out, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_pd(out + i, Sleef_cinz_atan2d4_u10avx(_mm256_loadu_pd(y + i), _mm256_loadu_pd(x + i)));
    if (i < n) {
        alignas(32) double laneY[4] = {}, laneX[4] = {};
        for (int k = 0; i + k < n; ++k) laneY[k] = y[i + k], laneX[k] = x[i + k];
        _mm256_store_pd(laneY, Sleef_cinz_atan2d4_u10avx(_mm256_load_pd(laneY), _mm256_load_pd(laneX)));
        for (int k = 0; i + k < n; ++k) out[i + k] = laneY[k];
    }
}
