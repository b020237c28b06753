// A second script load in one process, beside the engine of the first: whatever
// the first run left in the state its boxes share, the second engine makes the
// same boxes as the first, and the first engine's state stays as it was left.
#include "EngineFixture.h"

#include "boxes/ZEB_HailBoxes.h"
#include "boxes/ZEB_SharedBoxState.h"

namespace {

using RepeatedLoad = EngineTest;

TEST_F(RepeatedLoad, EachEngineStartsFromTheSharedStateOfAFreshProcess)
{
    // Hailstones take their places and colours from the shared random sequence at load.
    const std::string script = ScriptOf("ZEB_BoxGrelle hail 12 c", CommonFunctions, "", "");
    ASSERT_EQ(Load(script), 0);
    const std::unique_ptr<ZEB_DemoEngine> running = std::move(engine);
    const auto* first = static_cast<ZEB_BoxGrelle*>(running->Box(running->FindBox("hail")));
    const std::vector<double> x = first->X(), y = first->Y();
    const std::vector<uint32_t> colour = first->Colour();

    // What a run leaves behind, in the running engine and in boxes made outside one.
    ZEB_SharedBoxState& left = running->BoxState();
    for (int k = 0; k < 5; ++k) {
        left.random.Draw();
        LooseBoxState().random.Draw();
    }
    left.lastDirection = {0.0f, 0.0f, 1.0f};
    left.bouleCamera.Look(ZEB_Vec3{0.48f, 0.6f, 0.64f}, 0.3);
    LooseBoxState().bouleCamera.Look(ZEB_Vec3{0.48f, 0.6f, 0.64f}, 0.3);
    ZEB_Random runningSequence = left.random;

    ASSERT_EQ(Load(script), 0);
    const auto* second = static_cast<ZEB_BoxGrelle*>(engine->Box(engine->FindBox("hail")));
    EXPECT_EQ(second->X(), x);
    EXPECT_EQ(second->Y(), y);
    EXPECT_EQ(second->Colour(), colour);
    const ZEB_SharedBoxState& fresh = engine->BoxState();
    EXPECT_EQ(fresh.lastDirection.z, 0.0f);
    EXPECT_EQ(fresh.bouleCamera.p, 0.0);
    EXPECT_EQ(fresh.bouleCamera.q, 0.0);

    // The load beside it drew nothing from the running engine's sequence.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(left.random.Draw(), runningSequence.Draw());
    EXPECT_EQ(left.lastDirection.z, 1.0f);
    LooseBoxState() = ZEB_SharedBoxState();
}

} // namespace
