// Every piece of state shared between box instances, in one place: a box family
// that adds such state resets it here.
#include "boxes/ZEB_SharedBoxState.h"

#include "base/ZEB_Random.h"
#include "boxes/ZEB_BoxObjet3D.h"
#include "boxes/ZEB_FDBoxes.h"

void ResetSharedBoxState()
{
    FDPlanCamera() = ZEB_FDCamera();
    FDBouleCamera() = ZEB_FDCamera();
    FDVoxelCamera() = ZEB_FDCamera();
    ZEB_BoxObjet3D::SetLastDirection(ZEB_BoxObjet3D::FirstDirection);
    RandomReset();
}

namespace {
thread_local ZEB_SharedBoxState* ownState = nullptr;
} // namespace

ZEB_SharedBoxState* OwnSharedBoxState()
{
    return ownState;
}

void UseOwnSharedBoxState(ZEB_SharedBoxState* own)
{
    ownState = own;
    RandomUseOwnSequence(own != nullptr ? &own->random : nullptr);
}

void TakeOverSharedBoxState(const ZEB_SharedBoxState& own)
{
    ZEB_SharedBoxState* mine = ownState;
    UseOwnSharedBoxState(nullptr);
    FDPlanCamera() = own.planCamera;
    FDBouleCamera() = own.bouleCamera;
    FDVoxelCamera() = own.voxelCamera;
    ZEB_BoxObjet3D::SetLastDirection(own.lastDirection);
    RandomTakeOver(own.random);
    UseOwnSharedBoxState(mine);
}
