// Random hostile scripts run through the engine: every box type with odd parameter
// texts, functions with huge, infinite, NaN and fast-growing values, surfaces from
// 1 x 1 to 2048 x 2048, and wiring lines with too few, too many or the wrong inputs.
// The seed is fixed, so a failure repeats; run the sanitizer build to catch reads
// and writes outside a surface.
#include "EngineFixture.h"
#include "support/BoxFiles.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>

namespace {

// Builds random scripts and renders them, to see that odd input does not bring the engine down.
// Script takes box types in turn, asks BoxText for parameter words suited to the type, and adds
// surfaces and wiring lines made of names from these tables. The test loads a script, renders
// twenty frames and destroys the engine before the next one. All choices come from one generator,
// so a script depends on the draws made for those before it. Pixels are not compared: a fault
// shows as a crash or a sanitizer report.
const char* const BoxTypes[] = {
    "ZEB_BoxClearSurface", "ZEB_BoxCopier",      "ZEB_BoxFader",       "ZEB_BoxBlur",        "ZEB_BoxFDTunnel",
    "ZEB_BoxFDPlan",       "ZEB_BoxFDBoule",     "ZEB_BoxFDVoxel",     "ZEB_BoxDeformation", "ZEB_BouleDeforme",
    "ZEB_BoxEclair",       "ZEB_BoxDispersion",  "ZEB_Box_Explosion",  "ZEB_BoxAnimator",    "ZEB_BoxXBlur",
    "ZEB_BoxYBlur",        "ZEB_BoxRadialBlur",  "ZEB_BoxInverseVideo", "ZEB_BoxZoomer",     "ZEB_BoxSprite",
    "ZEB_BoxVoxelEffect",  "ZEB_BoxVoxelTunnel", "ZEB_BoxVoxelTwist",  "ZEB_BoxParticules",  "ZEB_BoxParticules3D",
    "ZEB_BoxObjet3D",      "ZEB_BoxGrelle",      "ZEB_BoxParasitize"};

// Values that make boxes compute far outside their usual ranges.
const char* const Functions =
    "ZEB_FnctSin on 0 0 0 1\n"
    "ZEB_FnctSin nan inf 0 1 0\n"
    "ZEB_FnctSin inf 0 0 0 inf\n"
    "ZEB_FnctSin ninf 0 0 0 -inf\n"
    "ZEB_FnctSin big 0 0 0 3e38\n"
    "ZEB_FnctSin nbig 0 0 0 -3e38\n"
    "ZEB_FnctSin i31 0 0 0 2147483648\n"
    "ZEB_FnctSin neg 0 0 0 -1\n"
    "ZEB_FnctSin wide 0 0 0 5000\n"
    "ZEB_FnctSin nwide 0 0 0 -5000\n"
    "ZEB_FnctSin tiny 0 0 0 1e-30\n"
    "ZEB_FnctSin wave 3 0 700 0\n"
    "ZEB_FnctTime grow 1e30 0 0\n"
    "ZEB_FnctTime ngrow -1e30 0 0\n"
    "ZEB_FnctTime fast 100000 0 0\n"
    "ZEB_FnctTime2 pattern 1e30 0 0\n"
    "ZEB_FnctStrobo strobe 0 1 0\n"
    "ZEB_FnctIntervale always -2147483648 2147483647\n"
    "ZEB_FnctTracker steps 1 1e30 -1e30 F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0\n"
    "ZEB_FnctConstante zero -";
// These names must be declared in Functions, since an unknown word ends the reading of its wiring
// line. 'on' has three of the 22 entries, so it is picked more often than the others.
const char* const FunctionNames[] = {"on",   "on",    "on",   "nan",  "inf",   "ninf",    "big",    "nbig",
                                     "i31",  "neg",   "wide", "nwide", "tiny", "wave",    "grow",   "ngrow",
                                     "fast", "pattern", "strobe", "always", "steps", "zero"};

const int Sizes[][2] = {{1, 1},     {10, 10},  {511, 255}, {512, 256}, {513, 257}, {256, 256},
                        {2048, 2048}, {512, 512}, {1, 256},  {512, 1},   {2048, 1}};

class ScriptFuzz : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The process number keeps two runs at the same time from sharing a folder.
        files = std::make_unique<BoxFileSet>(testing::TempDir() + "zeb-fuzz-" + std::to_string(getpid()));
        palette = files->palette;
        heights = files->heights;
        object = files->object;
    }

    // The file set goes last, so that the files named in the scripts still exist while the base
    // class is torn down.
    void TearDown() override
    {
        EngineTest::TearDown();
        files.reset();
    }

    // One call uses one draw, so a call added or removed changes the scripts that follow.
    template <typename T, size_t N> const T& Pick(const T (&list)[N]) { return list[random() % N]; }

    std::string BoxText(const std::string& type)
    {
        // Right and wrong words are mixed: 'mul' is a fader's mode and not a sprite's, 'bad'
        // belongs to neither, and the empty text leaves the mode out.
        const char* const modes[] = {"put", "add", "sub", "inc", "vague", "mul", "bad", ""};
        const char* const counts[] = {"", "-1", "-2147483648", "0", "1", "2", "37", "300", "x"};
        if (type == "ZEB_BoxFader") return Pick(modes);
        if (type == "ZEB_BoxSprite") return Pick(modes);
        if (type == "ZEB_BoxAnimator") {
            // This list hides the member of the same name, which the voxel tunnel and twist use
            // further down.
            const char* const heights[] = {"", "0", "-5", "1", "16", "64", "256", "2147483647", "abc"};
            return std::string(Pick(modes)) + " " + Pick(heights);
        }
        if (type == "ZEB_BoxYBlur") return Pick(counts);
        if (type == "ZEB_BoxVoxelEffect") return palette;
        if (type == "ZEB_BoxVoxelTunnel" || type == "ZEB_BoxVoxelTwist") return heights;
        if (type == "ZEB_BoxParticules" || type == "ZEB_BoxParticules3D") return Pick(counts);
        if (type == "ZEB_BoxGrelle") return std::string(Pick(counts)) + (random() % 2 ? " c" : "");
        if (type == "ZEB_BoxObjet3D") {
            const char* const objectModes[] = {"", "0", "1", "2", "-1", "2147483647"};
            const char* const radial[] = {"", "0", "1", "2"};
            return object + " " + Pick(objectModes) + " " + Pick(radial);
        }
        return random() % 2 ? "" : "junk 1 2 3";
    }

    // Script number k: two box types in turn, so every type gets its share.
    std::string Script(int k)
    {
        std::ostringstream boxes, surfaces, wiring;
        const int boxCount = 2;
        for (int i = 0; i < boxCount; ++i) {
            // Script 0 takes types 0 and 1, script 13 takes 26 and 27, and script 14 starts again
            // at 0. The 28 must stay equal to the length of BoxTypes; 140 scripts then give each
            // type ten turns.
            const std::string type = BoxTypes[(k * boxCount + i) % 28];
            boxes << type << " b" << i << " " << BoxText(type) << "\n";
        }
        const int surfaceCount = static_cast<int>(random() % 4);
        for (int i = 0; i < surfaceCount; ++i) {
            const auto& size = Pick(Sizes);
            surfaces << "ZEB_Surface s" << i << " " << size[0] << " " << size[1] << "\n";
        }
        // Declared surfaces start undefined: clear them first.
        wiring << "clear OUT on on\n";
        for (int i = 0; i < surfaceCount; ++i) wiring << "clear s" << i << " on on\n";
        const int lines = 2 + static_cast<int>(random() % 5);
        for (int line = 0; line < lines; ++line) {
            // Without surfaces the output is OUT, which also keeps the next line from taking a
            // remainder by zero.
            const bool toScreen = surfaceCount == 0 || random() % 2;
            const std::string output = toScreen ? "OUT" : "s" + std::to_string(random() % surfaceCount);
            wiring << "b" << random() % boxCount << " " << output;
            // One input is listed twice to come up more often, and 12 is more than the ten a box
            // gets. Without surfaces only an OUT can be added, so a line may get fewer than drawn.
            const int inputCounts[] = {0, 1, 1, 2, 3, 12};
            const int inputs = Pick(inputCounts);
            // An input may be the line's own output, so boxes also read the surface they are
            // writing.
            for (int j = 0; j < inputs; ++j) {
                if (j == 0 && random() % 5 == 0) wiring << " OUT";
                else if (random() % 4 == 0 && !toScreen) wiring << " " << output;
                else if (surfaceCount > 0) wiring << " s" << random() % surfaceCount;
            }
            const int functionCounts[] = {0, 1, 3, 6, 8, 12};
            const int functions = Pick(functionCounts);
            for (int j = 0; j < functions; ++j) wiring << " " << Pick(FunctionNames);
            wiring << "\n";
        }
        return ScriptOf("ZEB_BoxClearSurface clear\n" + boxes.str(), Functions, surfaces.str(), wiring.str());
    }

    std::mt19937 random{20261220};
    std::unique_ptr<BoxFileSet> files;
    std::string palette, heights, object;
    ZEB_Surface screen{512, 256};
};

TEST_F(ScriptFuzz, HostileScriptsRunWithoutFault)
{
    for (int k = 0; k < 140; ++k) {
        const std::string script = Script(k);
        SCOPED_TRACE(script);
        // The clock goes back before loading, because a late script leaves it at 10100.
        clock.Set(0);
        ASSERT_EQ(Load(script), 0);
        engine->Start();
        // Half the scripts start late, where the growing functions are huge.
        clock.Set(k % 2 ? 10000 : 0);
        for (int frame = 0; frame < 20; ++frame) {
            engine->RenderFrame(&screen);
            clock.Advance(5);
        }
        // The surface belongs to the test, and no box may change its size.
        ASSERT_EQ(screen.width, 512);
        ASSERT_EQ(screen.height, 256);
        engine.reset();
    }
}

} // namespace
