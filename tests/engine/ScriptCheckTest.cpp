// The script check: a clean script reports nothing; every kind of wiring problem and
// every unused declaration is reported at its script line; mode-dependent needs; the
// needs table agrees with what the boxes really draw; loading errors stay fatal.
#include "EngineFixture.h"

#include "engine/ZEB_BoxTypes.h"
#include "engine/ZEB_ScriptCheck.h"
#include "support/JpegFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

namespace {

// Fixture for tests that put a script through the checker and compare its printed report. Check
// writes the text to a file, runs CheckScript on it and keeps both the file's path and the report.
// Expected then builds the matching text from that path, so it must be called after Check. A test
// that calls ScriptProblems itself works on structured problems instead and uses only path.
class ScriptCheck : public EngineTest {
protected:
    // Runs the check on text; the report lands in report.
    int Check(const std::string& text)
    {
        path = WriteScript(text);
        char* buffer = nullptr;
        size_t size = 0;
        // The report goes to a memory stream instead of a file. open_memstream sets buffer and
        // size dependably only once the stream is flushed or closed, so the fclose below has to
        // come before report is filled.
        std::FILE* stream = open_memstream(&buffer, &size);
        const int problems = CheckScript(path.c_str(), stream);
        std::fclose(stream);
        // report takes its own copy, by length and not up to a null character. The buffer itself
        // was allocated by the stream, belongs to the caller after fclose, and must go back
        // through free.
        report.assign(buffer, size);
        std::free(buffer);
        return problems;
    }

    // The report lines expected for the last checked file, each "line: text".
    std::string Expected(const std::vector<std::string>& lines) const
    {
        // Entries carry their own line number, so "7: warning: x" becomes path + ":7: warning: x"
        // and a line end. An empty list gives an empty string, the report of a script without
        // problems.
        std::string text;
        for (const std::string& line : lines) text += path + ":" + line + "\n";
        return text;
    }

    // Both describe the latest check only: the next Check overwrites them, so a loop over cases
    // must compare report before it goes on to the next case.
    std::string path, report;
};

// Every line number below is the line of the file, counted from 1.
const char* const ProblemScript = "[ZEB_FX_Generator]\n"                  // 1
                                  "ZEB_BoxCopier copy\n"                  // 2
                                  "ZEB_BoxFDTunnel tunnel\n"              // 3
                                  "ZEB_BoxFader dim mul\n"                // 4
                                  "ZEB_BoxCopier copy\n"                  // 5  same name: never found
                                  "ZEB_BoxSprite wobble vague\n"          // 6
                                  "ZEB_BoxZoomer idle\n"                  // 7  never wired
                                  "ZEB_BoxFader shade MUL\n"              // 8  no such mode
                                  "ZEB_BoxAnimator film add\n"            // 9  no frame height
                                  "ZEB_BoxAnimator reel put 300\n"        // 10
                                  "ZEB_BoxSprite blank\n"                 // 11 no mode word
                                  "[/ZEB_FX_Generator]\n"                 // 12
                                  "[ZEB_Fonction]\n"                      // 13
                                  "ZEB_FnctSin on 0 0 0 1\n"              // 14
                                  "ZEB_FnctTime clock 1 0 0\n"            // 15
                                  "ZEB_FnctConstante spare -\n"           // 16 never wired
                                  "[/ZEB_Fonction]\n"                     // 17
                                  "[ZEB_Surface]\n"                       // 18
                                  "ZEB_Surface pic 512 256\n"             // 19
                                  "ZEB_Surface small 128 128\n"           // 20
                                  "ZEB_Surface narrow 256 256\n"          // 21
                                  "ZEB_Surface orphan 16 16\n"            // 22 never wired
                                  "[/ZEB_Surface]\n"                      // 23
                                  "[CABLAGE]\n"                           // 24
                                  "; a remark naming nothing: ghost\n"    // 25
                                  "copy pic OUT on on\n"                  // 26 clean
                                  "ghost OUT pic on on\n"                 // 27
                                  "copy nowhere pic on on\n"              // 28
                                  "dim\n"                                 // 29
                                  "\n"                                    // 30
                                  "copy OUT pic on oops on\n"             // 31
                                  "copy OUT on pic on\n"                  // 32
                                  "tunnel OUT small clock on\n"           // 33
                                  "   dim narrow on on on ; fine\n"       // 34 clean
                                  "copy OUT narrow on on\n"               // 35
                                  "wobble OUT narrow clock clock clock on on\n" // 36
                                  "copy OUT pic on on OUT on\n"           // 37
                                  "shade OUT on on on\n"                  // 38
                                  "film OUT pic on on on on on on\n"      // 39
                                  "reel OUT pic on on on on on on\n"      // 40 strip shorter than a frame
                                  "blank OUT pic on on on on on\n"        // 41
                                  "copy OUT pic pic pic pic pic pic pic pic pic pic on on on on on on on on on on\n" // 42 clean
                                  "copy OUT OUT pic pic pic pic pic pic pic pic pic small on on on on on on on on on on clock on\n" // 43
                                  "[/CABLAGE] \n";                        // 44

const std::vector<std::string> ProblemReport = {
    "5: warning: box 'copy' (ZEB_BoxCopier) is never wired: the name finds the box of line 2",
    "7: warning: box 'idle' (ZEB_BoxZoomer) is never wired",
    "8: warning: box 'shade' (ZEB_BoxFader) has no mode 'MUL' (sub, add or mul): the box draws nothing",
    "9: warning: box 'film' (ZEB_BoxAnimator) has no frame height after its mode: the box draws nothing",
    "11: warning: box 'blank' (ZEB_BoxSprite) has no mode word (put, add, sub, inc or vague): the box draws nothing",
    "16: warning: function 'spare' (ZEB_FnctConstante) is never wired",
    "22: warning: surface 'orphan' is never wired",
    "27: error: undefined box 'ghost' (the run stops here)",
    "28: error: undefined output surface 'nowhere' (the run stops here)",
    "29: error: no output surface after the box name (the run stops here)",
    "31: warning: 'oops' is neither a declared surface nor a function: it and the rest of the line are ignored",
    "31: warning: box 'copy' (ZEB_BoxCopier) reads 2 functions, the line gives 1: parameter 1 reads as 0",
    "32: warning: surface 'pic' after the functions is ignored, with the rest of the line",
    "32: warning: box 'copy' (ZEB_BoxCopier) reads 1 input, the line gives 0: the box draws nothing",
    "32: warning: box 'copy' (ZEB_BoxCopier) reads 2 functions, the line gives 1: parameter 1 reads as 0",
    "33: warning: box 'tunnel' (ZEB_BoxFDTunnel) needs input 0 at least 256 x 256, 'small' is 128 x 128: the box draws nothing",
    "35: warning: box 'copy' (ZEB_BoxCopier) needs input 0 as wide as the output (512) and at least 256 rows, 'narrow' is "
    "256 x 256: the box draws nothing",
    "36: warning: box 'wobble' (ZEB_BoxSprite) needs input 0 512 wide with at least 256 rows, 'narrow' is 256 x 256: the box "
    "draws nothing",
    "37: warning: 'OUT' is neither a declared surface nor a function: it and the rest of the line are ignored",
    "40: warning: box 'reel' (ZEB_BoxAnimator) needs input 0 at least one frame (300 rows) high, 'pic' is 512 x 256: the box "
    "draws nothing",
    "43: warning: the line gives 11 inputs, a box gets the first 10: 'small' and the inputs after it are ignored",
    "43: warning: the line gives 12 functions, a box gets the first 10: 'clock' and the functions after it are ignored",
    "44: error: undefined box '[/CABLAGE]': the end word must stand alone on its line, nothing after it (the run stops here)",
    "44: error: no output surface after the box name (the run stops here)",
};

// Works on its own copy of text. from must not be empty, since an empty string is found at every
// position and the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, which matters when to contains from. Turning
    // "\n" into "\r\n", the first line end of ProblemScript is at index 18; the pair fills 18 and
    // 19 and the search goes on at 20, so the new "\n" is not replaced again.
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

} // namespace

// The counterpart of the problem tests: a false alarm fails here. Silence also requires that each
// declaration is used, which is why half and zero appear in the tunnel and dim lines. The tunnel's
// 256 x 256 texture is the smallest input that box accepts, and OUT as third word must pass as an
// input.
TEST_F(ScriptCheck, ACleanScriptReportsNothing)
{
    const std::string script = ScriptOf(CommonBoxes + std::string("\nZEB_BoxFDTunnel tunnel"), CommonFunctions,
                                        "ZEB_Surface a 512 256\nZEB_Surface tex 256 256",
                                        "; remarks name nothing: ghost nowhere\n"
                                        "clear a on on\n"
                                        "copy a OUT on on ; the screen as input 0\n"
                                        "tunnel OUT tex half on\n"
                                        "dim OUT zero on on\n"
                                        "copy OUT a on on");
    EXPECT_EQ(Check(script), 0);
    EXPECT_EQ(report, "");
}

TEST_F(ScriptCheck, ASoundFunctionWithoutSoundtrackIsNamed)
{
    // Nothing sets the sound being loaded: as a demo without an MP3.
    const std::string script = ScriptOf("ZEB_BoxFader dim mul", "ZEB_FnctSound kick 40 120", "ZEB_Surface a 512 256",
                                        "dim a kick kick kick");
    // The count is compared as well as the text, so the return value and the printed lines must
    // agree.
    EXPECT_EQ(Check(script), 1);
    EXPECT_EQ(report, Expected({"6: warning: function 'kick' (ZEB_FnctSound) reads 0: the demo has no soundtrack"}));
}

// Over the demo's length, as the timeline finds the spans: a line gated by an
// interval past the end, or by a keys track that holds 0, never draws; an interval
// within the length, and a sound-less length (the check of a bare script), say nothing.
TEST_F(ScriptCheck, ALineWhoseGatesAreNeverAllOpenIsNamed)
{
    // The tempo turns the intervals' pattern numbers into seconds, so it has to be set before the
    // check. At 4 s a pattern, 20 s are 5 patterns: soon starts at pattern 2, or 8 s, within the
    // length, while late starts at pattern 9, or 36 s, past the end.
    MusicTempo = 120.0; // a pattern is 4 s
    const std::string script = ScriptOf("ZEB_BoxClearSurface clear",
                                        "ZEB_FnctSin on 0 0 0 1\nZEB_FnctIntervale soon 2 3\n"
                                        "ZEB_FnctIntervale late 9 9\nZEB_FnctKeys held \"none.keys\"",
                                        "", "clear OUT on on\nclear OUT soon on\nclear OUT on late\nclear OUT held on");
    // Check is bypassed here because it passes no length. ScriptProblems takes the length in
    // seconds as its second argument and returns the problems as line and message, without the
    // file name and the severity word of the printed report.
    path = WriteScript(script);
    std::vector<std::string> found;
    for (const ZEB_CheckProblem& problem : ScriptProblems(path.c_str(), 20.0))
        found.push_back(std::to_string(problem.line) + ": " + problem.message);
    const std::string never = ": this line never draws: the gates of 'clear' are never all open over the demo's 20 s";
    EXPECT_EQ(found, (std::vector<std::string>{
                         "9: none.keys does not exist yet: the track starts with no keys",
                         "19" + never,
                         "20" + never,
                     }));
    EXPECT_EQ(ScriptProblems(path.c_str()).size(), 1u) << "without a length, the missing file alone";
    // Puts the tempo back for tests that run later in the same process. The checks above are
    // EXPECT, which do not leave the test on failure, so this line is still reached after one
    // fails.
    MusicTempo = 140.0;
}

TEST_F(ScriptCheck, EveryProblemIsReportedAtItsLine)
{
    // Windows and old Mac line ends number the lines alike.
    for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
        // The expected line numbers are the same in all three rounds, so "\r\n" must count as one
        // line end and a lone "\r" as a full one. A checker that split on "\n" alone would see the
        // last form as a single line.
        EXPECT_EQ(Check(Replace(ProblemScript, "\n", lineEnd)), static_cast<int>(ProblemReport.size())) << report;
        // The label tells the three forms apart by their characters: "\r\n" has a second one,
        // while "\r" has the terminating null there, which selects "CR".
        EXPECT_EQ(report, Expected(ProblemReport)) << "line ends " << (lineEnd[0] == '\n' ? "LF" : lineEnd[1] ? "CR LF" : "CR");
    }
}

// The same keyword can need different sizes depending on the mode word, or on the frame height
// declared after it. Each case puts one box and one wiring line into an otherwise clean script, so
// whatever is reported comes from that pair.
TEST_F(ScriptCheck, NeedsFollowTheDeclaredMode)
{
    struct Case {
        const char* box;
        const char* line;
        const char* problem; // after "file:4: ", or "" for none
    };
    // Cases come in pairs around one rule. The 256-wide surface narrow is accepted by a sprite in
    // mode add but refused in mode vague. The 300 rows of tall satisfy an animator with frame
    // height 300 and not 301, and OUT counts as a 512 x 256 input, so height 257 fails. For the
    // limits, OUT, eight narrow and big make ten inputs; adding wide makes eleven and draws the
    // warning.
    const Case cases[] = {
        {"ZEB_BoxSprite s add", "s OUT narrow on on on on on", ""},
        {"ZEB_BoxSprite s vague", "s OUT narrow on on on on on",
         "box 's' (ZEB_BoxSprite) needs input 0 512 wide with at least 256 rows, 'narrow' is 256 x 256: the box "
         "draws nothing"},
        {"ZEB_BoxSprite s vague", "s big wide on on on on on",
         "box 's' (ZEB_BoxSprite) needs its output exactly 512 x 256, 'big' is 1024 x 512: the box draws nothing"},
        {"ZEB_BoxSprite s vague", "s OUT tall on on on on on", ""},
        {"ZEB_BoxRadialBlur r", "r big on on on on",
         "box 'r' (ZEB_BoxRadialBlur) needs its output exactly 512 x 256, 'big' is 1024 x 512: the box draws nothing"},
        {"ZEB_BoxYBlur y 1", "y big on on on", ""},
        {"ZEB_BoxDispersion d", "d OUT tall wide on on", ""},
        {"ZEB_BoxDispersion d", "d OUT tall on on",
         "box 'd' (ZEB_BoxDispersion) reads 2 inputs, the line gives 1: the box draws nothing"},
        {"ZEB_BoxAnimator a add 64", "a OUT narrow on on on on on on", ""},
        {"ZEB_BoxAnimator a vague 256", "a OUT narrow on on on on on on",
         "box 'a' (ZEB_BoxAnimator) needs input 0 512 wide with at least 256 rows, 'narrow' is 256 x 256: the box "
         "draws nothing"},
        {"ZEB_BoxZoomer z", "z OUT", ""},
        // The animator's strip holds at least one frame of the declared height.
        {"ZEB_BoxAnimator a add 300", "a OUT tall on on on on on on", ""},
        {"ZEB_BoxAnimator a add 301", "a OUT tall on on on on on on",
         "box 'a' (ZEB_BoxAnimator) needs input 0 at least one frame (301 rows) high, 'tall' is 512 x 300: the box "
         "draws nothing"},
        {"ZEB_BoxAnimator a put 257", "a OUT OUT on on on on on on",
         "box 'a' (ZEB_BoxAnimator) needs input 0 at least one frame (257 rows) high, 'OUT' is 512 x 256: the box "
         "draws nothing"},
        // Ten inputs (a third-word OUT among them) and ten functions reach the box; more are dropped.
        {"ZEB_BoxZoomer z", "z OUT OUT narrow narrow narrow narrow narrow narrow narrow narrow big on", ""},
        {"ZEB_BoxZoomer z", "z OUT OUT narrow narrow narrow narrow narrow narrow narrow narrow big wide on",
         "the line gives 11 inputs, a box gets the first 10: 'wide' and the inputs after it are ignored"},
        {"ZEB_BoxZoomer z", "z OUT on on on on on on on on on on", ""},
        {"ZEB_BoxZoomer z", "z OUT on on on on on on on on on on on on",
         "the line gives 12 functions, a box gets the first 10: 'on' and the functions after it are ignored"},
    };
    // All four surfaces have at least 256 rows, and a surface is as wide as itself, so the keep
    // lines that copy each one into itself meet the copier's own need and add no warning.
    const char* const surfaces =
        "ZEB_Surface narrow 256 256\nZEB_Surface big 1024 512\nZEB_Surface wide 512 512\nZEB_Surface tall 512 300";
    for (const Case& c : cases) {
        // Each surface is also copied into itself, so that none is left unused.
        const std::string text = std::string("[ZEB_FX_Generator]\nZEB_BoxCopier keep\n") + c.box +
                                 "\n[/ZEB_FX_Generator]\n[ZEB_Fonction]\nZEB_FnctSin on 0 0 0 1\n[/ZEB_Fonction]\n"
                                 "[ZEB_Surface]\n" + surfaces + "\n[/ZEB_Surface]\n[CABLAGE]\n" + c.line +
                                 "\nkeep narrow narrow on on\nkeep big big on on\nkeep wide wide on on\n"
                                 "keep tall tall on on\n[/CABLAGE]\n";
        const int problems = Check(text);
        // The whole report is compared, so a second, unexpected warning fails the case as surely
        // as a missing one.
        EXPECT_EQ(report, *c.problem ? Expected({std::string("15: warning: ") + c.problem}) : "") << c.box << " / " << c.line;
        EXPECT_EQ(problems, *c.problem ? 1 : 0) << c.box << " / " << c.line;
    }
}

// The table must agree with the boxes: a size the check calls too small leaves the
// output as it was, the smallest size it accepts lets the box draw.
TEST_F(ScriptCheck, SizeNeedsMatchWhatTheBoxesDraw)
{
    // One case is judged twice: by the checker's report, and by an engine that loads the same
    // script and renders a frame. reported is the answer expected from both, true meaning that the
    // output must stay untouched.
    struct Case {
        const char* box;
        const char* surfaces;
        const char* line;
        bool reported;
    };
    // Most boxes appear just below and exactly at a limit, as the copier with 255 and then 256
    // input rows, or with an input 511 wide where the output is 512. The XBlur cases keep a 1 x 1
    // input and change only the output's width, which shows that its need concerns the output
    // alone.
    const Case cases[] = {
        {"ZEB_BoxCopier b", "ZEB_Surface in 512 255\nZEB_Surface out 512 256", "b out in on on", true},
        {"ZEB_BoxCopier b", "ZEB_Surface in 511 300\nZEB_Surface out 512 256", "b out in on on", true},
        {"ZEB_BoxCopier b", "ZEB_Surface in 512 256\nZEB_Surface out 512 256", "b out in on on", false},
        {"ZEB_BoxFDTunnel b", "ZEB_Surface in 255 256\nZEB_Surface out 512 256", "b out in on on", true},
        {"ZEB_BoxFDTunnel b", "ZEB_Surface in 256 256\nZEB_Surface out 512 256", "b out in on on", false},
        {"ZEB_BoxFDTunnel b", "ZEB_Surface in 256 256\nZEB_Surface out 512 255", "b out in on on", true},
        {"ZEB_BoxBlur b", "ZEB_Surface in 512 255\nZEB_Surface out 512 256", "b out in on on", true},
        {"ZEB_BoxBlur b", "ZEB_Surface in 512 256\nZEB_Surface out 512 256", "b out in on on", false},
        {"ZEB_BoxDeformation b", "ZEB_Surface in 511 256\nZEB_Surface out 512 256", "b out in on on on on on", true},
        {"ZEB_BoxDeformation b", "ZEB_Surface in 512 256\nZEB_Surface out 512 256", "b out in on on on on on", false},
        {"ZEB_BoxXBlur b", "ZEB_Surface in 1 1\nZEB_Surface out 511 256", "b out in on on on", true},
        {"ZEB_BoxXBlur b", "ZEB_Surface in 1 1\nZEB_Surface out 512 256", "b out in on on on", false},
        // Parameter 5 missing reads 0: frame 0, rows 0 to 63 of the strip.
        {"ZEB_BoxAnimator b add 64", "ZEB_Surface in 512 63\nZEB_Surface out 512 256", "b out in on on on on on", true},
        {"ZEB_BoxAnimator b add 64", "ZEB_Surface in 512 64\nZEB_Surface out 512 256", "b out in on on on on on", false},
    };
    for (const Case& c : cases) {
        const std::string script = ScriptOf(c.box, "ZEB_FnctSin on 0 0 0 1", c.surfaces, c.line);
        // The returned count is ignored because a case may earn other warnings. The animator lines
        // give five functions, so parameter 5 is reported as reading 0 even where the size is
        // fine. Only the phrase "the box draws nothing" decides.
        Check(script);
        EXPECT_EQ(report.find("the box draws nothing") != std::string::npos, c.reported) << c.line << "\n" << report;

        // Loading creates the surfaces that Named finds, so the fills must come after it and
        // before the frame is rendered.
        ASSERT_EQ(Load(script), 0);
        // The two colours differ, so a box that really draws from in leaves at least some pixels
        // of out changed. With equal colours a plain copy would look the same as no drawing at
        // all.
        Fill(Named("in"), 0x8040FF);
        Fill(Named("out"), 0x123456);
        ZEB_Surface screen(512, 256);
        engine->RenderFrame(&screen);
        const ZEB_Surface& out = Named("out");
        // The output is compared whole, pixel by pixel, with the colour it was filled with; one
        // changed pixel makes this false. The cast makes the multiplication happen in size_t.
        const bool unchanged = PixelsOf(out) == std::vector<uint32_t>(static_cast<size_t>(out.width) * out.height, 0x123456);
        // This fails in both directions: when the check warns about a box that does draw, and when
        // it stays silent about one that does not.
        EXPECT_EQ(unchanged, c.reported) << c.box << " / " << c.surfaces;
    }
}

// Ties three things together: the keyword list here, the box types the loader can find, and the
// needs table of the check. The list is written by hand, so a new box type is covered only once
// its keyword is added.
TEST_F(ScriptCheck, EveryBoxTypeHasItsNeeds)
{
    const char* const keywords[] = {
        "ZEB_BoxClearSurface", "ZEB_BoxCopier",      "ZEB_BoxFader",        "ZEB_BoxBlur",
        "ZEB_BoxFDTunnel",     "ZEB_BoxFDPlan",      "ZEB_BoxFDBoule",      "ZEB_BoxFDVoxel",
        "ZEB_BoxDeformation",  "ZEB_BouleDeforme",   "ZEB_BoxEclair",       "ZEB_BoxDispersion",
        "ZEB_Box_Explosion",   "ZEB_BoxAnimator",    "ZEB_BoxXBlur",        "ZEB_BoxYBlur",
        "ZEB_BoxRadialBlur",   "ZEB_BoxInverseVideo", "ZEB_BoxZoomer",      "ZEB_BoxSprite",
        "ZEB_BoxVoxelEffect",  "ZEB_BoxVoxelTunnel", "ZEB_BoxVoxelTwist",   "ZEB_BoxParticules",
        "ZEB_BoxParticules3D", "ZEB_BoxObjet3D",     "ZEB_BoxGrelle",       "ZEB_BoxParasitize",
    };
    for (const char* keyword : keywords) {
        EXPECT_NE(FindBoxType(keyword), nullptr) << keyword;
        // An empty mode must still find an entry, including for the boxes whose needs depend on
        // their mode.
        const ZEB_BoxNeeds* needs = FindBoxNeeds(keyword, "");
        // ASSERT and not EXPECT, because needs is dereferenced just below; a missing entry ends
        // the test here.
        ASSERT_NE(needs, nullptr) << keyword;
        EXPECT_LE(needs->inputs, 2) << keyword;
        // A wiring line hands a box at most ten functions, so a larger number in the table could
        // not be met by any script.
        EXPECT_LE(needs->functions, 10) << keyword;
    }
    // An unknown keyword gives null and not some default entry, so callers have to test the
    // result.
    EXPECT_EQ(FindBoxNeeds("ZEB_BoxNothing", ""), nullptr);
}

// A mode word the box does not know, or an animator without a usable frame height,
// is reported at the declaration: the box loads but never draws.
TEST_F(ScriptCheck, ModesAndFrameHeightsAreCheckedWhereDeclared)
{
    struct Case {
        const char* box;
        const char* problem; // after "file:2: ", or "" for none
    };
    // Mode words are case-sensitive (ADD and Vague fail) and belong to one box type: put is valid
    // for a sprite but not for a fader. Words after a fader's mode are ignored. For an animator, a
    // missing height and a word such as tall give the same message, while the numbers 0 and -8 are
    // read and refused as not positive.
    const Case cases[] = {
        {"ZEB_BoxFader b sub", ""},
        {"ZEB_BoxFader b add more words", ""},
        {"ZEB_BoxFader b ADD", "box 'b' (ZEB_BoxFader) has no mode 'ADD' (sub, add or mul): the box draws nothing"},
        {"ZEB_BoxFader b put", "box 'b' (ZEB_BoxFader) has no mode 'put' (sub, add or mul): the box draws nothing"},
        {"ZEB_BoxSprite b inc", ""},
        {"ZEB_BoxSprite b mul",
         "box 'b' (ZEB_BoxSprite) has no mode 'mul' (put, add, sub, inc or vague): the box draws nothing"},
        {"ZEB_BoxSprite b", "box 'b' (ZEB_BoxSprite) has no mode word (put, add, sub, inc or vague): the box draws "
                            "nothing"},
        {"ZEB_BoxAnimator b vague 256", ""},
        {"ZEB_BoxAnimator b Vague 64",
         "box 'b' (ZEB_BoxAnimator) has no mode 'Vague' (put, add, sub, inc or vague): the box draws nothing"},
        {"ZEB_BoxAnimator b add", "box 'b' (ZEB_BoxAnimator) has no frame height after its mode: the box draws nothing"},
        {"ZEB_BoxAnimator b add tall",
         "box 'b' (ZEB_BoxAnimator) has no frame height after its mode: the box draws nothing"},
        {"ZEB_BoxAnimator b add 0", "box 'b' (ZEB_BoxAnimator) has frame height 0, not positive: the box draws nothing"},
        {"ZEB_BoxAnimator b put -8",
         "box 'b' (ZEB_BoxAnimator) has frame height -8, not positive: the box draws nothing"},
    };
    for (const Case& c : cases) {
        // Line 2 is the declaration; the wiring gives every box all it reads.
        const std::string script = ScriptOf(c.box, "ZEB_FnctSin on 0 0 0 1", "ZEB_Surface strip 512 256",
                                            "b OUT strip on on on on on on");
        const int problems = Check(script);
        EXPECT_EQ(report, *c.problem ? Expected({std::string("2: warning: ") + c.problem}) : "") << c.box;
        // Exactly one problem for a faulty declaration: the line that wires the box must not bring
        // a second warning about the same box.
        EXPECT_EQ(problems, *c.problem ? 1 : 0) << c.box;
    }
}

// These faults are not entries in a report: the script cannot be loaded at all, so CheckScript
// ends the program with the loader's message. The three cases are a file that does not exist, a
// script with no wiring section, and a surface of width 0.
TEST_F(ScriptCheck, LoadingErrorsStillEndTheProgram)
{
    const std::string missing = testing::TempDir() + "zeb-no-such-script.txt";
    EXPECT_FATAL(CheckScript(missing.c_str(), stdout), "^Error:Script non trouv");
    const std::string noWiring = WriteScript("[ZEB_FX_Generator]\n[/ZEB_FX_Generator]\n[ZEB_Fonction]\n[/ZEB_Fonction]\n"
                                             "[ZEB_Surface]\n[/ZEB_Surface]\n");
    EXPECT_FATAL(CheckScript(noWiring.c_str(), stdout), "^Error:Script non valide!!\n");
    const std::string badSurface = WriteScript(ScriptOf("", "", "ZEB_Surface s 0 10", ""));
    EXPECT_FATAL(CheckScript(badSurface.c_str(), stdout), "^Error:TAILLE DE LA SURFACE NON VALIDE");
}

// zebrender --check: the report on standard output; status 1 only for errors, 0 with warnings alone.
TEST_F(ScriptCheck, ZebrenderReportsOnStandardOutput)
{
    // mkdtemp writes the unique name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/zeb-check-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    // The program finds its script through Engine.ini in the current folder. FileName is relative,
    // which is why the expected output below starts with "demo.txt:" and not with the temporary
    // folder.
    std::ofstream(dir + "/Engine.ini") << "[OPTIONS]\nStartImage = start.jpg\n[ZEB_SCRIPT]\nFileName = demo.txt\n";
    // The start image named in Engine.ini, 512 x 256 with three bytes a pixel, each of them 90.
    WriteJpeg(dir + "/start.jpg", 512, 256, JpegOptions{}, std::vector<unsigned char>(512 * 256 * 3, 90));
    std::ofstream(dir + "/demo.txt") << ScriptOf("ZEB_BoxClearSurface clear", CommonFunctions, "", "clear OUT on on");
    // The script with unused functions goes first, then the clean one is written over it.
    // CommonFunctions declares half and zero, which the single wiring line does not use; the
    // second version declares only on.
    for (const bool clean : {false, true}) {
        if (clean) std::ofstream(dir + "/demo.txt") << ScriptOf("ZEB_BoxClearSurface clear", "ZEB_FnctSin on 0 0 0 1", "", "clear OUT on on");
        // The folder change happens in the shell that popen starts, so the test process keeps its
        // own current folder. Standard error is thrown away, so a report printed there would leave
        // out empty and fail the comparison.
        const std::string command = "cd " + dir + " && " ZEB_BINARY_DIR "/bin/zebrender --check 2>/dev/null";
        std::FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char chunk[256];
        // Reads until fread returns 0, the end of the output. Closing the pipe before that could
        // cut the program off while it is still writing and change its exit status.
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, got);
        const int status = pclose(pipe);
        // pclose returns a wait status and not the exit code. WEXITSTATUS has a meaning only if
        // the program ended by itself, so that is asserted first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "unwired functions are warnings";
        EXPECT_EQ(out, clean ? "demo.txt: no errors, no warnings\n"
                             : "demo.txt:7: warning: function 'half' (ZEB_FnctSin) is never wired\n"
                               "demo.txt:8: warning: function 'zero' (ZEB_FnctConstante) is never wired\n");
    }
    std::system(("rm -rf " + dir).c_str());
}

// The check reads each declaration and line once: a script eight times larger takes
// about eight times as long, where comparing lines or names with one another would
// take sixty-four times.
TEST_F(ScriptCheck, TimeGrowsLinearlyWithTheScript)
{
    // Builds a script with count boxes, functions and surfaces. Each wired line uses names of its
    // own, so a checker that searched its lists from the start for each name would slow down with
    // the square of count. The zoomer accepts 1 x 1 surfaces, so no size warning disturbs the
    // expected number of problems.
    const auto scriptOf = [](int count) {
        std::string boxes, functions, surfaces, wiring;
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            boxes += "ZEB_BoxZoomer z" + n + "\n";
            functions += "ZEB_FnctConstante f" + n + " -\n";
            surfaces += "ZEB_Surface s" + n + " 1 1\n";
            // One line in ten is missing, so a tenth of each kind is reported unused.
            if (i % 10 != 0) wiring += "z" + n + " s" + n + " s" + n + " f" + n + " f" + n + "\n";
        }
        return ScriptOf(boxes, functions, surfaces, wiring);
    };
    // Keeps the fastest of five runs, since other load on the machine can only add time. The
    // measured span is all of Check, so it includes writing the script file and collecting the
    // report, both of which grow in step with the script.
    const auto bestSeconds = [&](const std::string& script, int count) {
        double best = 1e9;
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            // The skipped numbers are 0, 10, 20 and so on, count / 10 rounded up, and each leaves
            // a box, a function and a surface unused. For 2,500 that is 3 * 250 = 750 problems,
            // for 20,000 it is 6,000; a count of 11 would skip 0 and 10, and (11 + 9) / 10 gives
            // 2.
            EXPECT_EQ(Check(script), 3 * ((count + 9) / 10));
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    };
    // The two sizes are a factor of 8 apart. The limit of 32 used below is four times the growth
    // expected of a linear check and half that of a quadratic one.
    const double small = bestSeconds(scriptOf(2500), 2500);
    const double large = bestSeconds(scriptOf(20000), 20000);
    // Eight times the script: about 8x for a linear checker, 64x for a quadratic one;
    // the bound leaves room for a loaded machine.
    EXPECT_LT(large, 32.0 * small) << "2,500 boxes: " << small << " s, 20,000 boxes: " << large << " s";
}
