// The math stand-in's call hook (standin/sleef.h): none until zebrender.js sets one.
#include <sleef.h>

void (*ZebMathLog)(ZebMathFunction function, double x, double y, double result) = nullptr;
