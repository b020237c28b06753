// The reload's loading beside the running demo: a load that fails on a loading
// error ends its thread and releases what it made, and good loads take over; run
// many times in a row, neither leaves a thread or an open file behind.
#include "base/ZEB_Clock.h"
#include "base/ZEB_Services.h"
#include "engine/ZEB_DemoEngine.h"
#include "music/Mp3Fixture.h"
#include "player/ZEB_BackgroundLoad.h"
#include "startup/ZEB_Demo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr const char* GoodScript = "[ZEB_FX_Generator]\nZEB_BoxClearSurface clear\n[/ZEB_FX_Generator]\n"
                                   "[ZEB_Fonction]\nZEB_FnctSin on 0 0 0 1\n[/ZEB_Fonction]\n"
                                   "[ZEB_Surface]\nZEB_Surface s 64 64\n[/ZEB_Surface]\n"
                                   "[CABLAGE]\nclear OUT on on\n[/CABLAGE]\n";
// Boxes and a surface made before the error: all of them to be released.
constexpr const char* FailingScript = "[ZEB_FX_Generator]\nZEB_BoxClearSurface clear\n"
                                      "ZEB_BoxParticules p 9999999\n[/ZEB_FX_Generator]\n";

int Entries(const char* folder)
{
    DIR* listing = opendir(folder);
    int count = 0;
    while (readdir(listing) != nullptr) ++count;
    closedir(listing);
    return count;
}

// The process's threads once they come back to expected, or as they are after 10 s:
// a loading thread that said it is done may still be on its way out, but a parked
// one never leaves.
int ThreadsSettlingTo(int expected)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int threads = Entries("/proc/self/task");
    while (threads != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        threads = Entries("/proc/self/task");
    }
    return threads;
}

TEST(BackgroundLoad, FailedAndGoodLoadsLeaveNoThreadOrFileBehind)
{
    CurrentScratchFolder folder;
    ZEB_VirtualClock clock;
    InstallServices({.clock = &clock});
    std::ofstream("Engine.ini") << "[OPTIONS]\nDuration = 2\n[ZEB_SCRIPT]\nFileName = script.txt\n";
    std::ofstream("script.txt") << GoodScript;
    ZEB_CheckProblem problem;
    ASSERT_EQ(OpenDemo(ZEB_DemoOpening(), &problem), 0) << FormatProblem(problem);
    StartDemo();
    const ZEB_DemoEngine* first = DemoEngine;
    {
        ZEB_BackgroundLoad load;
        const int threads = Entries("/proc/self/task"), files = Entries("/proc/self/fd");
        testing::internal::CaptureStderr();
        for (int i = 0; i < 20; ++i) {
            std::ofstream("script.txt") << FailingScript;
            ASSERT_TRUE(load.Start());
            load.Wait();
            ASSERT_EQ(load.Current(), ZEB_BackgroundLoad::State::Failed);
            EXPECT_NE(load.TakeError().find("the change could not be loaded"), std::string::npos);
            EXPECT_EQ(ThreadsSettlingTo(threads), threads) << "after failed load " << i;
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("over the limit of 5000"), std::string::npos) << said;
        EXPECT_EQ(DemoEngine, first) << "the running demo plays on";
        for (int i = 0; i < 20; ++i) {
            std::ofstream("script.txt") << GoodScript;
            ASSERT_TRUE(load.Start());
            load.Wait();
            ASSERT_EQ(load.Current(), ZEB_BackgroundLoad::State::Loaded);
            ASSERT_EQ(load.TakeOver(&problem), 0) << FormatProblem(problem);
            EXPECT_EQ(ThreadsSettlingTo(threads), threads) << "after good load " << i;
        }
        EXPECT_EQ(Entries("/proc/self/fd"), files);
    }
    CloseDemo();
    InstallServices({});
}

} // namespace
