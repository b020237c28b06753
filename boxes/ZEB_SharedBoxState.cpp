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
