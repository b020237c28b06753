// The line profile: while one is installed every wiring line that runs is timed
// into its entry (script line, box, last, total and worst cost, frames); with none
// installed nothing is timed and a profile left over is not touched.
#include "EngineFixture.h"

#include "base/ZEB_LineProfile.h"

namespace {

class LineProfile : public EngineTest {
protected:
    void TearDown() override
    {
        InstallServices({});
        EngineTest::TearDown();
    }
};

} // namespace

TEST_F(LineProfile, EachWiringLineIsTimedIntoItsEntry)
{
    // The remark (script line 15) has no entry; the idle box runs on lines 16 and
    // 18, the floor (a whole-screen ray cast) on 17.
    ASSERT_EQ(Load(ScriptOf("ZEB_BoxZoomer idle\nZEB_BoxFDPlan floor", "ZEB_FnctSin on 0 0 0 1",
                            "ZEB_Surface tex 256 256", "; a remark\nidle OUT\nfloor OUT tex on on on\nidle OUT tex")),
              0);
    ZEB_Surface screen(512, 256);
    ZEB_LineProfile profile;
    InstallServices({.clock = &clock, .lineProfile = &profile});
    for (int frame = 0; frame < 3; ++frame) engine->RenderFrame(&screen);

    ASSERT_EQ(profile.lines.size(), 3u);
    EXPECT_EQ(profile.frames, 3);
    const int scriptLines[] = {16, 17, 18};
    const int boxes[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        const ZEB_LineCost& line = profile.lines[i];
        EXPECT_EQ(line.scriptLine, scriptLines[i]) << i;
        EXPECT_EQ(line.box, boxes[i]) << i;
        EXPECT_GE(line.totalNs, line.worstNs) << i;
        EXPECT_GE(line.worstNs, line.lastNs) << i;
        EXPECT_GE(line.lastNs, 0) << i;
    }
    // A frame of ray casting costs more than doing nothing three times over.
    EXPECT_GT(profile.lines[1].totalNs, profile.lines[0].totalNs + profile.lines[2].totalNs);

    profile.Clear();
    engine->RenderFrame(&screen);
    EXPECT_EQ(profile.frames, 1);
    EXPECT_EQ(profile.lines[1].totalNs, profile.lines[1].lastNs);

    InstallServices({.clock = &clock});
    const ZEB_LineProfile kept = profile;
    engine->RenderFrame(&screen);
    EXPECT_EQ(profile.frames, kept.frames);
    EXPECT_EQ(profile.lines[1].totalNs, kept.lines[1].totalNs);
}
