// The state that boxes share between instances and keep from one frame to the
// next. Each engine owns one and hands it to every box it makes, so an engine
// built beside a running one (the author mode's reload) never touches the running
// one's, and a fresh one holds what a fresh process holds: a second run in one
// process draws the frames of the first.
#pragma once

#include "base/ZEB_Random.h"
#include "base/ZEB_Vector3.h"
#include "boxes/ZEB_FDGrid.h"

// The camera records of the FD plan, ball and voxel boxes, the object box's last
// viewing direction, and the random sequence every box draws from.
struct ZEB_SharedBoxState {
    ZEB_FDCamera planCamera;
    ZEB_FDCamera bouleCamera;
    ZEB_FDCamera voxelCamera;
    ZEB_Vec3 lastDirection{1.0f, 0.0f, 0.0f}; // the object box's first direction
    ZEB_Random random;
};

// The state of boxes made outside any engine (tests and benchmarks): each box
// starts with this one until an engine hands it its own.
ZEB_SharedBoxState& LooseBoxState();
