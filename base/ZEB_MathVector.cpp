// The batch forms of the deterministic functions, with their run-time choice of
// instruction set. Only ZEB_MathVectorAvx.cpp and ZEB_MathVectorAvx512.cpp are built
// for their instruction sets; the rest of the program is built for the baseline x86-64 and runs on any of them.
#include "base/ZEB_MathVector.h"

#include <initializer_list>
#include <sleef.h>

#if defined(__x86_64__)
#include "base/ZEB_MathVectorAvx.h"
#include "base/ZEB_MathVectorAvx512.h"

#include <immintrin.h>
#endif

namespace {

using Unary = void (*)(const double*, double*, int);
using Binary = void (*)(const double*, const double*, double*, int);

struct Kernels {
    ZEB_VectorLevel level;
    Unary sin;
    Unary cos;
    Binary atan2;
};

void SinScalar(const double* x, double* out, int n)
{
    for (int i = 0; i < n; ++i) out[i] = Sleef_cinz_sind1_u10purec(x[i]);
}

void CosScalar(const double* x, double* out, int n)
{
    for (int i = 0; i < n; ++i) out[i] = Sleef_cinz_cosd1_u10purec(x[i]);
}

void Atan2Scalar(const double* y, const double* x, double* out, int n)
{
    for (int i = 0; i < n; ++i) out[i] = Sleef_cinz_atan2d1_u10purec(y[i], x[i]);
}

constexpr Kernels ScalarKernels = {ZEB_VectorLevel::Scalar, SinScalar, CosScalar, Atan2Scalar};

#if defined(__x86_64__)

// A last partial vector is computed in a padded copy: the spare lanes hold 0, and
// each lane's result depends on its own argument only.
void SinSse2(const double* x, double* out, int n)
{
    int i = 0;
    for (; i + 2 <= n; i += 2) _mm_storeu_pd(out + i, Sleef_cinz_sind2_u10sse2(_mm_loadu_pd(x + i)));
    if (i < n) out[i] = _mm_cvtsd_f64(Sleef_cinz_sind2_u10sse2(_mm_set_sd(x[i])));
}

void CosSse2(const double* x, double* out, int n)
{
    int i = 0;
    for (; i + 2 <= n; i += 2) _mm_storeu_pd(out + i, Sleef_cinz_cosd2_u10sse2(_mm_loadu_pd(x + i)));
    if (i < n) out[i] = _mm_cvtsd_f64(Sleef_cinz_cosd2_u10sse2(_mm_set_sd(x[i])));
}

void Atan2Sse2(const double* y, const double* x, double* out, int n)
{
    int i = 0;
    for (; i + 2 <= n; i += 2)
        _mm_storeu_pd(out + i, Sleef_cinz_atan2d2_u10sse2(_mm_loadu_pd(y + i), _mm_loadu_pd(x + i)));
    if (i < n) out[i] = _mm_cvtsd_f64(Sleef_cinz_atan2d2_u10sse2(_mm_set_sd(y[i]), _mm_set_sd(x[i])));
}

constexpr Kernels Sse2Kernels = {ZEB_VectorLevel::Sse2, SinSse2, CosSse2, Atan2Sse2};

constexpr Kernels AvxKernels = {ZEB_VectorLevel::Avx, SinAvx, CosAvx, Atan2Avx};

constexpr Kernels Avx512Kernels = {ZEB_VectorLevel::Avx512, SinAvx512, CosAvx512, Atan2Avx512};

#endif

const Kernels* KernelsFor(ZEB_VectorLevel level)
{
    switch (level) {
    case ZEB_VectorLevel::Scalar:
        return &ScalarKernels;
#if defined(__x86_64__)
    case ZEB_VectorLevel::Sse2:
        return &Sse2Kernels;
    case ZEB_VectorLevel::Avx:
        // GCC's check includes the system's support of the AVX registers (XGETBV);
        // the explicit init makes it safe during static initialisation too.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") ? &AvxKernels : nullptr;
    case ZEB_VectorLevel::Avx512:
        // As for AVX, the check includes the system's saving of the 512-bit registers.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") ? &Avx512Kernels : nullptr;
#else
    default:
        return nullptr;
#endif
    }
    return nullptr;
}

const Kernels* Widest()
{
    for (ZEB_VectorLevel level : {ZEB_VectorLevel::Avx512, ZEB_VectorLevel::Avx, ZEB_VectorLevel::Sse2})
        if (const Kernels* kernels = KernelsFor(level)) return kernels;
    return &ScalarKernels;
}

// Chosen at the first use, thread-safely; SetVectorLevel may replace it afterwards.
const Kernels*& Active()
{
    static const Kernels* active = Widest();
    return active;
}

} // namespace

void ZebSinArray(const double* x, double* out, int n)
{
    Active()->sin(x, out, n);
}

void ZebCosArray(const double* x, double* out, int n)
{
    Active()->cos(x, out, n);
}

void ZebAtan2Array(const double* y, const double* x, double* out, int n)
{
    Active()->atan2(y, x, out, n);
}

bool VectorLevelSupported(ZEB_VectorLevel level)
{
    return KernelsFor(level) != nullptr;
}

ZEB_VectorLevel VectorLevelInUse()
{
    return Active()->level;
}

bool SetVectorLevel(ZEB_VectorLevel level)
{
    const Kernels* kernels = KernelsFor(level);
    if (kernels == nullptr) return false;
    Active() = kernels;
    return true;
}
