// The player's test fixture: a demo folder as the current directory (a start
// JPEG, a one-box script, Engine.ini without sound), a virtual clock at tick 1000
// that moves one tick per poll, and a fake display that records every frame.
#pragma once

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_Services.h"
#include "display/FakeDisplayPlatform.h"
#include "music/Mp3Fixture.h"
#include "music/ZEB_Music.h"
#include "player/ZEB_LiveReload.h"
#include "player/ZEB_Overlay.h"
#include "player/ZEB_Player.h"
#include "startup/ZEB_Demo.h"
#include "support/JpegFixture.h"
#include "surface/ZEB_Surface.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <unistd.h>

// A colour picture with a ramp across it, so that a shifted or mis-sized copy shows.
inline void WriteJpeg(const std::string& path, int width, int height, unsigned char r, unsigned char g, unsigned char b)
{
    std::vector<unsigned char> samples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            samples.push_back(static_cast<unsigned char>(r ^ (x & 0x3F)));
            samples.push_back(g);
            samples.push_back(b);
        }
    }
    WriteJpeg(path, width, height, JpegOptions{}, samples);
}

// Polls until a check has ended, the clock moving on a tick at each poll; Nothing
// when no check starts within a full look at every watched file.
inline ZEB_LiveReload::Step NextCheck(ZEB_LiveReload& reload, ZEB_VirtualClock& clock)
{
    const int quietPolls = 2 * ZEB_LiveReload::PollTicks *
                           (1 + static_cast<int>(reload.WatchedPaths().size()) / ZEB_LiveReload::StampsPerPoll);
    for (int i = 0; i < 20000 + quietPolls; ++i) {
        clock.Advance(1);
        const ZEB_LiveReload::Step step = reload.Poll();
        if (step != ZEB_LiveReload::Step::Nothing) return step;
        if (!reload.Checking() && i > quietPolls) return step;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return ZEB_LiveReload::Step::Nothing;
}

inline constexpr const char* ClearScript = "[ZEB_FX_Generator]\nZEB_BoxClearSurface clear\n[/ZEB_FX_Generator]\n"
                                    "[ZEB_Fonction]\nZEB_FnctSin on 0 0 0 1\n[/ZEB_Fonction]\n"
                                    "[ZEB_Surface]\n[/ZEB_Surface]\n"
                                    "[CABLAGE]\nclear OUT on on\n[/CABLAGE]\n";

// The demo in the current folder opened as the author mode opens what a check
// passed, without its script: its settings name the files a reload watches.
inline void OpenDemoSettings()
{
    ZEB_DemoOpening opening;
    opening.restartClock = false;
    opening.loadScript = false;
    ZEB_CheckProblem problem;
    ASSERT_EQ(OpenDemo(opening, &problem), 0) << FormatProblem(problem);
}

// A demo folder as the current directory, a virtual clock at tick 1000 that moves
// one tick per poll, and a fake display that records every frame.
class PlayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        clock.Set(1000);
        InstallServices({.clock = &clock, .soundtrack = Mp3Soundtrack(), .display = TakePreparedPlatform});
        ResetProgramState(false);
        platform = new FakeDisplayPlatform(&record);
        PreparedPlatform = platform;
        platform->onPoll = [this] {
            auto step = ticksAtPoll.find(polls);
            if (step != ticksAtPoll.end()) clock.Set(step->second);
            else clock.Advance(1);
            auto event = eventsAtPoll.find(polls);
            if (event != eventsAtPoll.end()) platform->events.push_back(event->second);
            ++polls;
        };
        WriteJpeg("start.jpg", 512, 256, 200, 120, 40);
        std::ofstream("script.txt") << ClearScript;
        WriteIni("start.jpg", "script.txt");
    }

    void TearDown() override
    {
        ReleaseAtExit();
        delete PreparedPlatform;
        PreparedPlatform = nullptr;
        InstallServices({});
    }

    static void WriteIni(const std::string& startImage, const std::string& script)
    {
        std::ofstream ini("Engine.ini");
        ini << "[OPTIONS]\n";
        if (!startImage.empty()) ini << "StartImage = " << startImage << "\n";
        ini << "[ZEB_SCRIPT]\nFileName = " << script << "\n[ZEB_ZIK]\nType = 0\nBPM = 133\n";
    }

    // The pixels the fade starts from: the start picture as the surface decodes it.
    static std::vector<uint32_t> StartPixels()
    {
        ZEB_Surface picture;
        EXPECT_EQ(picture.LoadJpeg("start.jpg"), 0);
        return std::vector<uint32_t>(picture.pixels, picture.pixels + picture.width * picture.height);
    }

    static uint64_t ChecksumOf(const std::vector<uint32_t>& pixels)
    {
        return FakeDisplayPlatform::Checksum(pixels.data(), pixels.size());
    }

    CurrentScratchFolder folder;
    ZEB_VirtualClock clock;
    FakeDisplayPlatform::Record record;
    FakeDisplayPlatform* platform = nullptr;
    int polls = 0;
    std::map<int, int32_t> ticksAtPoll;
    std::map<int, DisplayEvent> eventsAtPoll;
};

// The author mode's runs: no intro, a window.
class AuthorModeTest : public PlayerTest {
protected:
    static ZEB_PlayerOptions EditOptions()
    {
        ZEB_PlayerOptions options;
        options.edit = true;
        options.noIntro = true;
        options.window = true;
        return options;
    }
    static bool ShowsErrorInk()
    {
        for (int i = 0; i < 512 * 256; ++i)
            if (FramePicture.pixels[i] == OverlayErrorInk) return true;
        return false;
    }
    static bool ShowsOnlyTheScreen() { return FramePicture.pixels == ScreenSurface->pixels; }
    // At a frame: ends the run (the window's close button) once done or past the
    // deadline, else gives a reload's check, which runs in real time, a moment.
    void CloseWhen(bool done, std::chrono::steady_clock::time_point deadline)
    {
        if (done || std::chrono::steady_clock::now() > deadline)
            platform->events.push_back(OfKind(DisplayEventKind::CloseWindow));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};
