// The author mode's timeline over the virtual clock: where a click and a drag take
// the picture and the sound, the log line of each move, selecting, muting and
// soloing lines across a reload, where the lanes are drawn, and scrolling many.
#include "player/ZEB_TimelineView.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_Services.h"
#include "engine/ZEB_DemoEngine.h"
#include "player/ZEB_Transport.h"
#include "startup/ZEB_Demo.h"
#include "support/RecordingSoundtrack.h"
#include "surface/ZEB_SmallFont.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Three lines at 120 BPM (a pattern is 4 s): always, in patterns 1 to 2, in
// patterns 4 to 5; script lines 14 to 16.
const char* const ThreeLines = "[ZEB_FX_Generator]\nZEB_BoxClearSurface Clear\nZEB_BoxCopier Copy\n"
                               "ZEB_BoxFader Dim mul\n[/ZEB_FX_Generator]\n[ZEB_Fonction]\n"
                               "ZEB_FnctSin One 0 0 0 1\nZEB_FnctIntervale Early 1 2\n"
                               "ZEB_FnctIntervale Late 4 5\n[/ZEB_Fonction]\n[ZEB_Surface]\n"
                               "[/ZEB_Surface]\n[CABLAGE]\nClear OUT One One\nCopy OUT OUT One Early\n"
                               "Dim OUT One Late One\n[/CABLAGE]\n";

constexpr int Width = 512, Height = 256;
constexpr int32_t LastTick = 1500; // a 30-second demo

class TimelineView : public testing::Test {
protected:
    void SetUp() override
    {
        InstallServices({.clock = &clock});
        clock.Set(7000);
        MusicTempo = 120.0;
        MusicStartTick = 0;
        script = testing::TempDir() + "zeb-timeline-view-" + std::to_string(getpid()) + ".txt";
        std::ofstream(script) << ThreeLines;
        engine = Load();
        engine->SetTimeTicks(100);
        transport = std::make_unique<ZEB_Transport>(engine.get(), &sound, LastTick);
        log = std::tmpfile();
        transport->SetLog(log);
        view.Rebuild(*engine, LastTick, transport->Now());
        view.HandleKey(DisplayKey::T, *engine, *transport);
    }
    void TearDown() override
    {
        transport.reset();
        engine.reset();
        std::fclose(log);
        std::remove(script.c_str());
        InstallServices({});
        ResetProgramState(false);
    }

    std::unique_ptr<ZEB_DemoEngine> Load()
    {
        auto loaded = std::make_unique<ZEB_DemoEngine>();
        EXPECT_EQ(loaded->LoadScript(script.c_str()), 0);
        return loaded;
    }

    bool Pointer(DisplayPointer::Kind kind, int x, int y)
    {
        DisplayPointer pointer;
        pointer.kind = kind;
        pointer.x = x;
        pointer.y = y;
        return view.HandlePointer(pointer, Width, Height, *transport);
    }

    // The log lines written since the last call.
    std::vector<std::string> Logged()
    {
        std::vector<std::string> lines;
        std::fflush(log);
        std::fseek(log, logRead, SEEK_SET);
        char line[256];
        while (std::fgets(line, sizeof line, log) != nullptr) lines.emplace_back(line);
        logRead = std::ftell(log);
        return lines;
    }

    ZEB_VirtualClock clock;
    RecordingSoundtrack sound;
    std::string script;
    std::unique_ptr<ZEB_DemoEngine> engine;
    std::unique_ptr<ZEB_Transport> transport;
    ZEB_TimelineView view;
    std::FILE* log = nullptr;
    long logRead = 0;
};

} // namespace

TEST_F(TimelineView, AClickSeeksToTheTimeUnderItAndLogsTheMove)
{
    // 512 columns for 30 s: column x begins at x x 30 / 512 seconds.
    struct Case {
        int x;
        int32_t tick;
        const char* line;
    } cases[] = {
        {256, 750, "zebplayer: at 15.00 s, pattern 3 row 48\n"},
        {0, 0, "zebplayer: at 0.00 s, pattern 0 row 0\n"},
        {128, 375, "zebplayer: at 7.50 s, pattern 1 row 56\n"},
        {511, 1497, "zebplayer: at 29.94 s, pattern 7 row 31\n"},
        {-20, 0, "zebplayer: at 0.00 s, pattern 0 row 0\n"},
        {900, 1500, "zebplayer: at 30.00 s, pattern 7 row 32\n"},
    };
    for (const Case& c : cases) {
        sound.calls.clear();
        EXPECT_TRUE(Pointer(DisplayPointer::Press, c.x, 250)) << c.x;
        EXPECT_EQ(transport->Now(), c.tick) << c.x;
        EXPECT_EQ(engine->TimeTicks(), c.tick) << c.x;
        EXPECT_EQ(sound.calls, std::vector<std::string>{"PlayFrom " + std::to_string(c.tick)}) << c.x;
        EXPECT_TRUE(Pointer(DisplayPointer::Release, c.x, 250));
        EXPECT_EQ(Logged(), std::vector<std::string>{c.line}) << c.x;
    }
    // Above the bottom quarter the pointer is not the timeline's, nor when it is hidden.
    EXPECT_FALSE(Pointer(DisplayPointer::Press, 256, 191));
    view.HandleKey(DisplayKey::T, *engine, *transport);
    EXPECT_FALSE(Pointer(DisplayPointer::Press, 256, 250));
    EXPECT_EQ(transport->Now(), 1500);
    EXPECT_TRUE(Logged().empty());
}

TEST_F(TimelineView, ADragMovesThePictureAndTheSoundFollowsOnRelease)
{
    ASSERT_TRUE(Pointer(DisplayPointer::Press, 0, 240));
    EXPECT_EQ(Logged().size(), 1u);
    sound.calls.clear();
    for (const auto& [x, tick] : {std::pair{256, 750}, std::pair{384, 1125}}) {
        EXPECT_TRUE(Pointer(DisplayPointer::Move, x, 100)); // a drag may leave the lanes
        EXPECT_EQ(engine->TimeTicks(), tick);
        EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(clock.Ticks()) - static_cast<uint32_t>(MusicStartTick)),
                  tick)
            << "the beat clock follows the picture";
    }
    EXPECT_EQ(sound.calls, std::vector<std::string>{"Pause"}) << "the sound holds still while dragging";
    EXPECT_TRUE(Logged().empty());
    clock.Advance(10); // the picture plays on from where the drag is
    EXPECT_EQ(engine->TimeTicks(), 1135);
    EXPECT_TRUE(Pointer(DisplayPointer::Release, 384, 100));
    EXPECT_EQ(sound.calls.back(), "PlayFrom 1135");
    EXPECT_EQ(Logged(), std::vector<std::string>{"zebplayer: at 22.70 s, pattern 5 row 43\n"});
    EXPECT_FALSE(Pointer(DisplayPointer::Move, 10, 240)) << "no drag without a press";

    // Paused, a drag shows the frame of each place and the sound stays off.
    transport->HandleKey(DisplayKey::P);
    EXPECT_EQ(Logged().size(), 1u) << "a pause is logged";
    sound.calls.clear();
    Pointer(DisplayPointer::Press, 100, 240);
    Pointer(DisplayPointer::Move, 200, 240);
    EXPECT_TRUE(transport->BeforeFrame());
    EXPECT_EQ(transport->Now(), 585);
    Pointer(DisplayPointer::Release, 200, 240);
    EXPECT_TRUE(transport->Paused());
    EXPECT_TRUE(sound.calls.empty());
    EXPECT_EQ(Logged().size(), 2u);
}

TEST_F(TimelineView, LanesSelectMuteAndSoloLinesThatSurviveAReload)
{
    // Three lanes share rows 192 to 255: 21 or 22 rows each.
    Pointer(DisplayPointer::Press, 10, 192 + 30);
    EXPECT_EQ(view.Selected(), 1);
    view.HandleKey(DisplayKey::RightBracket, *engine, *transport);
    EXPECT_EQ(view.Selected(), 2);
    view.HandleKey(DisplayKey::RightBracket, *engine, *transport);
    EXPECT_EQ(view.Selected(), 2) << "the last line stays";
    view.HandleKey(DisplayKey::LeftBracket, *engine, *transport);
    view.HandleKey(DisplayKey::LeftBracket, *engine, *transport);
    EXPECT_EQ(view.Selected(), 0);

    const auto runs = [](const ZEB_DemoEngine& e) {
        std::vector<bool> lines;
        for (int i = 0; i < e.WiringLineCount(); ++i) lines.push_back(e.WiringLine(i).runs);
        return lines;
    };
    view.HandleKey(DisplayKey::M, *engine, *transport);
    EXPECT_EQ(runs(*engine), (std::vector<bool>{false, true, true}));
    view.HandleKey(DisplayKey::RightBracket, *engine, *transport);
    view.HandleKey(DisplayKey::S, *engine, *transport);
    EXPECT_EQ(runs(*engine), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(view.Switches().muted, std::vector<int>{14});
    EXPECT_EQ(view.Switches().soloed, std::vector<int>{15});

    // A reload's engine gets them at once, also with the timeline hidden, and the
    // same line stays selected once the lanes are shown again.
    view.HandleKey(DisplayKey::T, *engine, *transport);
    std::unique_ptr<ZEB_DemoEngine> reloaded = Load();
    reloaded->TakeOverSoundtrack(*engine);
    view.Rebuild(*reloaded, LastTick, transport->Now());
    EXPECT_EQ(runs(*reloaded), (std::vector<bool>{false, true, false}));
    view.HandleKey(DisplayKey::T, *reloaded, *transport);
    EXPECT_EQ(view.Selected(), 1);
    std::ifstream in(script);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), ThreeLines) << "the script is never written";
    view.HandleKey(DisplayKey::S, *reloaded, *transport);
    view.HandleKey(DisplayKey::LeftBracket, *reloaded, *transport);
    view.HandleKey(DisplayKey::M, *reloaded, *transport);
    EXPECT_EQ(runs(*reloaded), (std::vector<bool>{true, true, true}));
    engine = std::move(reloaded);
}

TEST_F(TimelineView, DrawsInTheBottomQuarterWithTheSelectedLinesValuesAbove)
{
    std::vector<uint32_t> pixels(Width * Height, 0x123456);
    view.Draw(pixels.data(), Width, Height, *transport, *engine);
    for (int y = 0; y < Height; ++y) {
        bool changed = false;
        for (int x = 0; x < Width; ++x) changed = changed || pixels[static_cast<size_t>(y) * Width + x] != 0x123456;
        EXPECT_EQ(changed, y >= 192) << "row " << y;
    }
    // The playhead at 2 s (tick 100) is white across the lanes.
    const int playhead = static_cast<int>(100 * 512 / 1500.0);
    EXPECT_EQ(pixels[static_cast<size_t>(250) * Width + playhead], 0xFFFFFFu);

    // With a line selected, its box and its two parameters stand in the three rows
    // of text above the lanes; the functions keep the values of the frame.
    view.HandleKey(DisplayKey::RightBracket, *engine, *transport);
    view.HandleKey(DisplayKey::RightBracket, *engine, *transport);
    engine->UpdateFunctionsAt(100);
    const float early = engine->Function(1)->GetValue();
    std::fill(pixels.begin(), pixels.end(), 0x123456);
    view.Draw(pixels.data(), Width, Height, *transport, *engine);
    for (int y = 0; y < 192; ++y) {
        bool changed = false;
        for (int x = 0; x < Width; ++x) changed = changed || pixels[static_cast<size_t>(y) * Width + x] != 0x123456;
        EXPECT_EQ(changed, y >= 192 - 3 * 9) << "row " << y;
    }
    EXPECT_EQ(engine->Function(1)->GetValue(), early);
    view.HandleKey(DisplayKey::T, *engine, *transport);
    std::fill(pixels.begin(), pixels.end(), 0x123456);
    view.Draw(pixels.data(), Width, Height, *transport, *engine);
    EXPECT_EQ(pixels, std::vector<uint32_t>(Width * Height, 0x123456)) << "hidden";
}

// Forty lines in a 512 x 256 picture: the wheel over the lanes and Control with Up
// or Down scroll them, within the lines there are, the marks say how many lie above
// and below, and [ or ] bring the selected line back into view.
TEST_F(TimelineView, TheWheelAndControlScrollManyLanesWithMarksOfTheRest)
{
    std::string many = "[ZEB_FX_Generator]\nZEB_BoxClearSurface Clear\n[/ZEB_FX_Generator]\n[ZEB_Fonction]\n"
                       "ZEB_FnctSin One 0 0 0 1\n[/ZEB_Fonction]\n[ZEB_Surface]\n[/ZEB_Surface]\n[CABLAGE]\n";
    for (int i = 0; i < 40; ++i) many += "Clear OUT One One\n";
    std::ofstream(script) << many << "[/CABLAGE]\n";
    std::unique_ptr<ZEB_DemoEngine> loaded = Load();
    loaded->TakeOverSoundtrack(*engine);
    engine = std::move(loaded);
    transport->SetEngine(engine.get());
    view.Rebuild(*engine, LastTick, transport->Now());
    const auto shown = [&] { return view.ShownLanes(Width, Height, transport->Now()); };
    const int fit = 64 / ZEB_TimelineView::MinLaneRows;
    ASSERT_EQ(shown(), std::make_pair(0, fit)) << "all lines draw now: from the first";

    const auto wheel = [&](int y, int steps) {
        DisplayPointer pointer;
        pointer.kind = DisplayPointer::Wheel;
        pointer.x = 100;
        pointer.y = y;
        pointer.steps = steps;
        return view.HandlePointer(pointer, Width, Height, *transport);
    };
    struct Case {
        const char* what;
        std::function<bool()> act;
        bool taken;
        int first;
    };
    const Case cases[] = {
        {"towards the user: down the lines", [&] { return wheel(200, -3); }, true, 3},
        {"above the lanes: not the view's", [&] { return wheel(100, -3); }, false, 3},
        {"Control Down", [&] { return view.HandleKey(DisplayKey::Down, *engine, *transport, true); }, true, 4},
        {"Control Up", [&] { return view.HandleKey(DisplayKey::Up, *engine, *transport, true); }, true, 3},
        {"Up alone is the transport's", [&] { return view.HandleKey(DisplayKey::Up, *engine, *transport); }, false, 3},
        {"past the last lines", [&] { return wheel(250, -100); }, true, 40 - fit},
        {"back past the first", [&] { return wheel(250, 100); }, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.act(), c.taken) << c.what;
        EXPECT_EQ(shown().first, c.first) << c.what;
    }

    // The marks, in the lanes' top and bottom rows at the right: "3 more above"
    // and "21 more below", in white on black.
    wheel(250, -3);
    std::vector<uint32_t> pixels(Width * Height, 0x123456);
    view.Draw(pixels.data(), Width, Height, *transport, *engine);
    const auto whiteIn = [&](int top, int bottom, int left) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < Width; ++x) count += pixels[static_cast<size_t>(y) * Width + x] == 0xFFFFFF;
        return count;
    };
    EXPECT_GT(whiteIn(192, 201, Width - 13 * SmallAdvance), 20) << "the mark above";
    EXPECT_GT(whiteIn(247, 256, Width - 13 * SmallAdvance), 20) << "the mark below";

    // ] selects the first line and brings it into view again.
    view.HandleKey(DisplayKey::RightBracket, *engine, *transport);
    EXPECT_EQ(shown().first, 0);
}

TEST_F(TimelineView, TheSoundLaneTopsTheLanesAndAClickThereOnlySeeks)
{
    // Loud from 14 s to 16 s, silent elsewhere.
    std::vector<float> peaks(LastTick + 1, 0.0f);
    for (int tick = 700; tick < 800; ++tick) peaks[tick] = 1.0f;
    view.SetSoundPeaks(&peaks);
    std::vector<uint32_t> pixels(Width * Height, 0);
    view.Draw(pixels.data(), Width, Height, *transport, *engine);
    const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * Width + x]; };
    // The bottom quarter's first 64 / 6 rows: the loud columns are inked top to
    // bottom, the silent ones only on the middle row.
    const int top = Height - Height / 4, rows = Height / 4 / 6, loud = 15 * 512 / 30, quiet = 5 * 512 / 30;
    EXPECT_EQ(at(loud, top), at(quiet, top + rows / 2));
    EXPECT_NE(at(quiet, top), at(quiet, top + rows / 2));
    // A click in it moves the time and selects no line.
    sound.calls.clear();
    EXPECT_TRUE(Pointer(DisplayPointer::Press, 256, top + 2));
    EXPECT_TRUE(Pointer(DisplayPointer::Release, 256, top + 2));
    EXPECT_EQ(transport->Now(), 750);
    EXPECT_EQ(view.Selected(), -1);
    // The lanes moved below it.
    EXPECT_TRUE(Pointer(DisplayPointer::Press, 256, top + rows + 2));
    EXPECT_EQ(view.Selected(), 0);
}
