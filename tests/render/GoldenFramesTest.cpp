// Golden frames of the example demo: zebrender renders build/demo at 50 fps, as a
// real run would, up to the last frame of tests/golden/frames.txt, and each listed
// frame's RGB bytes must hash (64-bit FNV-1a) to the checked-in value, with the
// default worker threads and with 1, 2 and 7 of them, and at every instruction-set
// level this machine runs.
// scripts/update-golden.sh chooses the frames and rewrites the list.
#include "base/ZEB_MathVector.h"
#include "support/PixelCompare.h"
#include "support/PngRead.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string BinaryDir = ZEB_BINARY_DIR;

struct GoldenFrame {
    int64_t frame = 0;
    std::string second; // as written in the list, e.g. "24.00"
    std::string scene;
    std::string hash;   // 16 lower-case hex digits; "-" when not known yet
};

// 64-bit FNV-1a over bytes, offset basis 14695981039346656037, prime 1099511628211.
uint64_t Fnv1a64(const std::vector<uint8_t>& bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

std::string Hex(uint64_t value)
{
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The list: one frame per line, "frame second scene hash"; '#' lines are remarks.
// Returns false with a reason for a malformed line.
bool ReadGoldenList(const std::string& fileName, std::vector<GoldenFrame>* frames, std::string* why)
{
    std::ifstream input(fileName);
    if (!input) {
        *why = "cannot read " + fileName;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(input, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        GoldenFrame golden;
        std::string extra;
        if (!(words >> golden.frame >> golden.second >> golden.scene >> golden.hash) || (words >> extra) ||
            golden.frame < 0 || (!frames->empty() && golden.frame <= frames->back().frame)) {
            *why = fileName + ":" + std::to_string(number) + ": expected rising \"frame second scene hash\": " + line;
            return false;
        }
        frames->push_back(golden);
    }
    if (frames->empty()) {
        *why = fileName + " lists no frame";
        return false;
    }
    return true;
}

// The scene on screen at a demo second, from the remark lines the asset tool writes
// before each scene's wiring ("; name: patterns 4 to 6, from 16 s to 28 s").
std::string SceneAt(const std::string& script, double second)
{
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
        char name[256] = "";
        int first = 0, last = 0;
        double from = 0.0, to = 0.0;
        if (std::sscanf(line.c_str(), "; %255[^:]: patterns %d to %d, from %lf s to %lf s", name, &first, &last,
                        &from, &to) == 5) {
            if (second >= from && second < to) return name;
        } else if (std::sscanf(line.c_str(), "; %255[^:]: patterns %d to the end, from %lf s", name, &first,
                               &from) == 3) {
            if (second >= from) return name;
        }
    }
    return "";
}

// Runs argv in folder with standard output and error into logName, with the
// variables of extraEnvironment ("NAME=value") added to this process's; the exit status.
int RunLogged(const std::string& folder, const std::vector<std::string>& args, const std::string& logName,
              const std::vector<std::string>& extraEnvironment = {})
{
    std::vector<char*> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) environment.push_back(*variable);
    for (const std::string& variable : extraEnvironment) environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        FILE* log = std::fopen(logName.c_str(), "w");
        if (log == nullptr || chdir(folder.c_str()) != 0) _exit(127);
        dup2(fileno(log), STDOUT_FILENO);
        dup2(fileno(log), STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execve(argv[0], argv.data(), environment.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const std::string& fileName)
{
    std::ifstream input(fileName, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
}

TEST(GoldenFrames, HashIsFnv1aOverTheBytes)
{
    // Published FNV-1a 64 test values, so that any other tool can recompute the list.
    EXPECT_EQ(Hex(Fnv1a64({})), "cbf29ce484222325");
    EXPECT_EQ(Hex(Fnv1a64({'a'})), "af63dc4c8601ec8c");
    EXPECT_EQ(Hex(Fnv1a64({'f', 'o', 'o', 'b', 'a', 'r'})), "85944171f73967e8");
}

// ZEB_GOLDEN_LIST names another list to check (scripts/update-golden.sh passes its
// new choice of frames). Either way the frames' actual hashes are written, in the
// list's format, to frames.txt in the work folder (build/golden for the default
// threads). When a frame differs and build/golden/reference/ still holds the picture
// the list was made from (the update script leaves it there), the first differing
// pixel is reported as well. threads: ZEB_THREADS for zebrender; empty: its default.
// level: the instruction-set level zebrender is pinned to; empty: the widest.
void CheckGoldenFrames(const std::string& work, const std::string& threads, const std::string& level = "")
{
    const char* listOverride = std::getenv("ZEB_GOLDEN_LIST");
    const std::string listName =
        listOverride != nullptr ? listOverride : std::string(ZEB_SOURCE_DIR) + "/tests/golden/frames.txt";
    const std::string demo = BinaryDir + "/demo";
    const std::string renderer = BinaryDir + "/bin/zebrender";
    struct stat info;
    ASSERT_EQ(stat((demo + "/Engine.ini").c_str(), &info), 0) << demo << " is not built (target zebdemo)";
    ASSERT_EQ(stat(renderer.c_str(), &info), 0) << renderer << " is not built";

    std::vector<GoldenFrame> frames;
    std::string why;
    ASSERT_TRUE(ReadGoldenList(listName, &frames, &why)) << why;

    // The list follows the scenes: when they have moved, say so before the hashes do.
    const std::string script = ReadText(demo + "/Demo.txt");
    for (const GoldenFrame& golden : frames) {
        const double second = static_cast<double>(golden.frame) / 50.0;
        EXPECT_NEAR(std::atof(golden.second.c_str()), second, 0.005) << "frame " << golden.frame;
        EXPECT_EQ(SceneAt(script, second), golden.scene)
            << "frame " << golden.frame << ": the scenes have moved; run scripts/update-golden.sh";
    }

    mkdir(work.c_str(), 0777);
    RunLogged(BinaryDir, {"/bin/rm", "-rf", work + "/frames", work + "/frames.txt"}, "/dev/null");
    std::string picks;
    for (const GoldenFrame& golden : frames) picks += (picks.empty() ? "" : ",") + std::to_string(golden.frame);
    const std::string log = work + "/zebrender.log";
    std::vector<std::string> environment;
    if (!threads.empty()) environment.push_back("ZEB_THREADS=" + threads);
    if (!level.empty()) environment.push_back(std::string(VectorLevelVariable) + "=" + level);
    const int status = RunLogged(
        BinaryDir, {renderer, "--demo", demo, "--pick", picks, "--out", work + "/frames/", "--quiet"}, log, environment);
    ASSERT_EQ(status, 0) << "zebrender --pick " << picks << ":\n" << ReadText(log);

    std::string actual = "# Golden frames of the example demo, rendered by zebrender at 50 fps; written by\n"
                         "# scripts/update-golden.sh. Frame, demo second, scene, and the 64-bit FNV-1a hash\n"
                         "# of the frame's RGB bytes (row by row, red, green, blue per pixel).\n";
    for (const GoldenFrame& golden : frames) {
        char name[32];
        std::snprintf(name, sizeof name, "%06lld.png", static_cast<long long>(golden.frame));
        const std::string png = work + "/frames/" + name;
        int width = 0, height = 0;
        const std::vector<uint8_t> rgb = ReadPngRgb(png, &width, &height);
        std::string got = "-";
        if (width == 512 && height == 256)
            got = Hex(Fnv1a64(rgb));
        else
            ADD_FAILURE() << png << " is missing or not a 512 x 256 picture";
        EXPECT_EQ(got, golden.hash) << "frame " << golden.frame << " (" << golden.second << " s, " << golden.scene
                                    << ") differs; its picture is " << png;
        int referenceWidth = 0, referenceHeight = 0;
        std::vector<uint8_t> reference;
        if (got != golden.hash && got != "-")
            reference = ReadPngRgb(BinaryDir + "/golden/reference/" + name, &referenceWidth, &referenceHeight);
        if (referenceWidth == 512 && referenceHeight == 256 && Hex(Fnv1a64(reference)) == golden.hash) {
            const std::string label = "golden-" + std::to_string(golden.frame);
            EXPECT_TRUE(PixelsEqual(label.c_str(), PixelsOfRgb(rgb).data(), PixelsOfRgb(reference).data(), 512, 256));
        }
        char line[160];
        std::snprintf(line, sizeof line, "%lld %.2f %s %s\n", static_cast<long long>(golden.frame),
                      static_cast<double>(golden.frame) / 50.0, golden.scene.c_str(), got.c_str());
        actual += line;
    }
    std::ofstream(work + "/frames.txt", std::ios::binary) << actual;
}

TEST(GoldenFrames, ExampleDemoShowsTheCheckedInFrames)
{
    CheckGoldenFrames(BinaryDir + "/golden", "");
}

// The same frames whatever the number of worker threads: one (no thread of its
// own), two, and seven, which splits no loop evenly.
class GoldenFramesAtThreads : public testing::TestWithParam<int> {};

TEST_P(GoldenFramesAtThreads, ShowTheCheckedInFrames)
{
    const std::string threads = std::to_string(GetParam());
    CheckGoldenFrames(BinaryDir + "/golden-threads-" + threads, threads);
}

INSTANTIATE_TEST_SUITE_P(Threads, GoldenFramesAtThreads, testing::Values(1, 2, 7));

// The same frames from the scalar functions and loops, from SSE2, from the AVX level
// (the x86-64-v3 copies of the hot loops where the CPU has them) and from AVX-512
// (the x86-64-v4 copies): the hot loops and the batch maths are built once per level.
class GoldenFramesAtLevel : public testing::TestWithParam<ZEB_VectorLevel> {};

TEST_P(GoldenFramesAtLevel, ShowTheCheckedInFrames)
{
    if (!VectorLevelSupported(GetParam())) GTEST_SKIP() << "this machine does not run the level";
    const std::string level = VectorLevelName(GetParam());
    CheckGoldenFrames(BinaryDir + "/golden-level-" + level, "1", level);
}

INSTANTIATE_TEST_SUITE_P(Levels, GoldenFramesAtLevel,
                         testing::Values(ZEB_VectorLevel::Scalar, ZEB_VectorLevel::Sse2, ZEB_VectorLevel::Avx,
                                         ZEB_VectorLevel::Avx512),
                         [](const testing::TestParamInfo<ZEB_VectorLevel>& info) {
                             return std::string(VectorLevelName(info.param));
                         });

} // namespace
