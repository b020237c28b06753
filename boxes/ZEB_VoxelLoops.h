// The voxel boxes' per-pixel loops, built once per instruction set
// (base/ZEB_CodeCopy.h).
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
    // Output row y of the tunnel: output[i] = polar[table[i]] along the row.
    void (*remapRow)(const uint32_t* polar, const uint32_t* table, uint32_t* output, int y);
};

ZEB_DECLARE_COPIES(ZEB_VoxelLoops)
