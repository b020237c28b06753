// The batch forms of the deterministic functions, with their run-time choice of
// instruction set. Only ZEB_MathVectorAvx.cpp and ZEB_MathVectorAvx512.cpp are built
// for their instruction sets; the rest of the program is built for the baseline x86-64 and runs on any of them.
#include "base/ZEB_MathVector.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sleef.h>

#if defined(__x86_64__)
#include "base/ZEB_MathVectorAvx.h"
#include "base/ZEB_MathVectorAvx512.h"

#include <cpuid.h>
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

constexpr ZEB_VectorLevel AllLevels[] = {ZEB_VectorLevel::Scalar, ZEB_VectorLevel::Sse2, ZEB_VectorLevel::Avx,
                                         ZEB_VectorLevel::Avx512};

const Kernels* Initial()
{
    const char* wanted = std::getenv(VectorLevelVariable);
    if (wanted != nullptr)
        for (ZEB_VectorLevel level : AllLevels)
            if (std::strcmp(wanted, VectorLevelName(level)) == 0)
                if (const Kernels* kernels = KernelsFor(level)) return kernels;
    return Widest();
}

#if defined(__x86_64__)
// Bit b of register r of CPUID leaf (subleaf 0); false where the leaf is missing.
bool CpuidBit(unsigned leaf, int reg, int bit)
{
    unsigned r[4] = {};
    if (!__get_cpuid_count(leaf, 0, &r[0], &r[1], &r[2], &r[3])) return false;
    return (r[reg] >> bit & 1u) != 0;
}

constexpr int Ebx = 1, Ecx = 2;

// Beyond AVX, whose support by the system the level's own check covers: what
// -march=x86-64-v3 lets the compiler use.
bool CpuRunsV3()
{
    return CpuidBit(1, Ecx, 12) && CpuidBit(1, Ecx, 22) && CpuidBit(1, Ecx, 29) && // FMA, MOVBE, F16C
           CpuidBit(7, Ebx, 3) && CpuidBit(7, Ebx, 5) && CpuidBit(7, Ebx, 8) &&    // BMI1, AVX2, BMI2
           CpuidBit(0x80000001u, Ecx, 5);                                          // LZCNT
}

// Beyond AVX-512F, whose support by the system the level's own check covers.
bool CpuRunsV4()
{
    return CpuRunsV3() && CpuidBit(7, Ebx, 17) && CpuidBit(7, Ebx, 28) && // AVX-512 DQ, CD
           CpuidBit(7, Ebx, 30) && CpuidBit(7, Ebx, 31);                  // AVX-512 BW, VL
}
#endif

ZEB_CodeCopy CopyFor(ZEB_VectorLevel level)
{
#if defined(__x86_64__)
    static const bool v3 = CpuRunsV3();
    static const bool v4 = CpuRunsV4();
    if (level == ZEB_VectorLevel::Avx512 && v4) return ZEB_CodeCopy::V4;
    if ((level == ZEB_VectorLevel::Avx512 || level == ZEB_VectorLevel::Avx) && v3) return ZEB_CodeCopy::V3;
#else
    (void)level;
#endif
    return ZEB_CodeCopy::Baseline;
}

struct InUse {
    const Kernels* kernels;
    ZEB_CodeCopy copy;
};

// Chosen at the first use, thread-safely; SetVectorLevel may replace it afterwards.
InUse& Active()
{
    static InUse active = [] {
        const Kernels* kernels = Initial();
        return InUse{kernels, CopyFor(kernels->level)};
    }();
    return active;
}

} // namespace

void ZebSinArray(const double* x, double* out, int n)
{
    Active().kernels->sin(x, out, n);
}

void ZebCosArray(const double* x, double* out, int n)
{
    Active().kernels->cos(x, out, n);
}

void ZebAtan2Array(const double* y, const double* x, double* out, int n)
{
    Active().kernels->atan2(y, x, out, n);
}

bool VectorLevelSupported(ZEB_VectorLevel level)
{
    return KernelsFor(level) != nullptr;
}

ZEB_VectorLevel VectorLevelInUse()
{
    return Active().kernels->level;
}

bool SetVectorLevel(ZEB_VectorLevel level)
{
    const Kernels* kernels = KernelsFor(level);
    if (kernels == nullptr) return false;
    Active() = {kernels, CopyFor(level)};
    return true;
}

const char* VectorLevelName(ZEB_VectorLevel level)
{
    switch (level) {
    case ZEB_VectorLevel::Scalar:
        return "scalar";
    case ZEB_VectorLevel::Sse2:
        return "sse2";
    case ZEB_VectorLevel::Avx:
        return "avx";
    case ZEB_VectorLevel::Avx512:
        return "avx512";
    }
    return "?";
}

ZEB_CodeCopy CodeCopyInUse()
{
    return Active().copy;
}
