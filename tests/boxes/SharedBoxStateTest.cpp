// The reset of the state that boxes share between instances: each shared piece is
// disturbed the way a run leaves it, and after ResetSharedBoxState it acts as in a
// fresh process.
#include "boxes/ZEB_SharedBoxState.h"

#include "base/ZEB_Random.h"
#include "boxes/ZEB_BoxObjet3D.h"
#include "boxes/ZEB_FDBoxes.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

bool SameView(const ZEB_FDView& a, const ZEB_FDView& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A look along the second axis leaves the roll reference undefined, so the view
// shows whichever reference the camera kept from its earlier looks.
const ZEB_Vec3 AlongSecondAxis{0.0f, 1.0f, 0.0f};

TEST(SharedBoxState, ResetGivesEachFDCameraItsFirstView)
{
    ZEB_FDCamera& (*const cameras[])() = {FDPlanCamera, FDBouleCamera, FDVoxelCamera};
    const ZEB_FDView fresh = ZEB_FDCamera().Look(AlongSecondAxis, 0.0);
    for (ZEB_FDCamera& (*camera)() : cameras) {
        camera().Look(ZEB_Vec3{0.48f, 0.6f, 0.64f}, 0.3);
        ASSERT_FALSE(SameView(camera().Look(AlongSecondAxis, 0.0), fresh)) << "the fixture must show the kept state";
        ResetSharedBoxState();
        EXPECT_TRUE(SameView(camera().Look(AlongSecondAxis, 0.0), fresh));
    }
}

TEST(SharedBoxState, ResetRestoresTheObjectDirectionAndTheRandomSequence)
{
    RandomReset();
    const int firstDraws[3] = {RandomDraw(), RandomDraw(), RandomDraw()};
    ZEB_BoxObjet3D::SetLastDirection({0.0f, 0.0f, 1.0f});

    ResetSharedBoxState();
    const ZEB_Vec3 direction = ZEB_BoxObjet3D::LastDirection();
    EXPECT_EQ(direction.x, 1.0f);
    EXPECT_EQ(direction.y, 0.0f);
    EXPECT_EQ(direction.z, 0.0f);
    for (int draw : firstDraws) EXPECT_EQ(RandomDraw(), draw);
}

} // namespace
