// The web build's stand-in for SLEEF, which has no WebAssembly build: the scalar
// functions the program calls, over the C library that emscripten compiles into
// the module. Same results on every browser and under node, since the library is
// part of the module; they differ from SLEEF's in the last bit for a few
// arguments, which tests/web/run.sh measures against the golden frames.
#pragma once

#include <cmath>

inline double Sleef_cinz_sind1_u10purec(double x) { return std::sin(x); }
inline double Sleef_cinz_cosd1_u10purec(double x) { return std::cos(x); }
inline double Sleef_cinz_atan2d1_u10purec(double y, double x) { return std::atan2(y, x); }
inline double Sleef_cinz_acosd1_u10purec(double x) { return std::acos(x); }
inline double Sleef_cinz_expd1_u10purec(double x) { return std::exp(x); }
