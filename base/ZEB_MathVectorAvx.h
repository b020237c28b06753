// The AVX batch forms of sin, cos and atan2 (ZEB_MathVectorAvx.cpp, built for AVX).
// Call them only where the CPU and the system support AVX.
#pragma once

void SinAvx(const double* x, double* out, int n);
void CosAvx(const double* x, double* out, int n);
void Atan2Avx(const double* y, const double* x, double* out, int n);
