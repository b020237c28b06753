// The mathematical functions every picture depends on. They come from SLEEF's
// deterministic ("cinz", 1-ulp) scalar functions, never from the C library, whose
// results differ in the last bit between CPUs. Square roots are std::sqrt, which
// is exact (correctly rounded) everywhere.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include <sleef.h>

inline double ZebSin(double x) { return Sleef_cinz_sind1_u10purec(x); }
inline double ZebCos(double x) { return Sleef_cinz_cosd1_u10purec(x); }
inline double ZebAtan2(double y, double x) { return Sleef_cinz_atan2d1_u10purec(y, x); }
inline double ZebAcos(double x) { return Sleef_cinz_acosd1_u10purec(x); }
inline double ZebExp(double x) { return Sleef_cinz_expd1_u10purec(x); }
inline double ZebSqrt(double x) { return std::sqrt(x); }

// Float to int as the C cast does (truncation toward zero), but defined for every
// input: values beyond the int32 range saturate and NaN gives 0. Written as selects
// around one conversion of a value known to be in range, so that loops over arrays
// of them vectorise: every comparison is made on every path, none of them behind
// another's result.
inline int32_t TruncToInt(double value)
{
    const bool above = value >= 2147483647.0;
    const bool below = value <= -2147483648.0;
    const bool inRange = (value == value) & !above & !below;
    const int32_t truncated = static_cast<int32_t>(inRange ? value : 0.0);
    return above ? std::numeric_limits<int32_t>::max() : (below ? std::numeric_limits<int32_t>::min() : truncated);
}

// TruncToInt of a float, the same result and the same form.
inline int32_t TruncToInt(float value)
{
    const bool above = value >= 2147483648.0f;
    const bool below = value < -2147483648.0f;
    const bool inRange = (value == value) & !above & !below;
    const int32_t truncated = static_cast<int32_t>(inRange ? value : 0.0f);
    return above ? std::numeric_limits<int32_t>::max() : (below ? std::numeric_limits<int32_t>::min() : truncated);
}

// 16.16 fixed point helpers that wrap modulo 2^32 instead of overflowing.
inline int32_t WrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t WrapShl(int32_t a, int shift)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) << shift);
}
