// Loading a script: finding the sections, reading declarations (names, parameter
// texts, the traps of both), the results of LoadScript, and the fatal keyword errors.
#include "EngineFixture.h"

#include "boxes/ZEB_UtilityBoxes.h"
#include "functions/ZEB_FnctConstante.h"
#include "functions/ZEB_FnctIntervale.h"
#include "functions/ZEB_FnctSin.h"
#include "functions/ZEB_FnctStrobo.h"
#include "functions/ZEB_FnctTime.h"
#include "functions/ZEB_FnctTime2.h"
#include "functions/ZEB_FnctTracker.h"

#include <cstdlib>

namespace {

// Small scripts are written out and loaded, and then the engine's own tables are compared with
// what the script declared. LoadScript returns 0 for an accepted script, 1 for a file that cannot
// be read and 2 for broken sections, while an unknown keyword ends the process and is checked
// through EXPECT_FATAL. The three helpers copy names out in index order, so one comparison covers
// count, order and spelling. They read the current engine, so a test has to load its script before
// calling them.
class ScriptLoading : public EngineTest {
protected:
    std::vector<std::string> BoxNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < engine->BoxCount(); ++i) names.push_back(engine->BoxName(i));
        return names;
    }
    std::vector<std::string> FunctionNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < engine->FunctionCount(); ++i) names.push_back(engine->FunctionName(i));
        return names;
    }
    std::vector<std::string> SurfaceNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < engine->SurfaceCount(); ++i) names.push_back(engine->SurfaceName(i));
        return names;
    }
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(ScriptLoading, SectionsMayStandInAnyOrderAmongOtherText)
{
    // The wiring comes first and the boxes last, so each section has to be found by its markers
    // and not by reading straight on. The wiring can name "fade" and "on" before their
    // declarations because loading does not resolve them.
    const std::string script = "A demo by nobody, with notes before its sections.\n"
                               "[CABLAGE]\nfade OUT on on on\n[/CABLAGE]\n"
                               "notes between sections\n"
                               "[ZEB_Surface]\nZEB_Surface small 16 8\nZEB_Pic big 64 32\n[/ZEB_Surface]\n"
                               "[ZEB_Fonction]\nZEB_FnctSin on 0 0 0 1\n[/ZEB_Fonction]\n"
                               "[ZEB_FX_Generator]\nremark words here\nZEB_BoxFader fade add\nZEB_BoxCopier copy\n"
                               "[/ZEB_FX_Generator]\ntrailing text";
    ASSERT_EQ(Load(script), 0);
    // "remark words here" leaves no box and no error behind: words that do not start with ZEB are
    // passed over.
    EXPECT_EQ(BoxNames(), (Names{"fade", "copy"}));
    EXPECT_EQ(FunctionNames(), (Names{"on"}));
    EXPECT_EQ(SurfaceNames(), (Names{"small", "big"}));
    // A matching name does not show which class was built; the casts check that the keyword chose
    // the right one.
    EXPECT_NE(dynamic_cast<ZEB_BoxFader*>(engine->Box(0)), nullptr);
    EXPECT_NE(dynamic_cast<ZEB_BoxCopier*>(engine->Box(1)), nullptr);
    EXPECT_EQ(dynamic_cast<ZEB_BoxFader*>(engine->Box(0))->mode, ZEB_BoxFader::ModeAdd);
    EXPECT_EQ(Named("small").width, 16);
    EXPECT_EQ(Named("big").height, 32);
}

TEST_F(ScriptLoading, ResultTellsAMissingFileFromAnInvalidScript)
{
    engine = std::make_unique<ZEB_DemoEngine>();
    EXPECT_EQ(engine->LoadScript((testing::TempDir() + "zeb-no-such-script.txt").c_str()), 1);
    engine = std::make_unique<ZEB_DemoEngine>();
    // On POSIX systems a folder can often be opened like a file and fails at the first read, so a
    // check of the open alone would not give 1 here.
    EXPECT_EQ(engine->LoadScript(testing::TempDir().c_str()), 1) << "a folder is no readable script";

    const std::string valid = ScriptOf("", "", "", "");
    ASSERT_EQ(Load(valid), 0);
    // Each section word, removed or altered, makes the script invalid.
    const char* const words[] = {"[ZEB_FX_Generator]", "[/ZEB_FX_Generator]", "[ZEB_Fonction]", "[/ZEB_Fonction]",
                                 "[ZEB_Surface]",      "[/ZEB_Surface]",      "[CABLAGE]"};
    for (const char* w : words) {
        // The line break in the search pins the marker to the end of its line, as ScriptOf writes
        // it.
        const size_t at = valid.find(std::string(w) + "\n");
        ASSERT_NE(at, std::string::npos) << w;
        // The marker is taken out, swapped for another bracketed word, and swapped for a plain
        // one. For [CABLAGE] the second swap changes nothing but the case.
        for (const char* replacement : {"", "[cablage]", "x"}) {
            std::string broken = valid;
            broken.replace(at, std::string(w).size(), replacement);
            EXPECT_EQ(Load(broken), 2) << w << " -> \"" << replacement << '"';
        }
        std::string glued = valid; // a section word must be a whole word
        // "[CABLAGE]x" still contains the full marker, so a plain substring search would wrongly
        // accept it.
        glued.insert(at + std::string(w).size(), "x");
        EXPECT_EQ(Load(glued), 2) << w << "x";
    }
    EXPECT_EQ(Load(""), 2);
    // The end of the wiring is not required at load.
    EXPECT_EQ(Load(valid.substr(0, valid.find("[/CABLAGE]"))), 0);
}

TEST_F(ScriptLoading, ABoxTextWordStartingWithZebDeclaresAnotherBox)
{
    // The text of f1 is the whole rest of its line, but the search for keywords also runs through
    // that text. It takes "add" as the mode, passes "fast", and then meets ZEB_BoxCopier, which
    // declares c2.
    ASSERT_EQ(Load(ScriptOf("ZEB_BoxFader f1 add fast ZEB_BoxCopier c2 ; remark\nZEB_BoxClearSurface c3",
                            "ZEB_FnctSin s 0 0 0 1 ZEB_FnctTime t", "", "")),
              0);
    EXPECT_EQ(BoxNames(), (Names{"f1", "c2", "c3"}));
    EXPECT_EQ(dynamic_cast<ZEB_BoxFader*>(engine->Box(0))->mode, ZEB_BoxFader::ModeAdd);
    EXPECT_NE(dynamic_cast<ZEB_BoxCopier*>(engine->Box(1)), nullptr);
    // The same word inside a function's text is only part of that text.
    EXPECT_EQ(FunctionNames(), (Names{"s"}));

    const std::string unknown = ScriptOf("ZEB_BoxFader f1 add ZEB_Nothing n", "", "", "");
    // f1 itself is complete; the error comes from the keyword search going on into its text.
    EXPECT_FATAL(Load(unknown), "^Error:\\[ZEB_FX_Generator\\] : Type de FXBOX inconnu!! : ZEB_Nothing\n");
}

TEST_F(ScriptLoading, UnknownKeywordsEndTheProgram)
{
    // The expected messages are regular expressions, so the brackets of the section names need
    // escaping.
    EXPECT_FATAL(Load(ScriptOf("ZEB_BoxBlurry b", "", "", "")),
                 "^Error:\\[ZEB_FX_Generator\\] : Type de FXBOX inconnu!! : ZEB_BoxBlurry\n");
    EXPECT_FATAL(Load(ScriptOf("", "ZEB_FnctSine s 1 0 1 0", "", "")),
                 "^Error:\\[ZEB_Fonction\\] : Type de fonction inconnue!! : ZEB_FnctSine\n");
    // Keywords are case-sensitive.
    EXPECT_FATAL(Load(ScriptOf("ZEB_boxfader f add", "", "", "")), "Type de FXBOX inconnu!! : ZEB_boxfader\n");
}

TEST_F(ScriptLoading, ANameThatEndsItsLineTakesTheNextLineAsItsText)
{
    // The mode message is printed during the load, so the capture has to start before it.
    testing::internal::CaptureStdout();
    ASSERT_EQ(Load(ScriptOf("ZEB_BoxFader f\nadd", "ZEB_FnctSin s\n\n   0 0 0 7\nZEB_FnctSin u 0 0 0 2",
                            "ZEB_Surface pic\n  24 12", "")),
              0);
    // Comparing the whole output also shows that the functions and the surface, whose texts stand
    // on later lines, raise no message.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "unvalid ZEB_BoxFader MODE !! Error!!!!\n");
    // A box's text is only the rest of its own line: here empty, so no mode.
    EXPECT_EQ(dynamic_cast<ZEB_BoxFader*>(engine->Box(0))->mode, ZEB_BoxFader::ModeNone);
    EXPECT_EQ(FunctionNames(), (Names{"s", "u"}));
    // The offset is the fourth number of the text. The blank line and the leading spaces before "0
    // 0 0 7" are skipped, and u is still found on the line after it.
    EXPECT_EQ(dynamic_cast<ZEB_FnctSin*>(engine->Function(0))->offset, 7.0f);
    EXPECT_EQ(dynamic_cast<ZEB_FnctSin*>(engine->Function(1))->offset, 2.0f);
    EXPECT_EQ(Named("pic").width, 24);
    EXPECT_EQ(Named("pic").height, 12);

    // The closing word on the next line becomes the text, so the section does not close there.
    const std::string swallowed = "[ZEB_FX_Generator]\n[/ZEB_FX_Generator]\n[ZEB_Fonction]\nZEB_FnctSin s\n"
                                  "[/ZEB_Fonction]\n[ZEB_Surface]\n[/ZEB_Surface]\n[CABLAGE]\n";
    // s takes "[/ZEB_Fonction]" as its text, so no closing marker is left and the load gives 2.
    EXPECT_EQ(Load(swallowed), 2);
    // With a second marker at the very end, the function section runs on through the surface and
    // wiring markers. They start with a bracket, not ZEB, so they declare nothing on the way.
    EXPECT_EQ(Load(swallowed + "[/ZEB_Fonction]\n"), 0);
}

TEST_F(ScriptLoading, DuplicateNamesAreAllCreatedAndLookupsFindTheFirst)
{
    // "same" stands in all three tables and "twin" twice in one, which separates clashes between
    // tables from clashes inside a table.
    ASSERT_EQ(Load(ScriptOf("ZEB_BoxClearSurface twin\nZEB_BoxFader twin sub\nZEB_BoxCopier same",
                            "ZEB_FnctSin same 0 0 0 1\nZEB_FnctSin same 0 0 0 2", "ZEB_Surface same 8 8", "")),
              0);
    EXPECT_EQ(engine->BoxCount(), 3);
    EXPECT_EQ(engine->FindBox("twin"), 0);
    // The second "twin" keeps its own index 1, which puts "same" at 2. Dropping duplicates would
    // shift the later indices.
    EXPECT_EQ(engine->FindBox("same"), 2);
    EXPECT_EQ(engine->FindFunction("same"), 0);
    EXPECT_EQ(engine->FindSurface("same"), 0);
    // A lookup needs the exact, whole name in its own table: other case, a prefix, a name from
    // another table and an empty name all give -1.
    EXPECT_EQ(engine->FindBox("Twin"), -1);
    EXPECT_EQ(engine->FindBox("twi"), -1);
    EXPECT_EQ(engine->FindSurface("twin"), -1);
    EXPECT_EQ(engine->FindFunction(""), -1);
}

TEST_F(ScriptLoading, EmptySectionsGiveEmptyTables)
{
    ASSERT_EQ(Load(ScriptOf("", "", "", "")), 0);
    EXPECT_EQ(engine->BoxCount(), 0);
    EXPECT_EQ(engine->FunctionCount(), 0);
    EXPECT_EQ(engine->SurfaceCount(), 0);
    EXPECT_EQ(engine->FindBox("x"), -1);
    EXPECT_EQ(engine->FindFunction("x"), -1);
    EXPECT_EQ(engine->FindSurface("x"), -1);
}

TEST_F(ScriptLoading, CarriageReturnLineEndsReadTheSame)
{
    const std::string unix = ScriptOf("ZEB_BoxFader f mul\nZEB_BoxCopier c", "ZEB_FnctSin s\n0 0 0 3",
                                      "ZEB_Surface a\n8 4\nZEB_Surface b 4 2", "f OUT s s s");
    std::string dos;
    // Two names here have their text on the next line, so the added \r also falls between a name
    // and its text.
    for (char ch : unix) dos += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    ASSERT_EQ(Load(dos), 0);
    EXPECT_EQ(BoxNames(), (Names{"f", "c"}));
    // "mul" ends its line, so a \r left on the text could keep the mode from being recognised.
    EXPECT_EQ(dynamic_cast<ZEB_BoxFader*>(engine->Box(0))->mode, ZEB_BoxFader::ModeMul);
    EXPECT_EQ(dynamic_cast<ZEB_FnctSin*>(engine->Function(0))->offset, 3.0f);
    EXPECT_EQ(Named("a").width, 8);
    EXPECT_EQ(Named("b").height, 2);
}

TEST_F(ScriptLoading, EveryFunctionKeywordCreatesItsKind)
{
    ASSERT_EQ(Load(ScriptOf("",
                            "ZEB_FnctTime a 1 0 0\nZEB_FnctSin b 1 0 1 0\nZEB_FnctConstante c -\n"
                            "ZEB_FnctStrobo d 8 2 4\nZEB_FnctIntervale e 2 4\nZEB_FnctTracker f 0 15 0 " + std::string(64, 'F') + "\n"
                            "ZEB_FnctTime2 g 1 0 0",
                            "", "")),
              0);
    // Stops the test on a wrong count, before the indexed reads below go past the table.
    ASSERT_EQ(engine->FunctionCount(), 7);
    EXPECT_NE(dynamic_cast<ZEB_FnctTime*>(engine->Function(0)), nullptr);
    EXPECT_NE(dynamic_cast<ZEB_FnctSin*>(engine->Function(1)), nullptr);
    EXPECT_NE(dynamic_cast<ZEB_FnctConstante*>(engine->Function(2)), nullptr);
    EXPECT_NE(dynamic_cast<ZEB_FnctStrobo*>(engine->Function(3)), nullptr);
    EXPECT_NE(dynamic_cast<ZEB_FnctIntervale*>(engine->Function(4)), nullptr);
    EXPECT_NE(dynamic_cast<ZEB_FnctTracker*>(engine->Function(5)), nullptr);
    EXPECT_NE(dynamic_cast<ZEB_FnctTime2*>(engine->Function(6)), nullptr);
    // "2 4" gives last = 4, so the text reached the object as well as the keyword.
    EXPECT_EQ(dynamic_cast<ZEB_FnctIntervale*>(engine->Function(4))->last, 4);
}

TEST_F(ScriptLoading, LongNamesAndTextsAreCutNotOverrun)
{
    const std::string longName(300, 'n');
    // The text is 8 + 3000 = 3008 characters, over the 2560 that one line read takes. The 448 left
    // over are a word of x's, which does not start with ZEB and declares nothing.
    const std::string longText = "0 0 0 4 " + std::string(3000, 'x');
    ASSERT_EQ(Load(ScriptOf("ZEB_BoxCopier " + longName, "ZEB_FnctSin s " + longText, "", "")), 0);
    // A 256-byte name buffer holds 255 characters and the terminator.
    EXPECT_EQ(std::string(engine->BoxName(0)), longName.substr(0, 255));
    EXPECT_EQ(dynamic_cast<ZEB_FnctSin*>(engine->Function(0))->offset, 4.0f);
    EXPECT_EQ(engine->FunctionCount(), 1) << "the cut-off rest of the line is ignored";
}

TEST_F(ScriptLoading, ManyDeclarationsHaveNoFixedLimit)
{
    std::string boxes, surfaces;
    for (int i = 0; i < 300; ++i) {
        boxes += "ZEB_BoxCopier b" + std::to_string(i) + "\n";
        surfaces += "ZEB_Surface s" + std::to_string(i) + " 2 2\n";
    }
    ASSERT_EQ(Load(ScriptOf(boxes, "", surfaces, "")), 0);
    EXPECT_EQ(engine->BoxCount(), 300);
    EXPECT_EQ(engine->SurfaceCount(), 300);
    // Indices run from 0 to 299. A lookup satisfied by a prefix would stop at b2 and return 2.
    EXPECT_EQ(engine->FindBox("b299"), 299);
    EXPECT_EQ(engine->FindSurface("s150"), 150);
}

// The exit handler deletes the engine after a fatal error in the middle of loading:
// the destructor must release exactly what was created so far.
ZEB_DemoEngine* EngineAtExit = nullptr;

TEST_F(ScriptLoading, AnEngineStoppedHalfWayIsReleasedCleanly)
{
    // The function section breaks off after s, so the engine holds finished objects next to a
    // declaration that never became one.
    const std::string halfWay = WriteScript(
        ScriptOf("ZEB_BoxCopier c\nZEB_BoxFader f sub", "ZEB_FnctSin s 0 0 0 1\nZEB_FnctBogus b", "ZEB_Surface x 4 4", ""));
    EXPECT_FATAL(
        {
            EngineAtExit = new ZEB_DemoEngine();
            std::atexit([] {
                // atexit takes a plain function pointer, so the lambda cannot capture the engine
                // and reaches it through the global.
                delete EngineAtExit;
                // Printed after the delete, so finding it in the output shows that the destructor
                // ran to its end.
                std::fputs("released\n", stdout);
            });
            EngineAtExit->LoadScript(halfWay.c_str());
        },
        "Type de fonction inconnue!! : ZEB_FnctBogus\nreleased\n");

    // A load that fails with a result (here: no surface section) keeps what it
    // created until the engine is deleted.
    EXPECT_EQ(Load("[ZEB_FX_Generator]\nZEB_BoxCopier c\n[/ZEB_FX_Generator]\n"
                   "[ZEB_Fonction]\nZEB_FnctSin s 0 0 0 1\n[/ZEB_Fonction]\n[CABLAGE]\n"),
              2);
    // The box and function sections were read before the missing surface section gave 2, so a
    // failed load can leave filled tables.
    EXPECT_EQ(engine->BoxCount(), 1);
    EXPECT_EQ(engine->FunctionCount(), 1);
    ZEB_Surface screen(4, 4);
    screen.Clear();
    engine->RenderFrame(&screen); // no wiring known: the declarations are not run as wiring
    engine.reset();
    // Covers the destructor of an engine on which LoadScript was never called; it runs at the end
    // of the test.
    ZEB_DemoEngine neverLoaded;
}
