// The voxel boxes' per-pixel loops, built once per instruction set
// (base/ZEB_CodeCopy.h): the fog's rays, the tunnel's remap and the twisted
// column's rows.
#pragma once

#include "boxes/ZEB_VoxelBoxes.h"

#include "base/ZEB_CodeCopy.h"

#include <cstdint>

struct ZEB_VoxelLoops {
    // The fog's 128 samples of output row r (every fourth column), each the mean of
    // 64 voxels of the 64^3 grid along its ray; advance is the ray start's step
    // from one sample to the next, s the camera's scale.
    void (*fogRow)(const ZEB_BoxVoxelEffect::Camera& cam, const float (&advance)[3], double s, const uint32_t* voxels,
                   int r, uint32_t* row);
    // The fog's fill-in (ZEB_BoxVoxelEffect::FillBetweenSamples): columns 1..3 of
    // every four across a sample row, its last four columns black; and the three
    // rows above a sample row, from it and the sample row four above.
    void (*fogFillAcross)(uint32_t* row);
    void (*fogFillBetween)(uint32_t* row);
    // The tunnel's polar columns firstColumn.. + BlockColumns, every depth
    // (ZEB_BoxVoxelTunnel::RenderPolar): rows below ClearedRows cleared, then each
    // depth's colour between its height and the previous depth's.
    void (*tunnelColumns)(const ZEB_BoxVoxelTunnel::Terrain& terrain, uint32_t* polar, int firstColumn);
    // Output row y of the tunnel: output[i] = polar[table[i]] along the row.
    void (*remapRow)(const uint32_t* polar, const uint32_t* table, uint32_t* output, int y);

    // The twisted column (ZEB_BoxVoxelTwist): the sample of output row x at one
    // angle, with texture row v, radius rho and texture shift c; the span from one
    // sample to the next (ZEB_BoxVoxelTwist::DrawSpan); and the whole of row x, its
    // two halves of samples at the table's angles and the spans between them.
    using TwistTables = ZEB_BoxVoxelTwist::Tables;
    using TwistSample = ZEB_BoxVoxelTwist::Sample;
    TwistSample (*twistSample)(const TwistTables& tables, int x, int v, const ZEB_BoxVoxelTwist::AngleTerms& angle,
                               float rho, int c);
    void (*twistSpan)(uint32_t* output, const uint32_t* texture, int x, const TwistSample& previous,
                      const TwistSample& next);
    void (*twistRow)(const TwistTables& tables, uint32_t* output, const uint32_t* texture, int x, int v, float rho,
                     int c);
};

ZEB_DECLARE_COPIES(ZEB_VoxelLoops)
