// The asset tool's scene merger: scenes laid end to end in patterns with their
// gates and clocks, the merged text loading as a script, and the scene mistakes it
// stops on (with the file and line).
#include "tools/assets/ZEB_SceneMerger.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_Services.h"
#include "engine/ZEB_DemoEngine.h"
#include "surface/ZEB_Surface.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Gives each test a folder of its own, named after the test, so that scene files of one test
// cannot turn up in the listing of another.
class SceneMerger : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = std::string(ZEB_BINARY_DIR) + "/scene-tests-" + name;
        // mkdir makes only the last level, so ZEB_BINARY_DIR must exist already. If the folder is
        // left from an earlier run the call changes nothing, and Scene then overwrites the files
        // it names.
        mkdir(folder.c_str(), 0777);
    }

    std::string Scene(const std::string& fileName, const std::string& text)
    {
        const std::string path = folder + "/" + fileName;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned. Binary mode keeps the line ends
        // exactly as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string folder;
};

bool Holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(SceneMerger, LaysScenesEndToEndAndTheResultLoads)
{
    // Written out of order: the folder listing sorts them.
    Scene("20_last.txt", "patterns 1\n[ZEB_FX_Generator]\nZEB_BoxClearSurface last_Clear\n[/ZEB_FX_Generator]\n"
                         "[CABLAGE]\nlast_Clear OUT last_Slot Demo_One\n[/CABLAGE]\n");
    Scene("00_first.txt", "# remark for the author\npatterns 2\n\n"
                          "[ZEB_FX_Generator]\nZEB_BoxFader first_Dim mul\n[/ZEB_FX_Generator]\n"
                          "[ZEB_Fonction]\n# a remark\nZEB_FnctSin first_Wave 1 0 1 0\n[/ZEB_Fonction]\n"
                          "[ZEB_Surface]\nZEB_Buffer first_Work 512 256\nZEB_Pic first_Pic \"first.jpg\"\n"
                          "[/ZEB_Surface]\n"
                          "[CABLAGE]\nfirst_Dim OUT first_Time first_Slot Demo_One\n[/CABLAGE]\n");
    // A scene may draw nothing: its wiring holds only a remark, yet it still takes up its three
    // patterns and gets its gate, middle_Slot.
    Scene("10_middle.txt", "patterns 3\nmusic calm\n[CABLAGE]\n; nothing drawn\n[/CABLAGE]\n");
    const std::vector<std::string> files = ListSceneFiles(folder);
    // The count is asserted because the entries are indexed right after it.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], folder + "/00_first.txt");
    EXPECT_EQ(files[2], folder + "/20_last.txt");

    ZEB_MergedScript merged;
    ASSERT_EQ(MergeScenes(files, 120, 283.0, &merged), 0);
    // A gate's two numbers are its first and last pattern, both included. The first scene has 2
    // patterns and gets 0 1, the middle one has 3 and gets 2 4, and the last starts at 5, which is
    // 5 x 4 = 20 s.
    const std::string& text = merged.text;
    // 4 s patterns at 120 beats a minute; the last scene never closes. A scene's
    // clock is declared only when its wiring uses it.
    for (const char* line : {"ZEB_FnctIntervale  first_Slot 0 1\n", "ZEB_FnctTime       first_Time 1 0 0\n",
                             "ZEB_FnctIntervale  middle_Slot 2 4\n", "ZEB_FnctIntervale  last_Slot 5 99999\n",
                             "ZEB_FnctSin        Demo_One 0 0 0 1\n", "ZEB_FnctSin first_Wave 1 0 1 0\n",
                             "; last: patterns 5 to the end, from 20 s to the end\n"})
        EXPECT_TRUE(Holds(text, line)) << line;
    // Neither of these two scenes wires a clock, so none may be declared for them; first_Time is
    // there because first_Dim uses it.
    EXPECT_FALSE(Holds(text, "middle_Time"));
    EXPECT_FALSE(Holds(text, "last_Time"));
    EXPECT_FALSE(Holds(text, "remark"));
    // Boxes and wiring keep the scenes' order.
    EXPECT_LT(text.find("first_Dim mul"), text.find("last_Clear\n"));
    EXPECT_LT(text.find("first_Dim OUT"), text.find("last_Clear OUT"));
    EXPECT_EQ(merged.pictures, std::vector<std::string>{"first.jpg"});
    // Each start is the sum of the lengths before it: 0, then 0 + 2, then 2 + 3.
    EXPECT_EQ(merged.sceneStarts, (std::vector<int>{0, 2, 5}));
    EXPECT_EQ(merged.sceneCalm, (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(merged.notes.empty());

    // Without the picture line the script loads as it is, every name where expected.
    std::string loadable = text;
    // The test never creates first.jpg, so the line that names it has to go before loading. The
    // erased length is that of the whole line with its line end; were the line not in the text,
    // find would return npos and erase would throw.
    loadable.erase(loadable.find("ZEB_Pic first_Pic"), std::string("ZEB_Pic first_Pic \"first.jpg\"\n").size());
    // Scene serves here as a plain file writer; the listing was taken earlier, so this extra file
    // plays no part in it.
    const std::string script = Scene("merged.script", loadable);
    ZEB_DemoEngine engine;
    ASSERT_EQ(engine.LoadScript(script.c_str()), 0);
    // The two boxes are first_Dim and last_Clear. With the picture line gone, first_Work is the
    // one surface left.
    EXPECT_EQ(engine.BoxCount(), 2);
    EXPECT_EQ(engine.FunctionCount(), 7);
    EXPECT_EQ(engine.SurfaceCount(), 1);
    EXPECT_GE(engine.FindFunction("middle_Slot"), 0);
    EXPECT_GE(engine.FindSurface("first_Work"), 0);
}

// Two grey scenes, the first fading out to black over its last second, the second
// fading in from white over its first half second, played through the engine.
TEST_F(SceneMerger, FadesDarkenAndBrightenAroundTheCut)
{
    // Each scene clears the screen and then adds a constant grey: 0.8 x 255 = 204 (0xCC) for the
    // first and 0.4 x 255 = 102 (0x66) for the second. Any other level on the screen therefore
    // comes from a fade.
    const std::vector<std::string> files = {
        Scene("00_a.txt", "patterns 1\nfadeout black 1\n"
                          "[ZEB_FX_Generator]\nZEB_BoxClearSurface a_Clear\nZEB_BoxFader a_Grey add\n"
                          "[/ZEB_FX_Generator]\n"
                          "[ZEB_Fonction]\nZEB_FnctSin a_Level 0 0 0 0.8\n[/ZEB_Fonction]\n"
                          "[CABLAGE]\na_Clear OUT a_Slot Demo_One\na_Grey OUT a_Level a_Slot Demo_One\n[/CABLAGE]\n"),
        Scene("01_b.txt", "patterns 2\nfadein white 0.5\n"
                          "[ZEB_FX_Generator]\nZEB_BoxClearSurface b_Clear\nZEB_BoxFader b_Grey add\n"
                          "[/ZEB_FX_Generator]\n"
                          "[ZEB_Fonction]\nZEB_FnctSin b_Level 0 0 0 0.4\n[/ZEB_Fonction]\n"
                          "[CABLAGE]\nb_Clear OUT b_Slot Demo_One\nb_Grey OUT b_Level b_Slot Demo_One\n[/CABLAGE]\n"),
    };
    ZEB_MergedScript merged;
    ASSERT_EQ(MergeScenes(files, 120, 283.0, &merged), 0);
    EXPECT_EQ(merged.sceneStarts, (std::vector<int>{0, 1}));

    // The engine's time comes from this clock, which moves only when the test sets it, so each
    // frame is drawn at an exact tick.
    ZEB_VirtualClock clock;
    InstallServices({.clock = &clock});
    {
        ZEB_DemoEngine engine;
        ASSERT_EQ(engine.LoadScript(Scene("merged.script", merged.text).c_str()), 0) << merged.text;
        MusicTempo = 120.0;
        engine.Start();
        // Set after Start, so that the ticks below count from zero whatever Start leaves in it.
        MusicStartTick = 0;
        ZEB_Surface screen;
        // An array rather than a literal, because InitFromText takes a writable text.
        char size[] = "512 256";
        screen.InitFromText(size);
        // The bounds are compared as whole numbers. That orders grey pixels by their level, which
        // is why the check below also insists that the pixel is grey.
        struct Moment {
            int tick;
            uint32_t lowest, highest; // the screen's pixels lie between these
        };
        // The ticks run at 50 a second: the one 4 s pattern of the first scene ends at tick 200,
        // and its fade covers ticks 150 to 200. The white fade lasts 25 ticks, to 225. Ranges are
        // used where the exact level depends on rounding: at 212 a linear ramp would give about
        // 102 + 132 = 234 (0xEA), well inside the bounds.
        const Moment moments[] = {
            {100, 0xCCCCCC, 0xCCCCCC}, // a, level 204, before its fade
            {150, 0xCCCCCC, 0xCCCCCC}, // the fade starts at 3 s with level 0
            {175, 0x4D4D4D, 0x4D4D4D}, // half way: 204 - 127
            {199, 0x000000, 0x4C4C4C}, // nearly black
            {200, 0xFFFFFF, 0xFFFFFF}, // b starts white
            {212, 0x676767, 0xFEFEFE}, // ... and clears
            {225, 0x666666, 0x666666}, // level 102 once the half second is over
            {300, 0x666666, 0x666666},
        };
        for (const Moment& m : moments) {
            // The clock must be set before the frame is drawn, as the frame shows the moment the
            // clock stands at.
            clock.Set(m.tick);
            engine.RenderFrame(&screen);
            const uint32_t pixel = screen.pixels[0];
            // Multiplying the lowest byte by 0x010101 repeats it in all three channels, 0x4D
            // becoming 0x4D4D4D. The product equals the pixel only if red, green and blue agree
            // and the top byte is zero.
            EXPECT_TRUE(pixel >= m.lowest && pixel <= m.highest && (pixel & 0xFF) * 0x010101u == pixel)
                << "tick " << m.tick << ": 0x" << std::hex << pixel;
            for (int i = 1; i < 512 * 256; ++i)
                if (screen.pixels[i] != pixel) {
                    // The first differing pixel is enough; without the break one bad frame could
                    // report over a hundred thousand failures.
                    ADD_FAILURE() << "tick " << m.tick << ": the fade is not uniform at pixel " << i;
                    break;
                }
        }
    }
    // Takes the clock out of the services before it is destroyed at the end of the test.
    InstallServices({});
}

TEST_F(SceneMerger, ScenesPastTheEndAreReported)
{
    // 283 s at 120 beats a minute end in pattern 70.
    const std::vector<std::string> files = {Scene("00_long.txt", "patterns 71\n"),
                                            Scene("01_late.txt", "patterns 2\n")};
    ZEB_MergedScript merged;
    // A scene that starts too late is no error: the merge still returns 0 and only adds a note.
    ASSERT_EQ(MergeScenes(files, 120, 283.0, &merged), 0);
    ASSERT_EQ(merged.notes.size(), 1u);
    EXPECT_TRUE(Holds(merged.notes[0], "late starts at pattern 71")) << merged.notes[0];
}

TEST_F(SceneMerger, StopsOnSceneMistakes)
{
    struct Case {
        const char* fileName;
        const char* text;
        // Only a part is compared, so the folder in front of the file name does not matter. Where
        // the part holds "00_a.txt:2:", it also pins the line number, counted from 1.
        const char* message; // part of the line on standard error
    };
    // Names must begin with the scene's own name and an underscore, a_ for 00_a.txt, and a bare a_
    // is refused as well. a_Slot and a_EnterFade carry the right prefix but are refused because
    // the merger declares those names itself.
    const Case cases[] = {
        {"00_a.txt", "[CABLAGE]\n[/CABLAGE]\n", "patterns N missing"},
        {"00_a.txt", "patterns 0\n", "patterns takes a whole number"},
        {"00_a.txt", "patterns 2\nhello\n", "00_a.txt:2: expected patterns N"},
        {"00_a.txt", "patterns 1\n[ZEB_FX_Generator]\nZEB_BoxCopier Show\n[/ZEB_FX_Generator]\n",
         "00_a.txt:3: name Show must begin with a_"},
        {"00_a.txt", "patterns 1\n[ZEB_FX_Generator]\nZEB_BoxCopier a_\n[/ZEB_FX_Generator]\n", "must begin with a_"},
        {"00_a.txt", "patterns 1\n[ZEB_FX_Generator]\nZEB_BoxFader a_F ZEB_sub\n[/ZEB_FX_Generator]\n",
         "only the first word of a line may begin with ZEB_: ZEB_sub"},
        {"00_a.txt", "patterns 1\n[ZEB_Fonction]\nsee ZEB_FnctSin\n[/ZEB_Fonction]\n", "only the first word"},
        {"00_a.txt", "patterns 1\n[ZEB_Fonction]\nZEB_FnctConstante a_Zero\n[/ZEB_Fonction]\n",
         "keep the parameters of a_Zero on its line"},
        {"00_a.txt", "patterns 1\n[ZEB_Surface]\nZEB_S a_S 512 256\n", "[/ZEB_Surface] missing"},
        {"00_a.txt", "patterns 1\n[ZEB_Surface]\n[CABLAGE]\n", "00_a.txt:3: [/ZEB_Surface] expected before [CABLAGE]"},
        {"a.txt", "patterns 1\n", "scene files are named NN_name.txt"},
        {"00_a-b.txt", "patterns 1\n", "scene files are named NN_name.txt"},
        {"00_a.txt", "patterns 1\nfadein grey 1\n", "00_a.txt:2: fadein takes black or white"},
        {"00_a.txt", "patterns 1\nfadeout black 0\n", "fadeout takes black or white and a number"},
        {"00_a.txt", "patterns 1\nfadeout black 1s\n", "fadeout takes black or white and a number"},
        {"00_a.txt", "patterns 1\nmusic loud\n", "00_a.txt:2: music takes calm or full"},
        {"00_a.txt", "patterns 1\n[ZEB_Fonction]\nZEB_FnctTime a_Slot 1 0 0\n[/ZEB_Fonction]\n",
         "00_a.txt:3: the tool declares a_Slot itself"},
        {"00_a.txt", "patterns 1\n[ZEB_Fonction]\nZEB_FnctTime a_EnterFade 1 0 0\n[/ZEB_Fonction]\n",
         "the tool declares a_EnterFade itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Most cases rewrite the same 00_a.txt. The path is handed straight to MergeScenes without
        // listing the folder, so files left by earlier cases have no effect.
        const std::string file = Scene(c.fileName, c.text);
        ZEB_MergedScript merged;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(MergeScenes({file}, 120, 283.0, &merged), 1);
        // The captured text has to be fetched before the next capture starts, since the test
        // library allows one capture of standard error at a time.
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(Holds(err, c.message)) << err;
    }

    // Two scenes of one name, and no scene at all.
    ZEB_MergedScript merged;
    ::testing::internal::CaptureStderr();
    // The number in front is not part of the name: 00_same and 05_same are both "same", and their
    // generated names, such as same_Slot, would clash.
    EXPECT_EQ(MergeScenes({Scene("00_same.txt", "patterns 1\n"), Scene("05_same.txt", "patterns 1\n")}, 120, 283.0,
                          &merged),
              1);
    EXPECT_TRUE(Holds(::testing::internal::GetCapturedStderr(), "another scene is already named same"));
    ::testing::internal::CaptureStderr();
    // One pattern lasts 4 s at this tempo, so a fade of 5 s cannot fit in it.
    EXPECT_EQ(MergeScenes({Scene("00_short.txt", "patterns 1\nfadein black 5\n"), Scene("01_next.txt", "patterns 1\n")},
                          120, 283.0, &merged),
              1);
    EXPECT_TRUE(Holds(::testing::internal::GetCapturedStderr(), "00_short.txt: a fade longer than the scene"));
    ::testing::internal::CaptureStderr();
    // An empty list is an error with a message of its own, not an empty script.
    EXPECT_EQ(MergeScenes({}, 120, 283.0, &merged), 1);
    EXPECT_TRUE(Holds(::testing::internal::GetCapturedStderr(), "no scene files"));
}

} // namespace
