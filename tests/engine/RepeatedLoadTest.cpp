// A second script load in one process: whatever the first run left in the state
// that boxes share, the second load makes the same boxes as the first.
#include "EngineFixture.h"

#include "base/ZEB_Random.h"
#include "boxes/ZEB_BoxObjet3D.h"
#include "boxes/ZEB_FDBoxes.h"
#include "boxes/ZEB_HailBoxes.h"

namespace {

using RepeatedLoad = EngineTest;

TEST_F(RepeatedLoad, EachLoadStartsFromTheSharedStateOfAFreshProcess)
{
    // Hailstones take their places and colours from the shared random sequence at load.
    const std::string script = ScriptOf("ZEB_BoxGrelle hail 12 c", CommonFunctions, "", "");
    ASSERT_EQ(Load(script), 0);
    const auto* first = static_cast<ZEB_BoxGrelle*>(engine->Box(engine->FindBox("hail")));
    const std::vector<double> x = first->X(), y = first->Y();
    const std::vector<uint32_t> colour = first->Colour();

    // What a run leaves behind.
    for (int k = 0; k < 5; ++k) RandomDraw();
    ZEB_BoxObjet3D::SetLastDirection({0.0f, 0.0f, 1.0f});
    FDBouleCamera().Look(ZEB_Vec3{0.48f, 0.6f, 0.64f}, 0.3);

    ASSERT_EQ(Load(script), 0);
    const auto* second = static_cast<ZEB_BoxGrelle*>(engine->Box(engine->FindBox("hail")));
    EXPECT_EQ(second->X(), x);
    EXPECT_EQ(second->Y(), y);
    EXPECT_EQ(second->Colour(), colour);
    EXPECT_EQ(ZEB_BoxObjet3D::LastDirection().z, 0.0f);
    EXPECT_EQ(FDBouleCamera().p, 0.0);
    EXPECT_EQ(FDBouleCamera().q, 0.0);
}

} // namespace
