// The keys functions in the timeline: in the lane of every wiring line shown, the
// curve of each keys function the line uses, one sample per column across the
// demo, drawn straight from the keys (no function is moved).
#pragma once

#include "engine/ZEB_Timeline.h"

#include <cstdint>

class ZEB_DemoEngine;

// Cyan: it reads over the lanes' warm bars and over their dark gaps; dimmed where
// no line reading the function draws.
constexpr uint32_t KeyCurveInk = 0x40FFFF;
constexpr uint32_t KeyCurveDimInk = 0x207070;

// Draws the curves into pixels (width x height, row stride width) over timeline
// as drawn in area with look; the lane skipLane (-1 for none) is left alone. Each
// curve fills its lane's height, from its lowest key's value at the bottom row to
// its highest at the top; dimmed outside the function's spans of matter (by
// function index; null: never). Allocates nothing.
void DrawKeyCurves(uint32_t* pixels, int width, int height, const ZEB_TimelineArea& area, const ZEB_Timeline& timeline,
                   const ZEB_TimelineLook& look, const ZEB_DemoEngine& engine, int skipLane,
                   const std::vector<std::vector<ZEB_OpenSpan>>* matter = nullptr);
