// The steps of a floor or ceiling cast, shared by the ray-by-ray form and the
// loops over whole rows (ZEB_FDLoops.cpp), which must give the same bits. Floor
// at y = -1000, ceiling at y = 1000, camera at height 320.
#pragma once

#include "boxes/ZEB_FDBoxes.h"

#include "base/ZEB_Math.h"

// How far along ray R (R.y != 0) the flat floor or ceiling lies.
inline float FlatScale(float ry)
{
    return (ry > 0.0f ? 680.0f : -1320.0f) / ry;
}

// One coordinate of the point scale * r past c.
inline float FlatCoordinate(float scale, float r, float c)
{
    return scale * r + c;
}

// The bumps: height 100 sin(z / 330) cos(x / 330), both arguments in double.
constexpr double BumpPhase = 0.0;
constexpr double BumpScale = 1.0 / 330;

inline double BumpArgument(float coordinate)
{
    return coordinate * BumpScale + BumpPhase;
}

inline double BumpHeight(double sinZ, double cosX)
{
    return 100.0 * sinZ * cosX;
}

// The fraction of the way back to the camera that the bump height h1 (at the flat
// hit) stands for.
inline float BumpFraction(float h1)
{
    return h1 / 320.0f;
}

// A coordinate moved from the flat hit h the fraction k of the way toward the camera's c.
inline float TowardCamera(float k, float c, float h)
{
    return k * (c - h) + h;
}

// The refinement's denominator from both bump heights: h1 at the flat hit, h2 (in
// double, rounded here) at the refined point; 0 makes the hit degenerate.
inline float RefinedDenominator(float h1, double h2)
{
    return 2.0f * h1 - static_cast<float>(h2);
}

// The final fraction toward the camera, for a denominator that is not 0.
inline float RefinedFraction(float h1, float denominator)
{
    return BumpFraction(h1) * h1 / denominator;
}

// Texel index (row * 256 + column) a floor hit at (px, pz) shows; 0 for a ray
// parallel to the floor or a degenerate refinement (hit false).
inline int FloorTexel(bool hit, float px, float pz)
{
    const int index = (TruncToInt(pz) & 255) * 256 + (TruncToInt(px) & 255);
    return hit ? index : 0;
}
