// The author mode's time control over the virtual clock: every key's move,
// pausing, the loop, the end of the demo, and the soundtrack and the beat clock
// following each move.
#include "player/ZEB_Transport.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_Services.h"
#include "base/ZEB_Soundtrack.h"
#include "engine/ZEB_DemoEngine.h"
#include "music/Mp3Fixture.h"
#include "startup/ZEB_Demo.h"
#include "support/RecordingSoundtrack.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <string>
#include <vector>

namespace {

// An engine without a script at demo tick 100, the clock at 5000, 120 beats a
// minute, a demo of 1000 ticks.
class TransportTest : public testing::Test {
protected:
    void SetUp() override
    {
        InstallServices({.clock = &clock});
        clock.Set(5000);
        MusicTempo = 120.0;
        MusicStartTick = 0;
        engine.SetTimeTicks(100);
        transport = new ZEB_Transport(&engine, &soundtrack, 1000);
    }
    void TearDown() override
    {
        delete transport;
        InstallServices({});
        ResetProgramState(false);
    }
    // Engine time, beat clock and the transport agree on demo tick ticks.
    void ExpectAt(int32_t ticks, const std::string& what)
    {
        EXPECT_EQ(transport->Now(), ticks) << what;
        EXPECT_EQ(engine.TimeTicks(), ticks) << what;
        EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(clock.Ticks()) - static_cast<uint32_t>(MusicStartTick)),
                  ticks)
            << what << ": the beat clock";
    }

    ZEB_VirtualClock clock;
    ZEB_DemoEngine engine;
    RecordingSoundtrack soundtrack;
    ZEB_Transport* transport = nullptr;
};

TEST_F(TransportTest, KeysMoveTimeBeatAndSoundTogether)
{
    struct Case {
        int32_t from;
        bool paused;
        DisplayKey key;
        int32_t to;
    };
    // Left and Right move 50 ticks. With patterns of 200 ticks, 250 lies in pattern 1, so PageDown
    // gives 400 and PageUp gives 0, the start of the pattern before and not of the current one.
    // Tick 100 is exactly row 32.
    const Case cases[] = {
        {100, false, DisplayKey::Right, 150},    {100, false, DisplayKey::Left, 50},
        {30, false, DisplayKey::Left, 0},        {980, false, DisplayKey::Right, 1000}, // clamped to the demo
        {650, false, DisplayKey::Home, 0},       {250, false, DisplayKey::PageDown, 400},
        {250, false, DisplayKey::PageUp, 0},     {450, false, DisplayKey::PageUp, 200},
        {100, true, DisplayKey::Down, 104},      {100, true, DisplayKey::Up, 97},  // rows 33 and 31
        {100, false, DisplayKey::Down, 100},     {100, false, DisplayKey::Up, 100}, // rows only while paused
        {100, true, DisplayKey::Right, 150},
    };
    for (const Case& c : cases) {
        const std::string what = "key " + std::to_string(static_cast<int>(c.key)) + " from " + std::to_string(c.from);
        // An earlier case may have left the transport paused. The calls are cleared only after the
        // seek and the pause, so that what remains is the key's own doing.
        transport->Resume();
        transport->Seek(c.from);
        if (c.paused) transport->Pause();
        soundtrack.calls.clear();
        const int32_t expected = c.to;
        // True means the key belongs to the transport, not that time moved: the row keys return it
        // while running too, though they change nothing.
        EXPECT_TRUE(transport->HandleKey(c.key)) << what;
        ExpectAt(expected, what);
        if (c.paused) {
            EXPECT_TRUE(soundtrack.calls.empty()) << what << ": paused, nothing is heard";
            // A paused transport normally asks for no frame; the move itself requests this one.
            EXPECT_TRUE(transport->BeforeFrame()) << what << ": the frame of the new time is drawn";
            ExpectAt(expected, what);
        } else if (c.to != c.from) {
            ASSERT_EQ(soundtrack.calls.size(), 1u) << what;
            EXPECT_EQ(soundtrack.calls[0], "PlayFrom " + std::to_string(c.to)) << what;
        }
    }
    EXPECT_FALSE(transport->HandleKey(DisplayKey::Other));
}

TEST_F(TransportTest, PauseHoldsTheFrameAndResumesWhereItStopped)
{
    clock.Advance(20);
    transport->HandleKey(DisplayKey::P);
    EXPECT_TRUE(transport->Paused());
    // The whole list is compared, so setting up the transport must not have touched the soundtrack
    // either.
    EXPECT_EQ(soundtrack.calls, std::vector<std::string>{"Pause"});
    clock.Advance(500);
    EXPECT_FALSE(transport->BeforeFrame()) << "paused: the last frame stays";
    EXPECT_EQ(transport->Now(), 120);
    transport->Redraw();
    EXPECT_TRUE(transport->BeforeFrame()) << "a reload draws one frame";
    // The clock is now at 5520, so MusicStartTick must be 5400: it was shifted by the 500 ticks
    // spent paused.
    ExpectAt(120, "redrawn while paused");
    // The request from Redraw is good for one frame and is used up.
    EXPECT_FALSE(transport->BeforeFrame());

    clock.Advance(33);
    transport->HandleKey(DisplayKey::P);
    EXPECT_FALSE(transport->Paused());
    EXPECT_EQ(soundtrack.calls.back(), "PlayFrom 120");
    ExpectAt(120, "resumed");
    clock.Advance(10);
    EXPECT_TRUE(transport->BeforeFrame());
    ExpectAt(130, "running again");
}

TEST_F(TransportTest, LoopWrapsPictureAndSoundAndNeedsInBeforeOut)
{
    transport->HandleKey(DisplayKey::O); // out at 100
    clock.Advance(50);
    transport->HandleKey(DisplayKey::I); // in at 150, after out
    transport->HandleKey(DisplayKey::L);
    // The refused L must leave nothing switched on, or the next L, pressed once the points are in
    // order, would turn the loop off.
    EXPECT_FALSE(transport->Looping()) << "in after out is no loop";

    transport->HandleKey(DisplayKey::Home);
    clock.Advance(40);
    transport->HandleKey(DisplayKey::I); // 40
    clock.Advance(60);
    transport->HandleKey(DisplayKey::O); // 100
    transport->HandleKey(DisplayKey::L);
    ASSERT_TRUE(transport->Looping());
    EXPECT_EQ(transport->LoopIn(), 40);
    EXPECT_EQ(transport->LoopOut(), 100);
    soundtrack.calls.clear();
    // The out point is not part of the loop: reaching tick 100 already goes back to 40, so the
    // loop plays ticks 40 to 99.
    EXPECT_TRUE(transport->BeforeFrame());
    ExpectAt(40, "wrapped at the out point");
    EXPECT_EQ(soundtrack.calls, std::vector<std::string>{"PlayFrom 40"});
    clock.Advance(59);
    transport->BeforeFrame();
    ExpectAt(99, "inside the loop");
    transport->HandleKey(DisplayKey::L);
    clock.Advance(5);
    transport->BeforeFrame();
    ExpectAt(104, "the loop is off");
}

TEST_F(TransportTest, BookmarksAreSetAndClearedAtTheRowAndJumpedTo)
{
    // 120 BPM: a row is 3.125 ticks, a pattern 200. Now at tick 100, row 32.
    transport->Pause();
    std::FILE* log = std::tmpfile();
    transport->SetLog(log);
    transport->HandleKey(DisplayKey::B);
    transport->Seek(301); // row 96
    transport->HandleKey(DisplayKey::B);
    transport->Seek(700); // row 224
    transport->HandleKey(DisplayKey::B);
    EXPECT_EQ(transport->Bookmarks(), (std::vector<int64_t>{32, 96, 224}));
    transport->Seek(302); // still row 96: cleared
    transport->HandleKey(DisplayKey::B);
    EXPECT_EQ(transport->Bookmarks(), (std::vector<int64_t>{32, 224}));
    std::fflush(log);
    std::rewind(log);
    char line[128];
    std::string logged;
    while (std::fgets(line, sizeof line, log) != nullptr) logged += line;
    std::fclose(log);
    transport->SetLog(nullptr);
    EXPECT_NE(logged.find("zebplayer: bookmark set at pattern 0 row 32\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find("zebplayer: bookmark cleared at pattern 1 row 32\n"), std::string::npos) << logged;
    // Comma and period: the one before and after, at the row's first tick.
    transport->HandleKey(DisplayKey::Period);
    ExpectAt(700, "on to 3:32");
    transport->HandleKey(DisplayKey::Period);
    ExpectAt(700, "none after the last");
    transport->HandleKey(DisplayKey::Comma);
    ExpectAt(100, "back to 0:32");
    transport->HandleKey(DisplayKey::Comma);
    ExpectAt(100, "none before the first");
    // As a state file gives them: in order, each once; the loop only with in before out.
    transport->SetBookmarks({300, 5, 300});
    EXPECT_EQ(transport->Bookmarks(), (std::vector<int64_t>{5, 300}));
    transport->SetLoop(400, 200, true);
    EXPECT_FALSE(transport->Looping());
    transport->SetLoop(200, 400, true);
    EXPECT_TRUE(transport->Looping());
    EXPECT_EQ(transport->LoopIn(), 200);
}

TEST_F(TransportTest, TheEndOfTheDemoPausesOnItsLastFrame)
{
    clock.Advance(900); // tick 1000: still the demo
    EXPECT_TRUE(transport->BeforeFrame());
    EXPECT_FALSE(transport->Paused());
    clock.Advance(1);
    EXPECT_TRUE(transport->BeforeFrame()) << "the last frame is drawn once more";
    EXPECT_TRUE(transport->Paused());
    ExpectAt(1000, "at the end");
    EXPECT_EQ(soundtrack.calls, std::vector<std::string>{"Pause"});
    EXPECT_TRUE(transport->AtEnd());
    clock.Advance(100);
    EXPECT_FALSE(transport->BeforeFrame());
    // A move before the end plays on, as before the end came.
    transport->HandleKey(DisplayKey::Home);
    EXPECT_FALSE(transport->Paused());
    EXPECT_FALSE(transport->AtEnd());
    ExpectAt(0, "played again from the start");
    EXPECT_EQ(soundtrack.calls.back(), "PlayFrom 0");
    // Paused by the author, a move stays paused.
    transport->HandleKey(DisplayKey::P);
    transport->HandleKey(DisplayKey::Right);
    EXPECT_TRUE(transport->Paused());
    ExpectAt(50, "a second on, paused");
}

// The MP3 soundtrack on a recording device: after every move the first frame the
// device is given is the one of the engine's time (882 frames a tick), and the beat
// clock reads that time too: picture and sound agree to the frame.
TEST(TransportSound, AfterEveryMoveTheSoundHeardIsThePicturesTime)
{
    ScratchFolder folder;
    const std::string tone = MakeToneMp3(folder / "tone", 44100, 2, 1.0, 330.0);
    const std::vector<int16_t> reference = DecodeWhole(tone);
    ZEB_SoundtrackChoice choice;
    choice.mp3 = true;
    choice.fileName = tone;
    choice.tempo = 120.0;
    ZEB_VirtualClock clock;
    clock.Set(3000);
    InstallServices({.clock = &clock, .soundtrack = Mp3Soundtrack(), .audio = MakeRecordingDevice});
    Mp3Soundtrack()->Choose(choice);
    RecordingLog = RecordingDeviceLog();
    {
        ZEB_DemoEngine engine;
        engine.StartSeekable(7);
        ZEB_Transport transport(&engine, Services().soundtrack, 40);
        auto heard = [] {
            std::lock_guard<std::mutex> lock(RecordingMutex);
            const size_t from = RecordingLog.drops.empty() ? 0 : RecordingLog.drops.back();
            return std::vector<int16_t>(RecordingLog.samples.begin() + static_cast<std::ptrdiff_t>(from),
                                        RecordingLog.samples.end());
        };
        auto expectInStep = [&](const std::string& what) {
            const int32_t ticks = engine.TimeTicks();
            EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(clock.Ticks()) - static_cast<uint32_t>(MusicStartTick)),
                      ticks)
                << what;
            const std::vector<int16_t> expected(reference.begin() + 2 * 882 * ticks, reference.end());
            // The device plays at once: wait for the rest of the stream to reach it.
            for (int i = 0; i < 500 && heard().size() < expected.size(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(heard(), expected) << what << " at tick " << ticks;
        };
        expectInStep("started at tick 7");
        transport.Seek(31);
        expectInStep("moved on to tick 31");
        transport.HandleKey(DisplayKey::P);
        clock.Advance(13);
        transport.HandleKey(DisplayKey::Left); // 31 - 50: the start
        EXPECT_TRUE(heard().empty()) << "paused: nothing more is heard";
        transport.HandleKey(DisplayKey::Down); // a row on: tick 4 at 120
        clock.Advance(9);
        transport.HandleKey(DisplayKey::P);
        expectInStep("resumed one row after the start");
        EXPECT_EQ(engine.TimeTicks(), 4);
    }
    InstallServices({});
    ResetProgramState(false);
}

} // namespace
