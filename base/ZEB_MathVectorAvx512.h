// The AVX-512 batch forms of sin, cos and atan2 (ZEB_MathVectorAvx512.cpp, built for
// AVX-512F). Call them only where the CPU and the system support AVX-512F.
#pragma once

void SinAvx512(const double* x, double* out, int n);
void CosAvx512(const double* x, double* out, int n);
void Atan2Avx512(const double* y, const double* x, double* out, int n);
