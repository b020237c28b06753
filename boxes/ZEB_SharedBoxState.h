// The state that boxes share between instances and keep from one frame to the
// next, put back as a fresh process holds it. The engine calls this before it
// loads a script, so a second run in one process draws the frames of the first.
#pragma once

// The camera records of the FD plan, ball and voxel boxes, the object box's last
// viewing direction, and the random sequence every box draws from (its first draw
// comes again).
void ResetSharedBoxState();
