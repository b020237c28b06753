// Every part that names a pattern's first tick names the same one: the timeline's
// pattern marks, where Page Up and Page Down land, the key editor's rows and its
// Page Down, the row a keys function reads and the row ZEB_FnctTracker plays, at
// every tempo from 60 to 200 beats a minute in steps of 0.5, for patterns 1 to 300.
#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_Services.h"
#include "engine/ZEB_DemoEngine.h"
#include "music/Mp3Fixture.h"
#include "player/ZEB_KeyEditor.h"
#include "player/ZEB_Transport.h"
#include "startup/ZEB_Demo.h"
#include "surface/ZEB_Surface.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int LastPattern = 300;

// A keys function that steps to p at the start of each pattern p, and a tracker
// function that plays 15 in row 0 of every pattern and 0 in the others.
constexpr const char* GridScript = "[ZEB_FX_Generator]\nZEB_BoxClearSurface clear\n[/ZEB_FX_Generator]\n"
                                   "[ZEB_Fonction]\n"
                                   "ZEB_FnctKeys patterns \"patterns.keys\"\n"
                                   "ZEB_FnctTracker rowZero 0 15 0 "
                                   "F000000000000000000000000000000000000000000000000000000000000000\n"
                                   "[/ZEB_Fonction]\n"
                                   "[ZEB_Surface]\n[/ZEB_Surface]\n"
                                   "[CABLAGE]\nclear OUT on on patterns rowZero\n[/CABLAGE]\n";

class BeatGridAgreement : public testing::Test {
protected:
    void SetUp() override
    {
        InstallServices({.clock = &clock});
        clock.Set(5000);
        std::ofstream keys("patterns.keys");
        for (int p = 0; p <= LastPattern + 2; ++p) keys << p << ":0 " << p << "\n";
        keys.close();
        std::ofstream("script.txt") << GridScript;
        ASSERT_EQ(engine.LoadScript("script.txt"), 0);
        engine.SetTimeTicks(0);
        transport = new ZEB_Transport(&engine, nullptr, LastTickWithin(LongestDemoSeconds));
        transport->Pause();
        editor = new ZEB_KeyEditor(&engine);
        editor->HandleKey(DisplayKey::K, false, *transport);
    }
    void TearDown() override
    {
        delete editor;
        delete transport;
        InstallServices({});
        ResetProgramState(false);
    }

    // The frame of the paused transport's time: the keys function's and the
    // tracker's values there.
    std::pair<float, float> ValuesAt(int32_t tick)
    {
        transport->Seek(tick);
        transport->BeforeFrame();
        engine.RenderFrame(&screen);
        return {engine.Function(keysFunction)->GetValue(), engine.Function(trackerFunction)->GetValue()};
    }
    int32_t AfterKey(int32_t from, DisplayKey key, bool inEditor)
    {
        transport->Seek(from);
        if (inEditor)
            editor->HandleKey(key, false, *transport);
        else
            transport->HandleKey(key);
        return transport->Now();
    }

    CurrentScratchFolder folder;
    ZEB_VirtualClock clock;
    ZEB_DemoEngine engine;
    ZEB_Surface screen{8, 8};
    ZEB_Transport* transport = nullptr;
    ZEB_KeyEditor* editor = nullptr;
    int keysFunction = 0;
    int trackerFunction = 1;
};

TEST_F(BeatGridAgreement, EveryPartNamesTheSameFirstTickOfEachPattern)
{
    std::vector<std::string> disagreements;
    int cases = 0;
    for (int step = 0; step <= 280; ++step) {
        const double tempo = 60.0 + 0.5 * step;
        MusicTempo = tempo;
        for (int p = 1; p <= LastPattern; ++p) {
            ++cases;
            // The timeline ruler's mark of pattern p, and of its neighbours.
            const int32_t first = PatternStartTick(p, tempo);
            const int32_t before = PatternStartTick(p - 1, tempo);
            const int32_t after = PatternStartTick(p + 1, tempo);
            const int32_t afterNext = PatternStartTick(p + 2, tempo);
            std::string wrong;
            const auto expect = [&](bool agrees, const char* what) {
                if (!agrees) wrong += std::string(wrong.empty() ? "" : ", ") + what;
            };
            expect(AfterKey((before + first) / 2, DisplayKey::PageDown, false) == first, "Page Down");
            expect(AfterKey((after + afterNext) / 2, DisplayKey::PageUp, false) == first, "Page Up");
            expect(ZEB_KeyEditor::CursorRowAt(first) == PatternStartRow(p) &&
                       ZEB_KeyEditor::CursorRowAt(first - 1) == PatternStartRow(p) - 1,
                   "the key editor's rows");
            expect(AfterKey(before, DisplayKey::PageDown, true) == first, "the key editor's Page Down");
            const auto [keysThere, trackerThere] = ValuesAt(first);
            const auto [keysBefore, trackerBefore] = ValuesAt(first - 1);
            expect(keysThere == static_cast<float>(p) && keysBefore == static_cast<float>(p - 1), "the keys");
            expect(trackerThere == 15.0f && trackerBefore == 0.0f, "ZEB_FnctTracker");
            if (!wrong.empty())
                disagreements.push_back(std::to_string(tempo) + " BPM, pattern " + std::to_string(p) + " at tick " +
                                        std::to_string(first) + ": " + wrong);
        }
    }
    EXPECT_EQ(cases, 84300);
    EXPECT_TRUE(disagreements.empty()) << disagreements.size() << " of " << cases
                                       << " disagree, the first: " << disagreements.front();
}

} // namespace
