// The scan-line triangle fillers of ZEB_BoxObjet3D: one colour, or a 256 x 256
// texture interpolated linearly on screen, over a 512 x 256 destination (row stride
// 512), clipped per pixel. Both share one edge walk, so a flat and a textured
// triangle with the same corners cover the same pixels. Each row is worked out from
// the corners alone, so drawing a triangle band by band (rows) writes the same
// pixels as drawing it whole.
#pragma once

#include "base/ZEB_Screen.h"

#include <cstdint>

// The rows first..last of the destination that a fill may write.
struct ZEB_TriangleRows {
    int first = 0;
    int last = ScreenHeight - 1;
};

void FillFlatTriangle(uint32_t* destination, uint32_t colour, float x0, float y0, float x1, float y1, float x2,
                      float y2, ZEB_TriangleRows rows = {});
// texture: 256 x 256 pixels (stride 256); texels outside the square leave the pixel as it is.
void FillTexturedTriangle(const uint32_t* texture, uint32_t* destination, float x0, float y0, float x1, float y1,
                          float x2, float y2, float u0, float v0, float u1, float v1, float u2, float v2,
                          ZEB_TriangleRows rows = {});
// First or last row of a triangle for a corner at height y: y rounded to the
// nearest row, halves going down on both sides of zero (-0.5 gives 0, -0.6 gives -1).
int64_t NearestTriangleRow(float y);
