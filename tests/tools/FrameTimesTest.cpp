// zebframetimes over a small demo: it ends where the demo's Duration ends it, and
// --scenes gives one line a scene the script marks; compare-threads.sh joins two of
// its outputs into the table of speed-ups and flags the scenes that lose.
#include "music/Mp3Fixture.h"
#include "support/TestFiles.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Runs command with standard output and error into one log; the exit status.
int RunLogged(const std::string& command, std::string* output)
{
    const std::string log = "run.log";
    const int status = std::system((command + " >" + log + " 2>&1").c_str());
    *output = ReadText(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FrameTimes, TheRunEndsWithTheDemoAndEachMarkedSceneHasItsLine)
{
    CurrentScratchFolder folder;
    mkdir("demo", 0755);
    std::ofstream("demo/Engine.ini") << "[OPTIONS]\nDuration = 4\n[ZEB_SCRIPT]\nFileName = script.txt\n"
                                        "[ZEB_ZIK]\nType = 0\nBPM = 120\n";
    // Two scenes, a remark of another shape, and a scene line whose start is no number.
    std::ofstream("demo/script.txt") << "[ZEB_FX_Generator]\nZEB_BoxClearSurface clear\n[/ZEB_FX_Generator]\n"
                                        "[ZEB_Fonction]\nZEB_FnctSin on 0 0 0 1\n[/ZEB_Fonction]\n"
                                        "[ZEB_Surface]\n[/ZEB_Surface]\n[CABLAGE]\n"
                                        "; the start: patterns 0 to 1, from 0 s to 1.5 s\nclear OUT on on\n"
                                        "; a remark: the clear stays on\n"
                                        "; rest: patterns 2 to the end, from 1.5 s to the end\r\nclear OUT on on\n"
                                        "; late: patterns 9 to 9, from soon s to 9 s\n[/CABLAGE]\n";
    std::string output;
    ASSERT_EQ(RunLogged(std::string(ZEB_BINARY_DIR) + "/bin/zebframetimes --demo demo --scenes --threads 1", &output),
              0)
        << output;
    // Ticks 0 to 200 are within 4 s; the 283 s of a demo without a Duration are not run.
    EXPECT_NE(output.find(" 201 frames in "), std::string::npos) << output;
    EXPECT_NE(output.find("\ncpu "), std::string::npos) << output;
    const std::regex scenes("[\\s\\S]*\nscene +the_start +0-1\\.5 s +75 frames +[0-9.]+ ms a frame\n"
                            "scene +rest +1\\.5 s-end +126 frames +[0-9.]+ ms a frame\n$");
    EXPECT_TRUE(std::regex_match(output, scenes)) << output;
    EXPECT_EQ(output.find("remark"), std::string::npos) << output;
    EXPECT_EQ(output.find("late"), std::string::npos) << output;
}

// A zebframetimes --scenes output with these scene means (ms a frame).
std::string FrameTimesOutput(int threads, double wallSeconds, double cpuSeconds,
                             const std::vector<std::pair<std::string, double>>& scenes)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "%d worker thread%s\nload 20 ms; 14151 frames in %.2f s, 0.300 ms a frame\n"
                  "p50 0.283 ms, p99 0.899 ms, worst 1.137 ms (frame 5400, 108.00 s)\nsecond 117: 0.994 ms a frame\n"
                  "cpu %.2f s a run (user %.2f, system 0.00)\n",
                  threads, threads == 1 ? "" : "s", wallSeconds, cpuSeconds, cpuSeconds);
    std::string output = text;
    for (const auto& [name, ms] : scenes) {
        std::snprintf(text, sizeof text, "scene %-14s %-12s %6d frames %8.3f ms a frame\n", name.c_str(), "0-16 s", 800,
                      ms);
        output += text;
    }
    return output;
}

TEST(CompareThreads, TheTableFlagsScenesSlowerOrUnderTheGainTheirWorkShouldGive)
{
    struct Case {
        const char* scene;
        double one, four;
        const char* line; // the table's line
    };
    const Case cases[] = {
        {"floor", 0.900, 0.300, "floor              0.900     0.300    3.00x\n"},
        {"swarms", 0.400, 0.320, "swarms             0.400     0.320    1.25x  under 1.3x\n"},
        {"sprites", 0.400, 0.410, "sprites            0.400     0.410    0.98x  slower\n"},
        {"closing", 0.020, 0.021, "closing            0.020     0.021    0.95x  slower\n"},
        {"storm", 0.250, 0.240, "storm              0.250     0.240    1.04x\n"}, // too small to ask 1.3x of
    };
    std::vector<std::pair<std::string, double>> one, four;
    for (const Case& c : cases) {
        one.emplace_back(c.scene, c.one);
        four.emplace_back(c.scene, c.four);
    }
    CurrentScratchFolder folder;
    // Two rounds at four threads: each figure takes its cheaper round.
    std::ofstream("one.txt") << FrameTimesOutput(1, 4.50, 4.60, one);
    std::ofstream("four.txt") << FrameTimesOutput(4, 2.50, 7.00, {{"floor", 0.5}, {"swarms", 0.5}}) +
                                     FrameTimesOutput(4, 2.25, 6.90, four);
    std::string output;
    ASSERT_EQ(RunLogged(std::string(ZEB_SOURCE_DIR) + "/bench/demo/compare-threads.sh --join one.txt four.txt",
                        &output),
              0)
        << output;
    for (const Case& c : cases) EXPECT_NE(output.find(c.line), std::string::npos) << c.scene << "\n" << output;
    EXPECT_NE(output.find("whole run          4.50s     2.25s    2.00x\n"), std::string::npos) << output;
    EXPECT_NE(output.find("cpu a run          4.60s     6.90s    1.50x\n"), std::string::npos) << output;
    EXPECT_NE(output.find("3 scenes flagged\n"), std::string::npos) << output;

    EXPECT_NE(RunLogged(std::string(ZEB_SOURCE_DIR) + "/bench/demo/compare-threads.sh --join one.txt", &output), 0);
}

} // namespace
