// The state that boxes share between instances and keep from one frame to the
// next, put back as a fresh process holds it. The engine calls this before it
// loads a script, so a second run in one process draws the frames of the first.
#pragma once

#include "base/ZEB_Vector3.h"
#include "boxes/ZEB_FDGrid.h"

#include <random>

// The camera records of the FD plan, ball and voxel boxes, the object box's last
// viewing direction, and the random sequence every box draws from (its first draw
// comes again).
void ResetSharedBoxState();

// All of that state, for a thread that builds an engine beside the running one
// (the author mode's reload): while UseOwnSharedBoxState has given it one, the
// boxes it makes read and write that one, and the running engine's boxes on the
// other threads keep theirs. TakeOverSharedBoxState makes it the program-wide
// state, once the engine built with it takes over.
struct ZEB_SharedBoxState {
    ZEB_FDCamera planCamera;
    ZEB_FDCamera bouleCamera;
    ZEB_FDCamera voxelCamera;
    ZEB_Vec3 lastDirection{1.0f, 0.0f, 0.0f}; // the object box's first direction
    std::minstd_rand random{1};
};
void UseOwnSharedBoxState(ZEB_SharedBoxState* own); // null: the program-wide state again
void TakeOverSharedBoxState(const ZEB_SharedBoxState& own);
// The calling thread's own state, or null.
ZEB_SharedBoxState* OwnSharedBoxState();
