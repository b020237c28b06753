// The wiring interpreter: how a line's words become a box, an output, inputs and
// functions; the order of lines; the end of the section; the fatal wiring errors;
// and boxes wired with too little, too much or too small.
#include "EngineFixture.h"

#include "support/PixelCompare.h"

#include <algorithm>

namespace {

class Wiring : public EngineTest {
protected:
    // Loads the common boxes and functions with these surfaces and wiring lines.
    void Wire(const std::string& surfaces, const std::string& wiring)
    {
        ASSERT_EQ(Load(ScriptOf(CommonBoxes, CommonFunctions, surfaces, wiring)), 0) << wiring;
    }

    void Render() { engine->RenderFrame(&screen); }

    bool ScreenIs(uint32_t pixel) { return SurfaceEquals("wiring-screen", screen, std::vector<uint32_t>(512 * 256, pixel)); }

    ZEB_Surface screen{512, 256};
};

const char* const TwoScreens = "ZEB_Surface a 512 256\nZEB_Surface b 512 256";

} // namespace

TEST_F(Wiring, LinesRunInOrderAndEachSeesWhatTheOnesBeforeDrew)
{
    Wire(TwoScreens, "copy b a on on\ndim b half on on\ncopy OUT b on on\ndim OUT half on on");
    Fill(Named("a"), 0xFFFFFF);
    Fill(Named("b"), 0x123456);
    Fill(screen, 0);
    Render();
    // b = white x 127 / 256, copied out, then dimmed once more on the screen.
    EXPECT_TRUE(SurfaceEquals("wiring-b", Named("b"), std::vector<uint32_t>(512 * 256, 0x7E7E7E)));
    EXPECT_TRUE(ScreenIs(0x3E3E3E));
    EXPECT_TRUE(SurfaceEquals("wiring-a", Named("a"), std::vector<uint32_t>(512 * 256, 0xFFFFFF)));

    // Nothing is kept between frames: the next frame runs every line again.
    Fill(Named("b"), 0);
    Render();
    EXPECT_TRUE(ScreenIs(0x3E3E3E));
}

TEST_F(Wiring, OutIsTheScreenAsOutputAndAsThirdWordOnly)
{
    Wire(TwoScreens, "copy a OUT on on\ncopy b a OUT on on");
    Fill(screen, 0xABCDEF);
    Fill(Named("a"), 0);
    Fill(Named("b"), 0x010203);
    Render();
    EXPECT_TRUE(SurfaceEquals("wiring-out-input", Named("a"), PixelsOf(screen)));
    // As fourth word "OUT" is an ordinary, undeclared name: it ends the lists before any function.
    EXPECT_TRUE(SurfaceEquals("wiring-out-name", Named("b"), std::vector<uint32_t>(512 * 256, 0x010203)));
}

TEST_F(Wiring, AThirdWordOutIsInputZeroAndTheNamedSurfacesFollowIt)
{
    // The dispersion box reads its picture from input 0 and its map from input 1:
    // a map of blue 255 at strength 1 moves every read 31 pixels down and right.
    struct Case { const char* line; bool displaces; };
    const Case cases[] = {
        {"disperse a OUT map on on", true},
        {"disperse a map OUT on on", false}, // "OUT" as fourth word names no surface: no input 1
        {"disperse a OUT on on", false},     // no map
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Load(ScriptOf("ZEB_BoxDispersion disperse", CommonFunctions, TwoScreens + std::string("\nZEB_Surface map 512 256"),
                                c.line)),
                  0);
        for (int i = 0; i < 512 * 256; ++i) screen.pixels[i] = static_cast<uint32_t>(i);
        Fill(Named("map"), 0x0000FF);
        Fill(Named("a"), 0xABCDEF);
        Render();
        std::vector<uint32_t> want(512 * 256, 0xABCDEF);
        if (c.displaces) {
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 512; ++x) want[y * 512 + x] = std::min(255, y + 31) * 512 + std::min(511, x + 31);
        }
        EXPECT_TRUE(SurfaceEquals("wiring-third-out", Named("a"), want)) << c.line;
    }
}

TEST_F(Wiring, ListsEndAtTheFirstWordThatFitsNeitherKind)
{
    struct Case { const char* line; bool copies; };
    const Case cases[] = {
        {"copy OUT a on on", true},
        {"copy OUT a\t on \t\ton  ", true},
        {"copy OUT a on on and then some words", true},
        {"copy OUT a on on ; a remark after the functions", true},
        {"copy OUT a b on on", true},     // a second input
        {"copy OUT on on a", false},      // a function before the surface: no input
        {"copy OUT a on b on", false},    // a surface among the functions ends them: one gate
        {"copy OUT a ; on on", false},
        {"copy OUT a missing on on", false},
        {"copy OUT a zero on", false},
        {"copy OUT a On on", false},      // names are case-sensitive
        {"; copy OUT a on on", false},    // a remark line
        {";copy OUT a on on", false},
    };
    for (const Case& c : cases) {
        Wire(TwoScreens, c.line);
        Fill(Named("a"), 0x00FF00);
        Fill(screen, 0);
        Render();
        EXPECT_TRUE(ScreenIs(c.copies ? 0x00FF00 : 0)) << c.line;
    }
}

TEST_F(Wiring, EntriesAfterTheLastGivenAreNullOnEveryLine)
{
    // A line giving fewer functions or inputs than the one before must not see that line's.
    Wire(TwoScreens, "copy b a on on\ncopy OUT on on\ndim OUT half on on\ncopy OUT a on");
    Fill(Named("a"), 0x102030);
    Fill(screen, 0xFFFFFF);
    Render();
    EXPECT_TRUE(ScreenIs(0x7E7E7E));
}

TEST_F(Wiring, ALineKeepsTheFirstTenInputsAndFunctions)
{
    std::string surfaces = "ZEB_Surface t 8 4\nZEB_Surface u 512 256\n", inputs;
    for (int i = 1; i <= 20; ++i) {
        surfaces += "ZEB_Surface s" + std::to_string(i) + " 8 4\n";
        inputs += " s" + std::to_string(i);
    }
    Wire(surfaces, "copy t" + inputs + " on on\ncopy u OUT" + inputs + " on on\n"
                   "dim OUT half on on on on on on on on on on on on on on");
    for (int i = 1; i <= 20; ++i) Fill(Named(("s" + std::to_string(i)).c_str()), 0x010101u * i);
    Fill(Named("t"), 0);
    Fill(Named("u"), 0);
    Fill(screen, 0xFFFFFF);
    Render();
    // Input 0 is the first surface written; the functions after 20 inputs still arrive.
    EXPECT_TRUE(SurfaceEquals("wiring-20-inputs", Named("t"), std::vector<uint32_t>(32, 0x010101)));
    EXPECT_TRUE(SurfaceEquals("wiring-out-and-20", Named("u"), std::vector<uint32_t>(512 * 256, 0xFFFFFF)));
    EXPECT_TRUE(ScreenIs(0x7E7E7E)) << "the fader reads its first three of fourteen functions";
}

TEST_F(Wiring, BoxesWiredTooThinlyOrToSmallSurfacesDrawNothing)
{
    const char* const lines[] = {
        "copy OUT tiny on on", // input smaller than the output
        "copy tiny OUT on on", // the screen does not fit a 10 x 10 output row for row
        "copy OUT on on",      // no input at all
        "copy OUT a on",       // second gate missing
        "dim OUT half on",     // third gate missing
        "dim OUT",             // no function at all
        "clear OUT on",
    };
    for (const char* line : lines) {
        Wire("ZEB_Surface tiny 10 10\nZEB_Surface a 512 256", line);
        Fill(Named("tiny"), 0x0000FF);
        Fill(Named("a"), 0x00FF00);
        Fill(screen, 0xFF0000);
        Render();
        EXPECT_TRUE(ScreenIs(0xFF0000)) << line;
        EXPECT_TRUE(SurfaceEquals("wiring-tiny", Named("tiny"), std::vector<uint32_t>(100, 0x0000FF))) << line;
    }
}

TEST_F(Wiring, TheSectionEndsAtTheExactMarkerOrTheEndOfTheText)
{
    const std::string declarations = ScriptOf(CommonBoxes, CommonFunctions, "", "");
    const std::string declarationsOnly = declarations.substr(0, declarations.find("[CABLAGE]"));
    struct Case { const char* name; std::string wiring; uint32_t want; };
    const Case cases[] = {
        {"lines after the marker never run", "[CABLAGE]\ndim OUT half on on\n[/CABLAGE]\nclear OUT on on\n", 0x7E7E7E},
        {"blanks before the marker", "[CABLAGE]\ndim OUT half on on\n  \t[/CABLAGE]\nclear OUT on on\n", 0x7E7E7E},
        {"rest of the opening line", "[CABLAGE]  dim OUT half on on\n[/CABLAGE]\n", 0x7E7E7E},
        {"CRLF", "[CABLAGE]\r\n\r\ndim OUT half on on\r\n[/CABLAGE]\r\nclear OUT on on\r\n", 0x7E7E7E},
        {"no marker: to the end", "[CABLAGE]\n\ndim OUT half on on\n\n\n", 0x7E7E7E},
        {"empty section", "[CABLAGE]\n[/CABLAGE]\ndim OUT half on on\n", 0xFFFFFF},
        {"nothing after the opening word", "[CABLAGE]", 0xFFFFFF},
        {"a line over 2560 characters continues as a line",
         "[CABLAGE]\ndim OUT half on on" + std::string(2600, ' ') + "clear OUT on on\n[/CABLAGE]\n", 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Load(declarationsOnly + c.wiring), 0) << c.name;
        Fill(screen, 0xFFFFFF);
        Render();
        EXPECT_TRUE(ScreenIs(c.want)) << c.name;
    }
}

TEST_F(Wiring, UndeclaredBoxOrOutputEndsTheProgramAtTheFirstFrame)
{
    struct Case { std::string script; const char* pattern; };
    const std::string longName(300, 'n');
    const std::string sections = ScriptOf(CommonBoxes, CommonFunctions, "ZEB_Surface a 8 8\nZEB_Surface " + longName + " 8 8", "");
    const std::string head = sections.substr(0, sections.find("[CABLAGE]"));
    const Case cases[] = {
        {head + "[CABLAGE]\nghost OUT a on on\n", "^Error:variable de type FXBOX non définie : ghost\n"},
        {head + "[CABLAGE]\ncopy nowhere a on on\n", "^Error:\\[CABLAGE\\] : Surface de sortie non définie : nowhere\n"},
        {head + "[CABLAGE]\ncopy out a on on\n", "^Error:\\[CABLAGE\\] : Surface de sortie non définie : out\n"},
        {head + "[CABLAGE]\ncopy\n", "^Error:\\[CABLAGE\\] : Surface de sortie non définie : \n"},
        {head + "[CABLAGE]\ncopy " + longName + " a on on\n", "^Error:\\[CABLAGE\\] : Surface de sortie non définie : n+\n"},
        {head + "[CABLAGE]\ndim OUT half on on\n[/CABLAGE] \n",
         "^Error:variable de type FXBOX non définie : \\[/CABLAGE\\]\n"},
        {"[CABLAGE]\ndim OUT half on on\n" + head, "^Error:variable de type FXBOX non définie : \\[ZEB_FX_Generator\\]\n"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Load(c.script), 0) << c.pattern;
        EXPECT_FATAL(Render(), c.pattern);
    }
}

TEST_F(Wiring, FunctionsFollowEngineTimeAndTheBeatClock)
{
    clock.Set(1000);
    ASSERT_EQ(Load(ScriptOf("ZEB_BoxFader dim mul", "ZEB_FnctTime t 1 0 0\nZEB_FnctIntervale first 0 0\nZEB_FnctSin on 0 0 0 1",
                            "", "dim OUT t first on")),
              0);
    clock.Set(5000);
    engine->Start();
    MusicStartTick = 5000; // as a soundtrack starting now would set it

    // 25 ticks after the start: engine time 0.5 s, level 127; beat clock in pattern 0.
    clock.Set(5025);
    Fill(screen, 0xFFFFFF);
    Render();
    EXPECT_TRUE(ScreenIs(0x7E7E7E));

    // 200 ticks after the start (pattern 1) the gate has closed.
    clock.Set(5200);
    Fill(screen, 0xFFFFFF);
    Render();
    EXPECT_TRUE(ScreenIs(0xFFFFFF));
}
