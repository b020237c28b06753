// The web build's stand-in for SLEEF, which has no WebAssembly build: the scalar
// functions the program calls, over the C library that emscripten compiles into
// the module. Same results on every browser and under node, since the library is
// part of the module; they differ from SLEEF's in the last bit for a few
// arguments, which tests/web/run.sh measures against the golden frames.
//
// zebrender.js --math-log hooks every call (ZebMathLog, null otherwise), so that
// tools/zebmathcheck can name the calls whose results differ from SLEEF's.
#pragma once

#include <cmath>

enum ZebMathFunction { ZebMathSin, ZebMathCos, ZebMathAtan2, ZebMathAcos, ZebMathExp };
extern void (*ZebMathLog)(ZebMathFunction function, double x, double y, double result);

inline double ZebMathLogged(ZebMathFunction function, double x, double y, double result)
{
    if (ZebMathLog != nullptr) ZebMathLog(function, x, y, result);
    return result;
}

inline double Sleef_cinz_sind1_u10purec(double x) { return ZebMathLogged(ZebMathSin, x, 0.0, std::sin(x)); }
inline double Sleef_cinz_cosd1_u10purec(double x) { return ZebMathLogged(ZebMathCos, x, 0.0, std::cos(x)); }
inline double Sleef_cinz_atan2d1_u10purec(double y, double x)
{
    return ZebMathLogged(ZebMathAtan2, y, x, std::atan2(y, x));
}
inline double Sleef_cinz_acosd1_u10purec(double x) { return ZebMathLogged(ZebMathAcos, x, 0.0, std::acos(x)); }
inline double Sleef_cinz_expd1_u10purec(double x) { return ZebMathLogged(ZebMathExp, x, 0.0, std::exp(x)); }

