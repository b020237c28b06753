// A parameter turned into a keys track: the script's text edited in place, its
// comments, blank lines and line ends kept; a name that never clashes; what cannot
// be made a track refused with its reason.
#include "engine/EngineFixture.h"
#include "engine/ZEB_ParameterTrack.h"
#include "music/Mp3Fixture.h"

#include <fstream>
#include <set>

namespace {

// Windows line ends, remarks, a blank line; faders gate on parameters 1 and 2.
const std::string Script = "; the fade scene\r\n"                            // 1
                           "[ZEB_FX_Generator]\r\n"                          // 2
                           "ZEB_BoxFader  dim  mul   ; darkens\r\n"          // 3
                           "[/ZEB_FX_Generator]\r\n"                         // 4
                           "\r\n"                                            // 5
                           "[ZEB_Fonction]\r\n"                              // 6
                           "ZEB_FnctSin   level 1 0 0.5 0.5 ; a wave\r\n"    // 7
                           "ZEB_FnctSin   on 0 0 0 1\r\n"                    // 8
                           "ZEB_FnctKeys  cam \"cam.keys\"\r\n"              // 9
                           "ZEB_FnctSin   dim_p2 0 0 0 1\r\n"                // 10 the first name's taken
                           "[/ZEB_Fonction]\r\n"                             // 11
                           "[ZEB_Surface]\r\n"                               // 12
                           "ZEB_Surface   a 512 256\r\n"                     // 13
                           "[/ZEB_Surface]\r\n"                              // 14
                           "[CABLAGE]\r\n"                                   // 15
                           "; the wiring\r\n"                                // 16
                           "dim a level on on\r\n"                           // 17
                           "dim\tOUT  level on on cam ; then the camera\r\n" // 18
                           "[/CABLAGE]\r\n";

class ParameterTrack : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        std::ofstream("cam.keys") << "0:0 1\n";
        ASSERT_EQ(Load(Script), 0);
    }
    std::string Make(int line, int k, ZEB_ParameterTrack* made)
    {
        return MakeParameterTrack(
            *engine, Script, line, k, 0.25, 3 * 64 + 16,
            [&](const std::string& file) { return takenFiles.count(file) > 0; }, made);
    }
    CurrentScratchFolder folder;
    std::set<std::string> takenFiles;
};

} // namespace

TEST_F(ParameterTrack, TheScriptKeepsItsTextAndReadsTheNewFunction)
{
    ZEB_ParameterTrack made;
    ASSERT_EQ(Make(1, 0, &made), ""); // line 18, its parameter 0 'level'
    EXPECT_EQ(made.name, "dim_p0");
    EXPECT_EQ(made.keysFile, "dim_p0.keys");
    EXPECT_EQ(made.keysText, "3:16 0.25\n");
    std::string want = Script;
    want.replace(want.find("dim\tOUT  level"), 14, "dim\tOUT  dim_p0");
    want.insert(want.find("[/ZEB_Fonction]"), "ZEB_FnctKeys dim_p0 \"dim_p0.keys\"\r\n");
    EXPECT_EQ(made.script, want);
    // The edited script loads, the line reading the new function.
    std::ofstream("dim_p0.keys") << made.keysText;
    ASSERT_EQ(Load(made.script), 0);
    EXPECT_STREQ(engine->FunctionName(engine->LineFunction(1, 0)), "dim_p0");
    EXPECT_STREQ(engine->FunctionName(engine->LineFunction(0, 0)), "level") << "the other line as it was";
}

TEST_F(ParameterTrack, NamesNeverClash)
{
    ZEB_ParameterTrack made;
    takenFiles = {"dim_p0.keys", "dim_p0_2.keys"};
    ASSERT_EQ(Make(0, 0, &made), "");
    EXPECT_EQ(made.name, "dim_p0_3") << "a file of the name is there";
    // dim_p2 is a function already; parameter 2 is a gate, though: refused below.
}

TEST_F(ParameterTrack, WhatCannotBeATrackIsRefusedWithItsReason)
{
    ZEB_ParameterTrack made;
    const struct {
        int line, k;
        const char* why;
    } cases[] = {
        {1, 1, "parameter 1 is a gate of box 'dim': a keys track there would switch the line, not shape it"},
        {1, 3, "parameter 3 already reads the keys function 'cam'"},
        {1, 4, "line 18 has no parameter 4"},
        {2, 0, "no wiring line is selected"},
    };
    for (const auto& c : cases) EXPECT_EQ(Make(c.line, c.k, &made), c.why) << c.line << " " << c.k;
    // A script changed since it loaded is refused, never edited blindly.
    EXPECT_EQ(MakeParameterTrack(
                  *engine, "[CABLAGE]\n", 1, 0, 0.0, 0, [](const std::string&) { return false; }, &made),
              "the script no longer holds line 18");
}
