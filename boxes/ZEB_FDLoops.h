// The per-pixel loops of the floor box, the rays and casts of the grid boxes, as plain loops over arrays, built once
// per instruction set (base/ZEB_CodeCopy.h); each gives the bits of its ray-by-ray form.
#pragma once

#include "boxes/ZEB_FDBoxes.h"

#include "base/ZEB_CodeCopy.h"

#include <cstdint>

struct ZEB_FDLoops {
    // ZEB_FDView::RayRow.
    void (*rayRow)(const ZEB_FDView& view, int x0, int y, int n, ZEB_Vec3* R);
    // ZEB_FDPlanScene::CastMany, for any n >= 0.
    void (*castMany)(const ZEB_FDPlanScene& scene, const ZEB_Vec3* R, ZEB_FDFloorHit* hits, int n);
    // One row of the plan box: row[i] = texture[ZEB_BoxFDPlan::TexelIndex(hit)] for
    // the hit of the ray through (x0 + i, y), texture 256 x 256.
    void (*planRow)(const ZEB_FDView& view, const ZEB_FDPlanScene& scene, int x0, int y, int n, const uint32_t* texture,
                    uint32_t* row);
    // ZEB_BoxFDTunnel::CastRays, for any n >= 0.
    void (*tunnelCasts)(const ZEB_Vec3* D, int n, int32_t* U, int32_t* V, int32_t* S, bool* missed);
    // The casts of grid column i of the tunnel seen through view, rows 0 to 32:
    // CastRays of view.Ray(i, j).
    void (*tunnelColumn)(const ZEB_FDTunnelView& view, int i, int32_t* U, int32_t* V, int32_t* S, bool* missed);
    // ZEB_FDView::RayColumn.
    void (*rayColumn)(const ZEB_FDView& view, int x, int y0, int step, int n, ZEB_Vec3* R);
    // ZEB_BoxFDBoule::CastColumn.
    void (*sphereColumn)(const ZEB_Vec3& C, const ZEB_Vec3* R, int32_t* U, int32_t* V, int32_t* S);
};

ZEB_DECLARE_COPIES(ZEB_FDLoops)
