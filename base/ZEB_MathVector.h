// Batch forms of ZebSin, ZebCos and ZebAtan2 for the per-pixel loops: whole arrays
// through SLEEF's deterministic vector functions, which give the very bits of the
// scalar forms in app/ZEB_Math.h. The widest form this CPU runs is chosen at run time.
#pragma once

// out[i] = ZebSin(x[i]) (ZebCos, ZebAtan2(y[i], x[i])) for 0 <= i < n, bit for bit,
// NaN payloads included. out may be one of the inputs itself, but no other overlap.
void ZebSinArray(const double* x, double* out, int n);
void ZebCosArray(const double* x, double* out, int n);
void ZebAtan2Array(const double* y, const double* x, double* out, int n);

// The instruction set behind the batch forms: AVX-512F (8 lanes) or AVX (4 lanes)
// when the CPU and the system support it, else SSE2 (2 lanes, every x86-64), else
// the scalar functions.
enum class ZEB_VectorLevel { Scalar, Sse2, Avx, Avx512 };

bool VectorLevelSupported(ZEB_VectorLevel level);
ZEB_VectorLevel VectorLevelInUse();
// For tests and benchmarks: pins the batch forms, and the copies of the hot loops
// below, to a supported level; returns false, changing nothing, for a level this
// machine cannot run. Not thread-safe.
bool SetVectorLevel(ZEB_VectorLevel level);
// The level the environment variable ZEB_VECTOR_LEVEL names (scalar, sse2, avx or
// avx512) is the one chosen at first use, where this machine runs it; otherwise, or
// without the variable, the widest. For checking every level's pictures in a program.
constexpr const char* VectorLevelVariable = "ZEB_VECTOR_LEVEL";
const char* VectorLevelName(ZEB_VectorLevel level);

// The hot pixel loops are built three times over (base/ZEB_CodeCopy.h): for the
// baseline x86-64, for x86-64-v3 (AVX2) and for x86-64-v4 (AVX-512). The copy in
// use follows the level: Avx512 runs the v4 copy and Avx the v3 copy where the CPU
// has the whole instruction set of that copy, every other level the baseline.
enum class ZEB_CodeCopy { Baseline, V3, V4 };
ZEB_CodeCopy CodeCopyInUse();
