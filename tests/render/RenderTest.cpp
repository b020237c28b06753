// The offline renderer: its command line and frame timing in process, and the
// zebrender program run on small demo folders made here (Engine.ini, a script of
// utility boxes, a BMP picture), its PNG frames decoded with libpng.
#include "music/Mp3Fixture.h"
#include "render/ZEB_OfflineRenderer.h"
#include "support/JpegFixture.h"

#include "music/ZEB_Music.h"
#include "render/ZEB_RenderProfile.h"
#include "render/ZEB_RenderProgress.h"
#include "support/PngRead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Command line and timing

struct ArgumentCase {
    std::vector<const char*> args;
    int status;
};

int Parse(std::vector<const char*> args, ZEB_RenderOptions* options)
{
    args.insert(args.begin(), "zebrender");
    return ParseRenderArguments(static_cast<int>(args.size()), args.data(), options);
}

// The progress line is rewritten in place; one left open by a run that stops is
// ended, so that the message that follows starts on a line of its own.
TEST(RenderProgress, EndsTheLineItLeavesOpen)
{
    for (const bool last : {false, true}) {
        SCOPED_TRACE(last ? "the last frame" : "a run that stops");
        testing::internal::CaptureStderr();
        {
            ZEB_RenderProgress progress(true, 10);
            progress.Update(last ? 10 : 3, last);
        }
        const std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_EQ(shown.rfind(last ? "\rzebrender: frame 10/10 " : "\rzebrender: frame 3/10 ", 0), 0u) << shown;
        EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
        EXPECT_EQ(shown.back(), '\n');
    }
}

TEST(RenderArguments, GoodLinesSetTheOptions)
{
    ZEB_RenderOptions options;
    ASSERT_EQ(Parse({"--demo", "d", "--fps", "60", "--frames", "7", "--from", "1.23", "--out", "x.webm", "--size",
                     "640x360", "--quality", "slower", "--quiet", "--threads", "3", "--profile"},
                    &options),
              0);
    EXPECT_EQ(options.threads, 3);
    EXPECT_EQ(RenderThreads(options), 3);
    EXPECT_TRUE(options.profile);
    EXPECT_EQ(options.demoFolder, "d");
    EXPECT_EQ(options.fps, 60);
    EXPECT_EQ(options.frames, 7);
    EXPECT_EQ(options.fromTicks, 62); // 61.5 ticks, to the nearest
    EXPECT_EQ(options.out, "x.webm");
    EXPECT_EQ(options.videoWidth, 640);
    EXPECT_EQ(options.videoHeight, 360);
    EXPECT_EQ(options.quality, "slower");
    EXPECT_TRUE(options.quiet);
    EXPECT_FALSE(options.help);
    EXPECT_TRUE(options.picks.empty());

    // Picked frames come sorted, each once.
    ZEB_RenderOptions picked;
    ASSERT_EQ(Parse({"--pick", "9,3,9,0", "--out", "f/"}, &picked), 0);
    EXPECT_EQ(picked.picks, (std::vector<int64_t>{0, 3, 9}));

    ZEB_RenderOptions defaults;
    ASSERT_EQ(Parse({}, &defaults), 0);
    EXPECT_EQ(defaults.fps, 50);
    EXPECT_EQ(defaults.frames, -1);
    EXPECT_EQ(defaults.fromTicks, 0);
    EXPECT_EQ(defaults.videoWidth, 1280);
    EXPECT_EQ(defaults.videoHeight, 720);
    EXPECT_EQ(defaults.quality, "veryfast");
    EXPECT_TRUE(defaults.out.empty());
    EXPECT_FALSE(defaults.profile);
    // The cores this process may use, at most 8.
    cpu_set_t cores;
    ASSERT_EQ(sched_getaffinity(0, sizeof cores, &cores), 0);
    EXPECT_EQ(RenderThreads(defaults), std::min(CPU_COUNT(&cores), 8));
}

TEST(RenderArguments, BadLinesGiveStatusTwo)
{
    const ArgumentCase cases[] = {
        {{"--bogus"}, 2},
        {{"--fps"}, 2},
        {{"--fps", "0"}, 2},
        {{"--fps", "12x"}, 2},
        {{"--frames", "-1"}, 2},
        {{"--from", "-2"}, 2},
        {{"--from", "nan"}, 2},
        {{"--from", ""}, 2},
        {{"--out", "frames"}, 2},
        {{"--out", "film.avi"}, 2},
        {{"--size", "1280"}, 2},
        {{"--size", "641x360"}, 2},
        {{"--size", "640x360p"}, 2},
        {{"--demo", ""}, 2},
        {{"--help"}, 0},
        {{"--out", "frames/"}, 0},
        {{"--out", "a.mkv"}, 0},
        {{"--frames", "0"}, 0},
        {{"--pick", ""}, 2},
        {{"--pick", "3,x"}, 2},
        {{"--pick", "3,,4"}, 2},
        {{"--pick", "-1"}, 2},
        {{"--pick", "3,"}, 2},
        {{"--pick", "5", "--out", "a.mp4"}, 2},
        {{"--pick", "7"}, 0},
        {{"--quality", "slow"}, 0},
        {{"--quality", "veryslow"}, 0},
        {{"--quality", "placebo"}, 2},
        {{"--quality", "Slow"}, 2},
        {{"--quality"}, 2},
        {{"--threads", "1"}, 0},
        {{"--threads", "64"}, 0},
        {{"--threads", "0"}, 2},
        {{"--threads", "65"}, 2},
        {{"--threads", "4x"}, 2},
        {{"--threads"}, 2},
        {{"--every", "86400"}, 0},
        {{"--every", "86401"}, 2},
        {{"--every", "0"}, 2},
        {{"--profile"}, 0},
        {{"--profile", "yes"}, 2},
        {{"--from", "86400"}, 0},
        {{"--from", "86400.5"}, 2}, // the longest demo, as the player
        {{"--mute", "3,1,3"}, 0},
        {{"--solo", "7"}, 0},
        {{"--mute", ""}, 2},
        {{"--mute", "0"}, 2},
        {{"--mute", "2,,3"}, 2},
        {{"--solo", "4,x"}, 2},
        {{"--solo", "-4"}, 2},
        {{"--mute"}, 2},
        {{"--solo", "99999999999"}, 2},
        {{"--timeline", "t.tsv"}, 0},
        {{"--timeline", "t.png", "--profile"}, 0},
        {{"--timeline", "t.txt"}, 2},
        {{"--timeline", "t.tsv", "--out", "f/"}, 2},
        {{"--timeline", "t.png", "--check"}, 2},
        {{"--timeline", "t.png", "--sheet", "s.png"}, 2},
    };
    for (const ArgumentCase& c : cases) {
        ZEB_RenderOptions options;
        std::string line;
        for (const char* arg : c.args) line += std::string(arg) + " ";
        EXPECT_EQ(Parse(c.args, &options), c.status) << line;
    }
}

TEST(RenderTiming, FrameTicksAndTheLastFrame)
{
    struct Case {
        int64_t frame;
        int fps;
        int32_t ticks;
    };
    const Case cases[] = {
        {0, 50, 0}, {1, 50, 1}, {14150, 50, 14150}, {1, 60, 0}, {2, 60, 1}, {5, 60, 4},
        {6, 60, 5}, {59, 60, 49}, {60, 60, 50}, {1, 25, 2}, {3, 7, 21}, {16981, 60, 14150},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenderFrameTick(c.frame, c.fps), c.ticks) << "frame " << c.frame << " at " << c.fps << " fps";

    struct CountCase {
        int fps;
        int64_t frames;
        int32_t fromTicks;
        double seconds; // the demo's length
        int64_t count;
    };
    const CountCase counts[] = {
        {50, -1, 0, 283.0, 14151},   // ticks 0 to 14150
        {60, -1, 0, 283.0, 16982},   // frame 16981 is at tick 14150
        {1, -1, 0, 283.0, 284},      // seconds 0 to 283
        {50, 100, 0, 283.0, 100},    // --frames counts written frames
        {50, 100, 14100, 283.0, 51}, // ... but the demo ends first
        {50, -1, 14150, 283.0, 1},   // only the last frame
        {50, -1, 14151, 283.0, 0},   // starting after the end
        {60, -1, 50, 283.0, 16922},  // frames 60 to 16981
        {50, 0, 0, 283.0, 0},
        {50, -1, 0, 2.0, 101},       // Duration = 2: ticks 0 to 100
        {60, -1, 0, 2.0, 122},       // frame 121 is at tick 100
        {1, -1, 0, 2.0, 3},          // seconds 0, 1 and 2
        {50, 500, 50, 2.0, 51},      // --frames beyond the end
        {50, -1, 101, 2.0, 0},       // --from beyond it
        {50, -1, 0, 0.01, 1},        // the first frame only
        {50, -1, 0, 86400.0, 4320001},
    };
    for (const CountCase& c : counts) {
        ZEB_RenderOptions options;
        EXPECT_EQ(options.demoSeconds, DefaultDemoSeconds) << "the player's length when Engine.ini sets none";
        options.fps = c.fps;
        options.frames = c.frames;
        options.fromTicks = c.fromTicks;
        options.demoSeconds = c.seconds;
        EXPECT_EQ(RenderedFrameCount(options), c.count)
            << c.fps << " fps, --frames " << c.frames << ", from tick " << c.fromTicks << ", " << c.seconds << " s";
    }

    // Picked frames count when they fall in the demo, after --from and within --frames.
    ZEB_RenderOptions picked;
    picked.picks = {3, 7, 14150, 14151};
    EXPECT_EQ(RenderedFrameCount(picked), 3);
    picked.fromTicks = 5;
    EXPECT_EQ(RenderedFrameCount(picked), 2);
    picked.frames = 1;
    EXPECT_EQ(RenderedFrameCount(picked), 1);
}

TEST(RenderProfile, FrameTimesAreNearestRankPercentiles)
{
    struct Case {
        std::vector<int64_t> ns;
        ZEB_FrameTimes want;
    };
    std::vector<int64_t> thousand(1000);
    for (int i = 0; i < 1000; ++i) thousand[i] = (i * 7919) % 1000 + 1; // 1 to 1000, shuffled
    std::vector<int64_t> hundred(100);
    for (int i = 0; i < 100; ++i) hundred[i] = 100 - i;
    std::vector<int64_t> spiked(98, 1);
    spiked.push_back(7000);
    spiked.push_back(9);
    const Case cases[] = {
        {{}, {0, 0, 0, 0}},
        {{5}, {5, 5, 5, 5}},
        {{2, 1}, {1, 2, 2, 1}},            // the mean truncates: 1.5 ns
        {{3, 1, 2}, {2, 3, 3, 2}},
        {hundred, {50, 99, 100, 50}},      // 50.5 truncated
        {thousand, {500, 990, 1000, 500}}, // 500.5 truncated
        {spiked, {1, 9, 7000, 71}},        // 98 frames of 1 ns, one of 9, one spike: p99 is the 99th
    };
    for (const Case& c : cases) {
        const ZEB_FrameTimes got = SummarizeFrameTimes(c.ns);
        EXPECT_EQ(got.p50Ns, c.want.p50Ns) << c.ns.size() << " frames";
        EXPECT_EQ(got.p99Ns, c.want.p99Ns) << c.ns.size() << " frames";
        EXPECT_EQ(got.worstNs, c.want.worstNs) << c.ns.size() << " frames";
        EXPECT_EQ(got.meanNs, c.want.meanNs) << c.ns.size() << " frames";
    }
}

// ---------------------------------------------------------------------------
// zebrender on demo folders

const std::string Renderer = std::string(ZEB_BINARY_DIR) + "/bin/zebrender";

struct RunResult {
    int status = -1; // exit status; -1 when ended by a signal
    int signal = 0;  // the signal that ended it, or 0
    std::string out; // standard output
    std::string err; // standard error
};

std::string ReadFile(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const std::string& name, const std::string& bytes)
{
    std::ofstream file(name, std::ios::binary);
    file << bytes;
}

bool Exists(const std::string& name)
{
    return access(name.c_str(), F_OK) == 0;
}

std::string ReadAll(FILE* file)
{
    std::string text;
    std::rewind(file);
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    return text;
}

// A program started in a folder (no shell), its output going to unnamed temporary
// files, so tests running side by side never share them.
struct StartedProgram {
    pid_t pid = -1;
    FILE* out = nullptr;
    FILE* err = nullptr;
};

// fileSizeLimit > 0: no file the program writes may grow beyond that many bytes,
// as on a full disk (writes fail, SIGXFSZ is ignored).
StartedProgram StartProgram(const std::string& folder, std::vector<std::string> args, rlim_t fileSizeLimit = 0)
{
    StartedProgram started;
    started.out = std::tmpfile();
    started.err = std::tmpfile();
    if (started.out == nullptr || started.err == nullptr) return started;
    std::fflush(nullptr);
    started.pid = fork();
    if (started.pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        dup2(fileno(started.out), STDOUT_FILENO);
        dup2(fileno(started.err), STDERR_FILENO);
        if (fileSizeLimit > 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return started;
}

RunResult WaitForProgram(StartedProgram started)
{
    RunResult result;
    if (started.pid < 0) return result;
    int status = 0;
    waitpid(started.pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.out = ReadAll(started.out);
    result.err = ReadAll(started.err);
    return result;
}

RunResult RunProgram(const std::string& folder, std::vector<std::string> args, rlim_t fileSizeLimit = 0)
{
    return WaitForProgram(StartProgram(folder, std::move(args), fileSizeLimit));
}

RunResult Render(const std::string& folder, std::vector<std::string> args, rlim_t fileSizeLimit = 0)
{
    args.insert(args.begin(), Renderer);
    return RunProgram(folder, args, fileSizeLimit);
}

// A 24-bit bottom-up BMP of width x height pixels from rgb(x, y).
template <typename Colour>
void WriteBmp(const std::string& name, int width, int height, Colour rgb)
{
    std::string bytes = "BM";
    const auto u32 = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    };
    const auto u16 = [&bytes](uint32_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8 & 0xFF));
    };
    u32(54 + width * height * 3);
    u32(0);
    u32(54);
    u32(40);
    u32(width);
    u32(height);
    u16(1);
    u16(24);
    u32(0);
    u32(width * height * 3);
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = rgb(x, y);
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8 & 0xFF));
            bytes.push_back(static_cast<char>(c >> 16 & 0xFF));
        }
    }
    WriteFile(name, bytes);
}

// The test picture: a red ramp across, a green ramp down, blue 255 (white after
// the ramps' ends would hide a darkening, so no channel is 0 or 255 except blue).
uint32_t PictureColour(int x, int y)
{
    return static_cast<uint32_t>(x / 2) << 16 | static_cast<uint32_t>(y) << 8 | 0xFF;
}

// Level the test script's fader subtracts at a tick: engine time as the engine
// hands it to the functions (the stopwatch reading as float), times 5 (the ramp's
// speed), times 255, truncated and clamped.
int RampLevel(int32_t ticks)
{
    const float time = static_cast<float>(static_cast<double>(ticks) * 0.019999999552965164);
    const float value = time * 5.0f;
    const float scaled = value * 255.0f;
    const int level = static_cast<int>(scaled);
    return level < 0 ? 0 : level > 255 ? 255 : level;
}

uint32_t Darkened(uint32_t rgb, int level)
{
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int c = static_cast<int>(rgb >> shift & 0xFF) - level;
        result |= static_cast<uint32_t>(c < 0 ? 0 : c) << shift;
    }
    return result;
}

const char* const RampScript = "A ramp: the picture, darkened by 5 x 255 levels a second.\n"
                               "[ZEB_FX_Generator]\n"
                               "ZEB_BoxClearSurface Clear\n"
                               "ZEB_BoxCopier Show\n"
                               "ZEB_BoxFader Dim sub\n"
                               "[/ZEB_FX_Generator]\n"
                               "[ZEB_Fonction]\n"
                               "ZEB_FnctSin One 0 0 0 1\n"
                               "ZEB_FnctTime Ramp 5 0 0\n"
                               "ZEB_FnctIntervale First 0 0\n"
                               "[/ZEB_Fonction]\n"
                               "[ZEB_Surface]\n"
                               "ZEB_Picture Picture \"picture.bmp\"\n"
                               "[/ZEB_Surface]\n"
                               "[CABLAGE]\n"
                               "Clear OUT One One\n"
                               "Show OUT Picture One One\n"
                               "Dim OUT Ramp One One\n"
                               "[/CABLAGE]\n";

// The picture is copied during pattern 0 only (a pattern lasts 0.5 s at 960 beats
// a minute); after it nothing draws, so the screen keeps the last copied frame.
const char* const HoldScript = "[ZEB_FX_Generator]\n"
                               "ZEB_BoxCopier Show\n"
                               "[/ZEB_FX_Generator]\n"
                               "[ZEB_Fonction]\n"
                               "ZEB_FnctSin One 0 0 0 1\n"
                               "ZEB_FnctIntervale First 0 0\n"
                               "[/ZEB_Fonction]\n"
                               "[ZEB_Surface]\n"
                               "ZEB_Picture Picture \"picture.bmp\"\n"
                               "[/ZEB_Surface]\n"
                               "[CABLAGE]\n"
                               "Show OUT Picture First One\n"
                               "[/CABLAGE]\n";

// duration: the value of [OPTIONS] Duration, or empty for none.
std::string EngineIni(const std::string& script, int type, const std::string& mp3, int bpm,
                      const std::string& duration = "")
{
    return "[OPTIONS]\nStartImage = start.jpg\n" + (duration.empty() ? "" : "Duration = " + duration + "\n") +
           "[ZEB_SCRIPT]\nFileName = " + script + "\n[ZEB_ZIK]\nType = " +
           std::to_string(type) + "\nFileName = " + mp3 + "\nBPM = " + std::to_string(bpm) + "\n";
}

class RenderRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Exists(Renderer)) << Renderer << " is not built";
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = std::string(ZEB_BINARY_DIR) + "/render-tests/" + name;
        mkdir((std::string(ZEB_BINARY_DIR) + "/render-tests").c_str(), 0777);
        RunProgram(ZEB_BINARY_DIR, {"rm", "-rf", folder});
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    }

    // A demo folder: Engine.ini, the script and the picture.
    void MakeDemo(const char* script, int bpm = 120, int type = 0, const std::string& mp3 = "",
                  const std::string& duration = "")
    {
        WriteFile(folder + "/Engine.ini", EngineIni("demo.txt", type, mp3, bpm, duration));
        WriteFile(folder + "/demo.txt", script);
        WriteBmp(folder + "/picture.bmp", 512, 256, PictureColour);
    }

    // Frame k of the PNG folder, checked to be 512 x 256.
    std::vector<uint32_t> Frame(const std::string& frames, int k)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/%06d.png", k);
        int width = 0, height = 0;
        std::vector<uint32_t> pixels = ReadPngPixels(frames + name, &width, &height);
        EXPECT_EQ(width, 512) << name;
        EXPECT_EQ(height, 256) << name;
        return pixels;
    }

    std::string folder;
};

// Compares a frame with the picture darkened by level; reports the first difference.
::testing::AssertionResult ShowsLevel(const std::vector<uint32_t>& frame, int level)
{
    if (frame.size() != 512u * 256u) return ::testing::AssertionFailure() << "no 512 x 256 frame";
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) {
            const uint32_t want = Darkened(PictureColour(x, y), level);
            if (frame[y * 512 + x] != want)
                return ::testing::AssertionFailure() << "level " << level << ": first difference at (" << x << ", "
                                                     << y << "): got 0x" << std::hex << frame[y * 512 + x]
                                                     << ", want 0x" << want;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(RenderRun, FramesShowTheirTickAt50And60Fps)
{
    MakeDemo(RampScript);
    const RunResult at50 = Render(folder, {"--frames", "12", "--out", "f50/", "--quiet"});
    ASSERT_EQ(at50.status, 0) << at50.out << at50.err;
    for (int k = 0; k < 12; ++k) EXPECT_TRUE(ShowsLevel(Frame(folder + "/f50", k), RampLevel(k))) << "frame " << k;
    EXPECT_FALSE(Exists(folder + "/f50/000012.png"));

    // At 60 fps frame k shows tick floor(k x 50 / 60): frames 0 and 1 both show tick 0.
    const RunResult at60 = Render(folder, {"--fps", "60", "--frames", "14", "--out", "f60/", "--quiet"});
    ASSERT_EQ(at60.status, 0) << at60.out << at60.err;
    for (int k = 0; k < 14; ++k)
        EXPECT_TRUE(ShowsLevel(Frame(folder + "/f60", k), RampLevel(k * 50 / 60))) << "frame " << k;
    EXPECT_EQ(ReadFile(folder + "/f60/000000.png"), ReadFile(folder + "/f60/000001.png"));
}

TEST_F(RenderRun, FromSkipsWritingButNotRendering)
{
    MakeDemo(RampScript);
    // 0.1 s is tick 5: frames 5, 6 and 7 are written under their own numbers.
    const RunResult ramp = Render(folder, {"--from", "0.1", "--frames", "3", "--out", "from/", "--quiet"});
    ASSERT_EQ(ramp.status, 0) << ramp.out << ramp.err;
    EXPECT_FALSE(Exists(folder + "/from/000004.png"));
    for (int k = 5; k < 8; ++k) EXPECT_TRUE(ShowsLevel(Frame(folder + "/from", k), RampLevel(k))) << "frame " << k;
    EXPECT_FALSE(Exists(folder + "/from/000008.png"));

    // Only frames of pattern 0 copy the picture; a frame at 1 s still shows it, so
    // the frames before --from were rendered.
    WriteFile(folder + "/Engine.ini", EngineIni("hold.txt", 0, "", 960));
    WriteFile(folder + "/hold.txt", HoldScript);
    const RunResult hold = Render(folder, {"--from", "1", "--frames", "1", "--out", "hold/", "--quiet"});
    ASSERT_EQ(hold.status, 0) << hold.out << hold.err;
    EXPECT_TRUE(ShowsLevel(Frame(folder + "/hold", 50), 0));
}

TEST_F(RenderRun, PickWritesOnlyTheChosenFramesAfterRenderingAll)
{
    MakeDemo(RampScript);
    const RunResult ramp = Render(folder, {"--pick", "11,3,7", "--out", "pick/", "--quiet"});
    ASSERT_EQ(ramp.status, 0) << ramp.out << ramp.err;
    for (int k : {3, 7, 11}) EXPECT_TRUE(ShowsLevel(Frame(folder + "/pick", k), RampLevel(k))) << "frame " << k;
    for (int k : {0, 4, 10, 12}) {
        char name[32];
        std::snprintf(name, sizeof name, "/%06d.png", k);
        EXPECT_FALSE(Exists(folder + "/pick" + name)) << name;
    }

    // The picture is only copied during pattern 0: frame 50 still showing it means
    // the frames before it were rendered.
    WriteFile(folder + "/Engine.ini", EngineIni("hold.txt", 0, "", 960));
    WriteFile(folder + "/hold.txt", HoldScript);
    const RunResult hold = Render(folder, {"--pick", "50", "--out", "hold/", "--quiet"});
    ASSERT_EQ(hold.status, 0) << hold.out << hold.err;
    EXPECT_TRUE(ShowsLevel(Frame(folder + "/hold", 50), 0));
}

// The script without the given lines (1-based).
std::string WithoutLines(const std::string& script, const std::set<int>& lines)
{
    std::istringstream in(script);
    std::string kept, text;
    for (int number = 1; std::getline(in, text); ++number)
        if (lines.count(number) == 0) kept += text + "\n";
    return kept;
}

TEST_F(RenderRun, MutedLinesDrawAsThoughTheyWereNotWritten)
{
    // RampScript's lines 16 to 18: clear, the picture, darkened by a ramp.
    MakeDemo(RampScript);
    // The frames of a run, each file's bytes.
    const auto frames = [&](const std::vector<std::string>& args, const std::string& out) {
        std::vector<std::string> all = args;
        for (const char* arg : {"--frames", "8", "--quiet", "--out"}) all.push_back(arg);
        all.push_back(out + "/");
        const RunResult run = Render(folder, all);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        std::vector<std::string> files;
        for (int k = 0; k < 8; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "/%06d.png", k);
            files.push_back(ReadFile(folder + "/" + out + name));
        }
        return files;
    };
    const std::vector<std::string> all = frames({}, "all");
    struct Case {
        std::vector<std::string> args;
        std::set<int> removed;
    } cases[] = {
        {{"--mute", "18"}, {18}},
        {{"--mute", "18,16"}, {16, 18}},
        {{"--solo", "16,17"}, {18}},
        {{"--solo", "17"}, {16, 18}},
        {{"--solo", "16,17", "--mute", "17"}, {17, 18}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const std::vector<std::string> switched = frames(c.args, "switched" + std::to_string(i));
        WriteFile(folder + "/demo.txt", WithoutLines(RampScript, c.removed));
        const std::vector<std::string> removed = frames({}, "removed" + std::to_string(i));
        WriteFile(folder + "/demo.txt", RampScript);
        EXPECT_TRUE(switched == removed);
        EXPECT_FALSE(switched == all);
    }
    // --solo L equals muting every other line.
    EXPECT_TRUE(frames({"--solo", "16,18"}, "solo") == frames({"--mute", "17"}, "mute"));

    // A number that is no wiring line is refused, before any frame is written.
    for (const char* line : {"15", "19", "1", "400"}) {
        const RunResult run = Render(folder, {"--mute", "16," + std::string(line), "--out", "none/", "--quiet"});
        EXPECT_EQ(run.status, 2) << line;
        EXPECT_NE(run.err.find(std::string("--mute ") + line + ": line " + line + " of demo.txt holds no wiring line"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(Exists(folder + "/none/000000.png"));
    }
}

TEST_F(RenderRun, TimelineListsWhenEachLineDrawsAndRendersNothing)
{
    // The three lines at 120 BPM: always, in patterns 1 to 2 (4 to 12 s) and in
    // patterns 4 to 5 (16 to 24 s), over a 30-second demo.
    WriteFile(folder + "/Engine.ini", EngineIni("demo.txt", 0, "", 120, "30"));
    WriteFile(folder + "/demo.txt", "[ZEB_FX_Generator]\nZEB_BoxClearSurface Clear\nZEB_BoxCopier Copy\n"
                                    "ZEB_BoxFader Dim mul\n[/ZEB_FX_Generator]\n[ZEB_Fonction]\n"
                                    "ZEB_FnctSin One 0 0 0 1\nZEB_FnctIntervale Early 1 2\n"
                                    "ZEB_FnctIntervale Late 4 5\n[/ZEB_Fonction]\n[ZEB_Surface]\n"
                                    "[/ZEB_Surface]\n[CABLAGE]\nClear OUT One One\nCopy OUT OUT One Early\n"
                                    "Dim OUT One Late One\n[/CABLAGE]\n");
    const RunResult run = Render(folder, {"--timeline", "t.tsv"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(folder + "/t.tsv"), "line\tbox\tfrom\tto\n"
                                           "14\tClear\t0.00\t30.00\n"
                                           "15\tCopy\t4.00\t12.00\n"
                                           "16\tDim\t16.00\t24.00\n");
    EXPECT_FALSE(Exists(folder + "/t.tsv.part"));

    // The picture: 1280 wide, a lane of bars for each line under the ruler.
    const RunResult picture = Render(folder, {"--timeline", "t.png", "--mute", "15"});
    ASSERT_EQ(picture.status, 0) << picture.out << picture.err;
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = ReadPngPixels(folder + "/t.png", &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_GE(height, 26 + 3 * 11);
    // Lane 0 is barred from end to end at its middle row; lane 2 only in its middle.
    const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; };
    const int lane0 = 26 + 5, lane2 = 26 + 2 * 11 + 5;
    EXPECT_EQ(at(1279 - 2, lane0), at(width / 2 + 200, lane0));
    EXPECT_NE(at(1279 - 2, lane2), at(width / 2 + 200, lane2));

    // With a soundtrack, its waveform lies between the ruler and the lanes: a tone
    // for the first 2 s, then silence (the middle line alone).
    MakeToneMp3(folder + "/zik", 44100, 2, 2.0, 440.0);
    WriteFile(folder + "/Engine.ini", EngineIni("demo.txt", 1, "zik.mp3", 120, "30"));
    const RunResult sound = Render(folder, {"--timeline", "t.png"});
    ASSERT_EQ(sound.status, 0) << sound.out << sound.err;
    int soundWidth = 0, soundHeight = 0;
    const std::vector<uint32_t> heard = ReadPngPixels(folder + "/t.png", &soundWidth, &soundHeight);
    EXPECT_EQ(soundHeight, height + 32);
    const auto heardAt = [&](int x, int y) { return heard[static_cast<size_t>(y) * soundWidth + x]; };
    // The tone (12000 of 32768) reaches 6 of the lane's 16 rows above its middle.
    const int middle = 26 + 16, high = middle - 4, silentColumn = 1000;
    const uint32_t ink = heardAt(silentColumn, middle);
    bool toneDrawn = false;
    for (int x = 0; x < 300; ++x) toneDrawn = toneDrawn || heardAt(x, high) == ink;
    EXPECT_TRUE(toneDrawn);
    EXPECT_NE(heardAt(silentColumn, high), ink);
    // The lanes moved down by the sound lane.
    EXPECT_EQ(heardAt(1279 - 2, lane0 + 32), at(1279 - 2, lane0));
    // A timeline that cannot be written fails and leaves nothing.
    const RunResult unwritable = Render(folder, {"--timeline", "no-such-folder/t.tsv"});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("cannot write the timeline"), std::string::npos) << unwritable.err;
}

// A day-long demo whose two lines flip every tick: its timeline takes seconds and
// would hold millions of spans. The file is opened before any work, so a missing
// folder is refused at once (with --profile, every one of its 4.3 million frames
// would be rendered first: seconds past the CPU time allowed here), and a run
// stopped by a signal leaves neither the file nor its part.
TEST_F(RenderRun, ATimelineIsRefusedBeforeTheWorkAndLeftWholeOrAbsent)
{
    WriteFile(folder + "/Engine.ini", EngineIni("demo.txt", 0, "", 120, "86400"));
    WriteFile(folder + "/demo.txt", "[ZEB_FX_Generator]\nZEB_BoxClearSurface Clear\n[/ZEB_FX_Generator]\n"
                                    "[ZEB_Fonction]\nZEB_FnctSin Flip 157.07963 1.5707963 1 0\n[/ZEB_Fonction]\n"
                                    "[ZEB_Surface]\n[/ZEB_Surface]\n[CABLAGE]\nClear OUT Flip Flip\n"
                                    "Clear OUT Flip Flip\n[/CABLAGE]\n");
    const RunResult refused = RunProgram(folder, {"sh", "-c",
                                                  "ulimit -t 3; exec \"$0\" --timeline missing/t.tsv --profile --quiet",
                                                  Renderer});
    EXPECT_EQ(refused.status, 1) << refused.signal << refused.err;
    EXPECT_NE(refused.err.find("t.tsv: cannot write the timeline: No such file or directory"), std::string::npos)
        << refused.err;

    for (const char* name : {"t.tsv", "t.png"})
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(name) + " " + strsignal(signal));
            const std::string part = folder + "/" + name + ".part";
            StartedProgram started = StartProgram(folder, {Renderer, "--timeline", name, "--quiet"});
            ASSERT_GT(started.pid, 0);
            for (int wait = 0; wait < 400 && !Exists(part); ++wait) usleep(50000);
            EXPECT_TRUE(Exists(part));
            kill(started.pid, signal);
            const RunResult run = WaitForProgram(started);
            EXPECT_EQ(run.signal, signal) << run.status << run.out << run.err;
            EXPECT_FALSE(Exists(part));
            EXPECT_FALSE(Exists(folder + "/" + name));
        }
}

TEST_F(RenderRun, FramesAreTheSameOnEveryRunAndFromAnyFolder)
{
    MakeDemo(RampScript);
    ASSERT_EQ(Render(folder, {"--fps", "25", "--frames", "8", "--out", "one/", "--quiet"}).status, 0);
    // The second run starts elsewhere: --demo changes into the folder, and --out
    // is taken from where the program started. It has one PNG writer, not several.
    ASSERT_EQ(Render(ZEB_BINARY_DIR, {"--demo", folder, "--fps", "25", "--frames", "8", "--out",
                                      "render-tests/FramesAreTheSameOnEveryRunAndFromAnyFolder/two/", "--threads",
                                      "1", "--quiet"})
                  .status,
              0);
    for (int k = 0; k < 8; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/%06d.png", k);
        const std::string one = ReadFile(folder + "/one" + name);
        ASSERT_FALSE(one.empty()) << name;
        EXPECT_EQ(one, ReadFile(folder + "/two" + name)) << name;
    }
}

TEST_F(RenderRun, WholeDemoEndsWithThePlayersLastFrame)
{
    MakeDemo(RampScript);
    // One frame a second: seconds 0 to 283, the last at tick 14150.
    const RunResult run = Render(folder, {"--fps", "1", "--from", "282", "--out", "end/", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(Exists(folder + "/end/000282.png"));
    EXPECT_TRUE(Exists(folder + "/end/000283.png"));
    EXPECT_FALSE(Exists(folder + "/end/000284.png"));
    EXPECT_FALSE(Exists(folder + "/end/000281.png"));
}

// The PNG files of a folder.
int CountPngFiles(const std::string& folder)
{
    const RunResult listed = RunProgram(folder, {"sh", "-c", "ls | grep -c '\\.png$'"});
    return std::atoi(listed.out.c_str());
}

TEST_F(RenderRun, DurationInEngineIniEndsTheDemo)
{
    // Duration = 2: ticks 0 to 100 (100 x 0.02f reads 1.99999996 s; 101 are over).
    MakeDemo(RampScript, 120, 0, "", "2");
    const RunResult run = Render(folder, {"--out", "short/", "--sheet", "sheet.png", "--every", "1", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(CountPngFiles(folder + "/short"), 101);
    EXPECT_TRUE(ShowsLevel(Frame(folder + "/short", 100), RampLevel(100)));
    EXPECT_FALSE(Exists(folder + "/short/000101.png"));
    // The sheet ends there too: seconds 0, 1 and 2, one row of three.
    int width = 0, height = 0;
    ReadPngPixels(folder + "/sheet.png", &width, &height);
    EXPECT_EQ(width, 4 + 3 * 132);
    EXPECT_EQ(height, 4 + 78);

    // At 60 fps the same end: frame 121 shows tick 100.
    const RunResult at60 = Render(folder, {"--fps", "60", "--from", "1.9", "--out", "at60/", "--quiet"});
    ASSERT_EQ(at60.status, 0) << at60.out << at60.err;
    EXPECT_TRUE(Exists(folder + "/at60/000121.png"));
    EXPECT_FALSE(Exists(folder + "/at60/000122.png"));

    // Writing starts after the end: nothing is selected, and the message says where the demo ends.
    const RunResult late = Render(folder, {"--from", "2.1", "--out", "late/", "--quiet"});
    EXPECT_EQ(late.status, 2);
    EXPECT_NE(late.err.find("the demo ends at 2 s"), std::string::npos) << late.err;
    EXPECT_FALSE(Exists(folder + "/late"));
}

TEST_F(RenderRun, ABadDurationFailsAsInThePlayer)
{
    for (const char* duration : {"0", "-1", "two", "2s", "nan", "inf", "86401", "music"}) {
        SCOPED_TRACE(duration);
        // "music" without a soundtrack (Type 0) has no length to take.
        MakeDemo(RampScript, 120, 0, "", duration);
        const RunResult run = Render(folder, {"--out", "bad/", "--quiet"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("zebrender: Engine.ini:"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(": [OPTIONS] Duration = "), std::string::npos) << run.err;
        EXPECT_FALSE(Exists(folder + "/bad"));
    }
}

// zebrender --profile's report: the run line, the frame times, then one row per
// wiring line and one for the rest of the frame.
struct ProfileRow {
    std::string line, box;
    long long drawn = 0;
    double meanMs = 0, worstMs = 0, share = 0;
};

// The rows of a --profile report after its header.
std::vector<ProfileRow> ProfileRows(std::istream& report)
{
    std::vector<ProfileRow> rows;
    std::string text;
    while (std::getline(report, text)) {
        ProfileRow row;
        std::istringstream fields(text);
        std::string share;
        EXPECT_TRUE(fields >> row.line >> row.box >> row.drawn >> row.meanMs >> row.worstMs >> share) << text;
        EXPECT_EQ(share.empty() ? ' ' : share.back(), '%') << text;
        row.share = std::atof(share.c_str());
        rows.push_back(row);
    }
    return rows;
}

TEST_F(RenderRun, ProfileListsEveryWiringLineCostliestFirst)
{
    MakeDemo(RampScript);
    const RunResult run = Render(folder, {"--frames", "20", "--profile", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::istringstream report(run.out);
    std::string text;
    std::getline(report, text);
    EXPECT_EQ(text.rfind("profile: 20 frames rendered; run ", 0), 0u) << run.out;
    std::getline(report, text);
    double p50 = 0, p99 = 0, worst = 0, mean = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "frame-ms: p50 %lf p99 %lf worst %lf mean %lf", &p50, &p99, &worst, &mean), 4)
        << run.out;
    EXPECT_GT(p50, 0.0);
    EXPECT_LE(p50, p99);
    EXPECT_LE(p99, worst);
    EXPECT_LE(mean, worst);
    std::getline(report, text);
    std::istringstream header(text);
    std::vector<std::string> words{std::istream_iterator<std::string>(header), std::istream_iterator<std::string>()};
    EXPECT_EQ(words, (std::vector<std::string>{"line", "box", "drawn", "mean-ms", "worst-ms", "share"}));

    const std::vector<ProfileRow> rows = ProfileRows(report);
    // The wiring's three lines (script lines 16 to 18), then the rest of the frame.
    ASSERT_EQ(rows.size(), 4u) << run.out;
    EXPECT_EQ(rows.back().line, "-");
    EXPECT_EQ(rows.back().box, "(engine)");
    std::set<std::string> lines;
    double shares = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i + 1 < rows.size()) lines.insert(rows[i].line + " " + rows[i].box);
        if (i > 0 && i + 1 < rows.size()) {
            EXPECT_GE(rows[i - 1].meanMs, rows[i].meanMs) << "sorted, costliest first";
        }
        EXPECT_LE(rows[i].meanMs, rows[i].worstMs + 0.0005) << rows[i].line;
        EXPECT_EQ(rows[i].drawn, 20) << rows[i].line; // every gate is always open
        shares += rows[i].share;
    }
    EXPECT_EQ(lines, (std::set<std::string>{"16 Clear", "17 Show", "18 Dim"}));
    EXPECT_NEAR(shares, 100.0, 0.3);
    // A box's line costs more than the engine's own work around it.
    EXPECT_GT(rows.front().share, rows.back().share);

    // Without --profile nothing is printed.
    const RunResult plain = Render(folder, {"--frames", "2", "--quiet"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "");
}

TEST_F(RenderRun, ProfileMeansAreOverTheFramesALineDrew)
{
    // At 960 beats a minute the picture is copied in pattern 0 only: the first half
    // second. Of 100 frames the line draws in the 25 of that pattern, and its mean is
    // taken over those.
    MakeDemo(HoldScript, 960);
    const RunResult run = Render(folder, {"--frames", "100", "--profile", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::istringstream report(run.out);
    std::string text;
    for (int header = 0; header < 3; ++header) std::getline(report, text);
    const std::vector<ProfileRow> rows = ProfileRows(report);
    ASSERT_EQ(rows.size(), 2u) << run.out;
    EXPECT_EQ(rows[0].box, "Show");
    EXPECT_EQ(rows[0].drawn, 25) << run.out;
    EXPECT_EQ(rows[1].drawn, 100) << run.out;

    // From second 1 on, the 50 frames before are rendered only to get there: their
    // time on a line of its own, the table the 10 frames asked for, where the
    // picture is no longer copied.
    const RunResult late = Render(folder, {"--from", "1", "--frames", "10", "--out", "frames/", "--profile"});
    ASSERT_EQ(late.status, 0) << late.out << late.err;
    std::istringstream lateReport(late.out);
    std::vector<std::string> heads(4);
    for (std::string& head : heads) std::getline(lateReport, head);
    EXPECT_EQ(heads[0].rfind("profile: 10 frames rendered; ", 0), 0u) << late.out;
    EXPECT_EQ(heads[1].rfind("warm-up: 50 frames before the ones asked for, ", 0), 0u) << late.out;
    const std::vector<ProfileRow> lateRows = ProfileRows(lateReport);
    ASSERT_EQ(lateRows.size(), 2u) << late.out;
    EXPECT_EQ(lateRows[0].drawn + lateRows[1].drawn, 10) << "the Show line drew in none of them\n" << late.out;
}

// The blur box's trace line: every run of it in a plain render, none with --quiet,
// and its count once with --profile, before the table.
TEST_F(RenderRun, QuietStopsTheBlurTraceAndTheProfileCountsIt)
{
    std::string script = RampScript;
    script.replace(script.find("ZEB_BoxClearSurface Clear"), 25, "ZEB_BoxBlur Clear");
    MakeDemo(script.c_str());
    struct Case {
        std::vector<std::string> options;
        std::string out; // standard output up to the profile's table
    };
    const std::string trace = "** ZEB_BoxBlur::Trace\n";
    const Case cases[] = {
        {{"--frames", "3", "--out", "frames/"}, trace + trace + trace},
        {{"--frames", "3", "--out", "frames/", "--quiet"}, ""},
        {{"--frames", "3", "--out", "frames/", "--profile"}, "** ZEB_BoxBlur::Trace (3 times)\nprofile: 3 frames"},
        {{"--frames", "3", "--out", "frames/", "--profile", "--quiet"}, "** ZEB_BoxBlur::Trace (3 times)\nprofile: 3"},
    };
    for (const Case& c : cases) {
        const RunResult run = Render(folder, c.options);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.out.substr(0, c.out.size()), c.out) << run.out;
        if (c.out.find("profile") == std::string::npos) {
            EXPECT_EQ(run.out, c.out);
        }
    }
}

const char* const UndefinedBoxScript =
    "[ZEB_FX_Generator]\n[/ZEB_FX_Generator]\n[ZEB_Fonction]\n[/ZEB_Fonction]\n[ZEB_Surface]\n[/ZEB_Surface]\n"
    "[CABLAGE]\nNobody OUT\n[/CABLAGE]\n";

TEST_F(RenderRun, ThePlayersErrorsAndStatuses)
{
    struct Case {
        const char* what;
        std::string ini;    // Engine.ini, or empty for none
        const char* script; // demo.txt, or null for none
        std::string out;    // standard output, exactly
        int status;
    };
    const Case cases[] = {
        {"no Engine.ini", "", RampScript, "Fichier Engine.ini introuvable!!\n", 1},
        {"no script file", EngineIni("demo.txt", 0, "", 120), nullptr, "Error:Script non trouvé!!\n", 1},
        {"no script key", "[OPTIONS]\nStartImage = s.jpg\n", RampScript, "Error:Script non trouvé!!\n", 1},
        {"no wiring", EngineIni("demo.txt", 0, "", 120),
         "[ZEB_FX_Generator]\n[/ZEB_FX_Generator]\n[ZEB_Fonction]\n[/ZEB_Fonction]\n[ZEB_Surface]\n[/ZEB_Surface]\n",
         "Error:Script non valide!!\n", 1},
        {"missing MP3", EngineIni("demo.txt", 1, "none.mp3", 120), RampScript,
         "Error:mpega.library sound error or mp3 not found !\n", 1},
        {"undeclared box, found at the first frame", EngineIni("demo.txt", 0, "", 120), UndefinedBoxScript,
         "Error:variable de type FXBOX non définie : Nobody\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunProgram(folder, {"rm", "-rf", "Engine.ini", "demo.txt", "frames"});
        WriteBmp(folder + "/picture.bmp", 512, 256, PictureColour);
        if (!c.ini.empty()) WriteFile(folder + "/Engine.ini", c.ini);
        if (c.script != nullptr) WriteFile(folder + "/demo.txt", c.script);
        const RunResult run = Render(folder, {"--frames", "2", "--out", "frames/", "--quiet"});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_FALSE(Exists(folder + "/frames/000000.png"));
    }

    // Errors of our own: a line on standard error, nothing on standard output.
    const RunResult bad = Render(folder, {"--fps", "zero"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("--fps"), std::string::npos) << bad.err;
    const RunResult away = Render(folder, {"--demo", folder + "/nowhere"});
    EXPECT_EQ(away.status, 1);
    EXPECT_NE(away.err.find("nowhere"), std::string::npos) << away.err;
    const RunResult help = Render(folder, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: zebrender"), std::string::npos);
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    const RunResult version = Render(folder, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string(RenderVersion()) + "\n");
    EXPECT_EQ(version.err, "");
}

// A demo as a new author gets it wrong, one mistake at a time: the check names the
// file and line of each error or warning on standard output, and fails on errors
// only; a run prints on standard output just what the player always printed, and
// names the place on standard error.
TEST_F(RenderRun, EachMistakeIsNamedWithItsPlace)
{
    // RampScript without its unwired function: a demo the check passes.
    std::string clean = RampScript;
    clean.erase(clean.find("ZEB_FnctIntervale First 0 0\n"), 28);
    const auto with = [&clean](const std::string& from, const std::string& to) {
        std::string script = clean;
        script.replace(script.find(from), from.size(), to);
        return script;
    };
    const std::string ini = EngineIni("demo.txt", 0, "", 120);
    struct Case {
        const char* what;
        std::string ini, script;
        std::string file, bytes;    // one more file written into the demo, if named
        std::string checkOut;       // what the check's standard output holds
        int checkStatus;            // 1 with an error, 0 with warnings alone
        std::string runOut;         // a run's standard output, exactly
        std::string runErr;         // what the run's standard error holds
        int runStatus;
    };
    const Case cases[] = {
        {"a misspelt soundtrack", EngineIni("demo.txt", 1, "zik.mp3", 120), clean, "Zik.mp3", "not sound",
         "Engine.ini:7: error: [ZEB_ZIK] FileName = zik.mp3: cannot be read: no such file (there is Zik.mp3: names "
         "are case-sensitive)\n",
         1, "Error:mpega.library sound error or mp3 not found !\n",
         "Engine.ini:7: [ZEB_ZIK] FileName: zik.mp3: cannot be read: no such file (there is Zik.mp3", 1},
        {"a soundtrack that is no MP3", EngineIni("demo.txt", 1, "zik.mp3", 120), clean, "zik.mp3",
         std::string(4096, 'x'),
         "Engine.ini:7: error: [ZEB_ZIK] FileName = zik.mp3: not MPEG audio the decoder can open\n", 1,
         "Error:mpega.library sound error or mp3 not found !\n",
         "Engine.ini:7: [ZEB_ZIK] FileName: zik.mp3: not MPEG audio the decoder can open", 1},
        {"a section without its closing word", ini, with("[/ZEB_Surface]\n", ""), "", "",
         "demo.txt:11: error: [ZEB_Surface]: no closing word [/ZEB_Surface] before [CABLAGE] of line 13", 1,
         "Error:Script non valide!!\n", "demo.txt:11: [ZEB_Surface]: no closing word [/ZEB_Surface]", 1},
        {"a declaration missing its text", ini, with("Ramp 5 0 0", "Ramp"), "", "",
         "demo.txt:9: error: function 'Ramp' (ZEB_FnctTime): no parameter text after the name: the next line, "
         "[/ZEB_Fonction], was taken for it, so the section did not end there: 'ZEB_Picture' of line 12 was read "
         "as a function type\n",
         1, "Error:[ZEB_Fonction] : Type de fonction inconnue!! : ZEB_Picture\n",
         "demo.txt:9: function 'Ramp' (ZEB_FnctTime): no parameter text", 1},
        {"a 32-bit BMP", ini, clean, "picture.bmp", "32-bit",
         "demo.txt:12: error: surface 'Picture' (ZEB_Picture): picture.bmp: 32-bit BMP: only 24-bit is read\n", 1,
         "Error:Impossible de charger le fichier picture.bmp\n",
         "demo.txt:12: surface 'Picture' (ZEB_Picture): picture.bmp: 32-bit BMP: only 24-bit is read\n", 1},
        {"a PNG named .jpg", ini, with("picture.bmp", "picture.jpg"), "picture.jpg",
         std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\0'),
         "demo.txt:12: error: surface 'Picture' (ZEB_Picture): picture.jpg: not a JPEG file (PNG signature)\n", 1,
         "JPEG Fatal Error\nError:Impossible de charger le fichier picture.jpg\n",
         "demo.txt:12: surface 'Picture' (ZEB_Picture): picture.jpg: not a JPEG file (PNG signature)\n", 1},
        {"a wrong-case script name", ini, "", "Demo.txt", clean,
         "Engine.ini:4: error: [ZEB_SCRIPT] FileName = demo.txt: cannot be read: no such file (there is Demo.txt: "
         "names are case-sensitive)\n",
         1, "Error:Script non trouvé!!\n",
         "Engine.ini:4: [ZEB_SCRIPT] FileName: demo.txt: cannot read the script: no such file (there is Demo.txt", 1},
        {"a missing start picture", ini, clean, "", "",
         "Engine.ini:2: warning: [OPTIONS] StartImage = start.jpg: cannot read: no such file (a 512 x 256 JPEG)\n", 0,
         "", "", 0},
        {"a misspelt box keyword", ini, with("ZEB_BoxCopier Show", "ZEB_BoxCopeir Show"), "", "",
         "demo.txt:4: error: box 'Show' (ZEB_BoxCopeir): 'ZEB_BoxCopeir' is no box type (did you mean "
         "'ZEB_BoxCopier'?)\n",
         1, "Error:[ZEB_FX_Generator] : Type de FXBOX inconnu!! : ZEB_BoxCopeir\n",
         "'ZEB_BoxCopeir' is no box type (did you mean 'ZEB_BoxCopier'?)\n", 1},
        {"a function kind in the wrong case", ini, with("ZEB_FnctSin One", "ZEB_FnctSIN One"), "", "",
         "'ZEB_FnctSIN' is no function type (did you mean 'ZEB_FnctSin'?)\n", 1,
         "Error:[ZEB_Fonction] : Type de fonction inconnue!! : ZEB_FnctSIN\n",
         "'ZEB_FnctSIN' is no function type (did you mean 'ZEB_FnctSin'?)\n", 1},
        {"a misspelt Engine.ini key", ini + "BMP = 120\n", clean, "", "",
         "Engine.ini:9: warning: [ZEB_ZIK] BMP is no setting the player reads (did you mean 'BPM'?)\n", 0, "", "", 0},
        {"a misspelt Engine.ini section", ini + "[ZEB_SCRIPTS]\nFileName = other.txt\n", clean, "", "",
         "Engine.ini:9: warning: [ZEB_SCRIPTS] is no section the player reads (did you mean '[ZEB_SCRIPT]'?)\n", 0, "",
         "", 0},
        {"a BPM of 0", EngineIni("demo.txt", 0, "", 0), clean, "", "",
         "Engine.ini:8: warning: [ZEB_ZIK] BPM = 0: the tempo must be a positive finite number", 0, "",
         "zebrender: Engine.ini:8: warning: [ZEB_ZIK] BPM = 0: the tempo must be a positive finite number", 0},
    };
    const std::vector<unsigned char> grey(512 * 256 * 3, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunProgram(folder, {"rm", "-rf", "Engine.ini", "demo.txt", "Demo.txt", "Zik.mp3", "zik.mp3", "picture.jpg",
                            "start.jpg", "frames"});
        WriteFile(folder + "/Engine.ini", c.ini);
        if (!c.script.empty()) WriteFile(folder + "/demo.txt", c.script);
        WriteBmp(folder + "/picture.bmp", 512, 256, PictureColour);
        if (std::string(c.what) != "a missing start picture")
            WriteJpeg(folder + "/start.jpg", 512, 256, JpegOptions{}, grey);
        if (c.bytes == "32-bit") {
            // The same headers, but 32 bits per pixel.
            std::ostringstream bytes;
            bytes << std::ifstream(folder + "/picture.bmp", std::ios::binary).rdbuf();
            std::string patched = bytes.str();
            patched[28] = 32;
            WriteFile(folder + "/picture.bmp", patched);
        } else if (!c.file.empty()) {
            WriteFile(folder + "/" + c.file, c.bytes);
        }

        const RunResult check = Render(folder, {"--check"});
        EXPECT_EQ(check.status, c.checkStatus);
        EXPECT_NE(check.out.find(c.checkOut), std::string::npos) << check.out;
        // The count on standard error: the errors a run would stop at, or the one warning.
        if (c.checkStatus != 0) {
            EXPECT_EQ(check.err.rfind("zebrender: ", 0), 0u) << check.err;
            EXPECT_EQ(check.err.find("zebrender: 0 errors"), std::string::npos) << check.err;
        } else {
            EXPECT_EQ(check.err, "zebrender: 0 errors and 1 warning\n");
        }

        const RunResult run = Render(folder, {"--frames", "1", "--out", "frames/", "--quiet"});
        EXPECT_EQ(run.status, c.runStatus);
        EXPECT_EQ(run.out, c.runOut);
        EXPECT_NE(run.err.find(c.runErr), std::string::npos) << run.err;
    }

    // Without a mistake the check says so in one line.
    RunProgram(folder, {"rm", "-rf", "Engine.ini", "demo.txt", "Demo.txt", "Zik.mp3", "zik.mp3", "picture.jpg"});
    WriteFile(folder + "/Engine.ini", ini);
    WriteFile(folder + "/demo.txt", clean);
    const RunResult check = Render(folder, {"--check"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "demo.txt: no errors, no warnings\n");
    EXPECT_EQ(check.err, "");
}

// A keys function read through the fader at 25 frames a second: the frames follow
// the keys (at 120 BPM a second is 16 rows), a file without keys darkens nothing,
// and the check names every bad line of a keys file, and a missing one.
TEST_F(RenderRun, KeysDriveTheFramesAndTheCheckNamesTheirMistakes)
{
    std::string script = RampScript;
    script.replace(script.find("ZEB_FnctTime Ramp 5 0 0"), 23, "ZEB_FnctKeys Ramp \"fade.keys\"");
    script.erase(script.find("ZEB_FnctIntervale First 0 0\n"), 28);
    MakeDemo(script.c_str());
    WriteFile(folder + "/fade.keys", "# in, hold, ease down, ramp up\n"
                                     "0:0 0 linear\n"
                                     "0:16 0.9\n"
                                     "0:32 0.9 smooth\n"
                                     "0:48 0.1 ramp\n"
                                     "1:0 0.7\n");
    const RunResult run = Render(folder, {"--fps", "25", "--frames", "160", "--out", "keys/", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // Frame k is at 0.04 k s, row 0.64 k; each level is the value x 255, truncated.
    const std::pair<int, int> levels[] = {
        {0, 0},     // the first key
        {10, 91},   // linear, 0.4 of the way: 0.36
        {40, 229},  // the step holds 0.9
        {60, 157},  // smooth, 0.4 of the way: 0.9 - 0.8 x 0.352
        {90, 80},   // ramp, 0.6 of the way: 0.1 + 0.6 x 0.36
        {159, 178}, // after the last key: 0.7
    };
    for (const auto& [k, level] : levels) EXPECT_TRUE(ShowsLevel(Frame(folder + "/keys", k), level)) << "frame " << k;
    WriteJpeg(folder + "/start.jpg", 512, 256, JpegOptions{}, std::vector<unsigned char>(512 * 256 * 3, 100));
    const RunResult clean = Render(folder, {"--check"});
    EXPECT_EQ(clean.status, 0) << clean.out << clean.err;

    WriteFile(folder + "/fade.keys", "# nothing keyed yet\n");
    const RunResult empty = Render(folder, {"--fps", "25", "--frames", "60", "--out", "empty/", "--quiet"});
    ASSERT_EQ(empty.status, 0) << empty.out << empty.err;
    EXPECT_TRUE(ShowsLevel(Frame(folder + "/empty", 59), 0));

    WriteFile(folder + "/fade.keys", "# bad keys\n"
                                     "0:8 1\n"
                                     "0:4 2\n"
                                     "0:9 1 bounce\n"
                                     "0:64 1\n"
                                     "0:10 one\n");
    const RunResult bad = Render(folder, {"--check"});
    EXPECT_EQ(bad.status, 1);
    // Each a loading error at its place, then the message the loading ends with.
    EXPECT_EQ(bad.out, "fade.keys:3: error: key 0:4 comes after 0:8 of line 2: keys stand in increasing order\n"
                       "fade.keys:4: error: unknown interpolation 'bounce' (step, linear, smooth or ramp)\n"
                       "fade.keys:5: error: row 64 is past 63\n"
                       "fade.keys:6: error: 'one' is no number\n"
                       "demo.txt:9: error: function 'Ramp' (ZEB_FnctKeys): the keys file fade.keys does not load, "
                       "for the reasons above\n"
                       "error: [ZEB_Fonction] : keys file not valid: fade.keys\n");
    EXPECT_EQ(bad.err, "zebrender: 6 errors and 0 warnings\n");

    // A file not made yet is a warning: the track starts with no keys.
    RunProgram(folder, {"rm", "fade.keys"});
    const RunResult missing = Render(folder, {"--check"});
    EXPECT_EQ(missing.status, 0);
    EXPECT_NE(missing.out.find("demo.txt:9: warning: fade.keys does not exist yet: the track starts with no keys"),
              std::string::npos)
        << missing.out;
}

bool HaveProgram(const std::string& name)
{
    return RunProgram("/", {"sh", "-c", "command -v " + name}).status == 0;
}

// A mono 44.1 kHz WAV file: silentSeconds of silence, then toneSeconds of 440 Hz.
void WriteToneWav(const std::string& name, int silentSeconds, int toneSeconds)
{
    std::string wav = "RIFF";
    const int samples = 44100 * (silentSeconds + toneSeconds);
    const auto u32 = [&wav](uint32_t v) {
        for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    };
    u32(36 + samples * 2);
    wav += "WAVEfmt ";
    u32(16);
    u32(1 | 1 << 16); // PCM, one channel
    u32(44100);
    u32(88200);
    u32(2 | 16 << 16);
    wav += "data";
    u32(samples * 2);
    for (int i = 0; i < samples; ++i) {
        const bool silent = i < 44100 * silentSeconds;
        const int16_t s =
            silent ? 0 : static_cast<int16_t>(8000.0 * std::sin(i * 2.0 * 3.14159265358979 * 440.0 / 44100.0));
        wav.push_back(static_cast<char>(s & 0xFF));
        wav.push_back(static_cast<char>(s >> 8 & 0xFF));
    }
    WriteFile(name, wav);
}

bool HaveVideoTools()
{
    return HaveProgram("ffmpeg") && HaveProgram("ffprobe") && HaveProgram("lame");
}

TEST_F(RenderRun, VideoHasTheFramesAndTheSoundtrack)
{
    if (!HaveVideoTools()) GTEST_SKIP() << "ffmpeg, ffprobe and lame come with scripts/setup.sh";
    // Five seconds of a 440 Hz tone as the soundtrack.
    WriteToneWav(folder + "/tone.wav", 0, 5);
    ASSERT_EQ(RunProgram(folder, {"lame", "--quiet", "tone.wav", "tone.mp3"}).status, 0);
    MakeDemo(RampScript, 120, 1, "tone.mp3");

    const RunResult run = Render(folder, {"--from", "1", "--frames", "100", "--size", "640x360", "--out", "film.mp4",
                                          "--quiet"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_FALSE(Exists(folder + "/film.mp4.part"));
    const RunResult video = RunProgram(folder, {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                         "-show_entries", "stream=nb_read_frames,width,height", "-of",
                                         "default=noprint_wrappers=1", "film.mp4"});
    EXPECT_EQ(video.out, "width=640\nheight=360\nnb_read_frames=100\n");
    const RunResult audio = RunProgram(folder, {"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                         "stream=codec_name", "-of", "default=noprint_wrappers=1", "film.mp4"});
    EXPECT_EQ(audio.out, "codec_name=aac\n");
    const RunResult format = RunProgram(folder, {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                          "default=noprint_wrappers=1:nokey=1", "film.mp4"});
    EXPECT_NEAR(std::atof(format.out.c_str()), 2.0, 0.05) << format.out;
}

TEST_F(RenderRun, DurationEndsTheVideoAndItsSound)
{
    if (!HaveVideoTools()) GTEST_SKIP() << "ffmpeg, ffprobe and lame come with scripts/setup.sh";
    // A 5-second soundtrack in a 2-second demo: 101 frames, and the sound stops with them.
    WriteToneWav(folder + "/tone.wav", 0, 5);
    ASSERT_EQ(RunProgram(folder, {"lame", "--quiet", "tone.wav", "tone.mp3"}).status, 0);
    MakeDemo(RampScript, 120, 1, "tone.mp3", "2");
    const RunResult run = Render(folder, {"--size", "64x32", "--out", "short.mp4", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const RunResult video = RunProgram(folder, {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                                "-show_entries", "stream=nb_read_frames", "-of",
                                                "default=noprint_wrappers=1:nokey=1", "short.mp4"});
    EXPECT_EQ(video.out, "101\n");
    const RunResult audio = RunProgram(folder, {"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                                "stream=duration", "-of", "default=noprint_wrappers=1:nokey=1",
                                                "short.mp4"});
    EXPECT_NEAR(std::atof(audio.out.c_str()), 2.02, 0.05) << audio.out;

    // Duration = music: the demo is as long as the soundtrack, whatever that is
    // to a sample (the encoder pads it); at 10 fps its frames are every 5 ticks.
    MakeDemo(RampScript, 120, 1, "tone.mp3", "music");
    const double length = MusicLengthSeconds((folder + "/tone.mp3").c_str());
    ASSERT_NEAR(length, 5.0, 0.1);
    int64_t frames = 0;
    while (TickWithin(static_cast<uint32_t>(RenderFrameTick(frames, 10)), length)) ++frames;
    const RunResult music = Render(folder, {"--fps", "10", "--from", "4.5", "--out", "music/", "--quiet"});
    ASSERT_EQ(music.status, 0) << music.out << music.err;
    EXPECT_EQ(CountPngFiles(folder + "/music"), frames - 45);
    char last[32];
    std::snprintf(last, sizeof last, "/music/%06lld.png", static_cast<long long>(frames - 1));
    EXPECT_TRUE(Exists(folder + last)) << last;
}

// Mean loudness (mean absolute sample) of a video's sound from second from to
// second to, decoded by ffmpeg; -1 when it has none.
double Loudness(const std::string& folder, const std::string& video, double from, double to)
{
    const RunResult decoded = RunProgram(folder, {"ffmpeg", "-v", "error", "-i", video, "-vn", "-f", "s16le", "-ac",
                                                  "1", "-ar", "44100", "-"});
    const size_t first = static_cast<size_t>(from * 44100) * 2, last = static_cast<size_t>(to * 44100) * 2;
    if (decoded.status != 0 || decoded.out.size() < last) return -1;
    double sum = 0;
    for (size_t i = first; i < last; i += 2)
        sum += std::abs(static_cast<int16_t>(static_cast<uint8_t>(decoded.out[i]) |
                                             static_cast<uint8_t>(decoded.out[i + 1]) << 8));
    return sum / static_cast<double>((last - first) / 2);
}

TEST_F(RenderRun, VideoSoundIsWhatThePlayerPlaysFromTheFirstFrame)
{
    if (!HaveVideoTools()) GTEST_SKIP() << "ffmpeg, ffprobe and lame come with scripts/setup.sh";
    // One silent second, then the tone, as a free-format MP3: the player's decoder
    // plays it, ffmpeg's MP3 reader does not (so the sound cannot come from there).
    WriteToneWav(folder + "/tone.wav", 1, 2);
    ASSERT_EQ(RunProgram(folder, {"lame", "--quiet", "--freeformat", "-b", "400", "tone.wav", "free.mp3"}).status, 0);
    MakeDemo(RampScript, 120, 1, "free.mp3");

    const RunResult silent = Render(folder, {"--frames", "40", "--size", "64x32", "--out", "silent.mkv", "--quiet"});
    ASSERT_EQ(silent.status, 0) << silent.out << silent.err;
    const RunResult tone = Render(folder, {"--from", "1", "--frames", "40", "--size", "64x32", "--out", "tone.mkv",
                                           "--quiet"});
    ASSERT_EQ(tone.status, 0) << tone.out << tone.err;
    // The tone's mean is 8000 x 2 / pi, about 5093; the first 0.1 s allow for the
    // encoder's start.
    EXPECT_LT(Loudness(folder, "silent.mkv", 0.1, 0.7), 50.0);
    EXPECT_NEAR(Loudness(folder, "tone.mkv", 0.1, 0.7), 5093.0, 500.0);
}

// Pixels that no compression can shrink: a PNG frame of them is about 390 KB.
uint32_t NoiseColour(int x, int y)
{
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return (h ^ h >> 15) & 0xFFFFFF;
}

TEST_F(RenderRun, FailedRunsLeaveNoFileUnderAFinalName)
{
    if (!HaveVideoTools()) GTEST_SKIP() << "ffmpeg, ffprobe and lame come with scripts/setup.sh";
    WriteToneWav(folder + "/tone.wav", 0, 5);
    ASSERT_EQ(RunProgram(folder, {"lame", "--quiet", "tone.wav", "tone.mp3"}).status, 0);
    struct Case {
        const char* what;
        const char* script;
        std::vector<std::string> args;
        rlim_t fileSizeLimit;
        int status;
        std::string out; // standard output, exactly
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"a wiring error at frame 0", UndefinedBoxScript, {"--out", "fatal.mp4"}, 0, 1,
         "Error:variable de type FXBOX non définie : Nobody\n", {"fatal.mp4", "fatal.mp4.part"}},
        {"--from after the end", RampScript, {"--from", "290", "--out", "late.mp4"}, 0, 2, "",
         {"late.mp4", "late.mp4.part"}},
        {"--frames 0", RampScript, {"--frames", "0", "--out", "none/"}, 0, 2, "", {"none"}},
        {"--pick after the end", RampScript, {"--pick", "20000", "--out", "picked/"}, 0, 2, "", {"picked"}},
        {"a full disk under PNG frames", RampScript, {"--frames", "2", "--out", "full/"}, 64 * 1024, 1, "",
         {"full/000000.png", "full/000000.png.part"}},
        {"a full disk under a video", RampScript, {"--frames", "50", "--out", "full.mp4"}, 64 * 1024, 1, "",
         {"full.mp4", "full.mp4.part"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeDemo(c.script, 120, 1, "tone.mp3");
        WriteBmp(folder + "/picture.bmp", 512, 256, NoiseColour);
        std::vector<std::string> args = c.args;
        args.push_back("--quiet");
        const RunResult run = Render(folder, args, c.fileSizeLimit);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
        if (c.out.empty()) {
            EXPECT_NE(run.err, "") << "our own errors say why on standard error";
        }
        for (const std::string& name : c.absent) EXPECT_FALSE(Exists(folder + "/" + name)) << name;
    }
}

// A video's folder is made before the first frame renders, or the run is refused
// then: ffmpeg itself would find it missing only once frames arrive.
TEST_F(RenderRun, AVideoFolderIsMadeOrRefusedBeforeRendering)
{
    MakeDemo(RampScript);
    WriteFile(folder + "/blocked", "a file where the folder would be");
    const RunResult refused = Render(folder, {"--frames", "5", "--out", "blocked/demo.mp4", "--quiet"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("zebrender: cannot create the folder " + folder + "/blocked for the video"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(Exists(folder + "/blocked/demo.mp4.part"));

    if (!HaveVideoTools()) GTEST_SKIP() << "ffmpeg, ffprobe and lame come with scripts/setup.sh";
    const RunResult made = Render(folder, {"--frames", "5", "--out", "new/videos/demo.mp4", "--quiet"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(Exists(folder + "/new/videos/demo.mp4"));
}

TEST_F(RenderRun, AnInterruptedVideoLeavesNoFile)
{
    if (!HaveVideoTools()) GTEST_SKIP() << "ffmpeg, ffprobe and lame come with scripts/setup.sh";
    WriteToneWav(folder + "/tone.wav", 0, 5);
    ASSERT_EQ(RunProgram(folder, {"lame", "--quiet", "tone.wav", "tone.mp3"}).status, 0);
    MakeDemo(RampScript, 120, 1, "tone.mp3");
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        StartedProgram started = StartProgram(folder, {Renderer, "--out", "film.mp4", "--quiet"});
        ASSERT_GT(started.pid, 0);
        // Interrupted once ffmpeg writes: the whole demo takes far longer than this.
        for (int wait = 0; wait < 400 && !Exists(folder + "/film.mp4.part"); ++wait) usleep(50000);
        EXPECT_TRUE(Exists(folder + "/film.mp4.part"));
        kill(started.pid, signal);
        const RunResult run = WaitForProgram(started);
        EXPECT_EQ(run.signal, signal) << run.status << run.out << run.err;
        EXPECT_EQ(run.err, "");
        // ffmpeg is gone too: nothing comes back.
        usleep(300000);
        EXPECT_FALSE(Exists(folder + "/film.mp4"));
        EXPECT_FALSE(Exists(folder + "/film.mp4.part"));
    }
}

} // namespace
