// zebplayer --sync against the fake editor, over the virtual clock: the tracks
// asked for in declaration order, the editor's keys on the next frame (the frame
// zebrender draws from the saved file), DELETE_KEY, SET_ROW and PAUSE, the save,
// a row past the demo dropping the link, and the connection made again.
#include "player/ZEB_SyncSession.h"

#include "engine/ZEB_DemoEngine.h"
#include "player/FakeSyncEditor.h"
#include "player/PlayerFixture.h"
#include "player/ZEB_KeyEditor.h"
#include "player/ZEB_Transport.h"
#include "support/TestFiles.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Bytes = std::vector<uint8_t>;

// Declaration order matters here: level becomes the editor's track 0 and other its track 1. The
// fader subtracts by level, so level 0 leaves the copied picture as it is and a higher level
// changes it.
constexpr const char* FaderScript = "[ZEB_FX_Generator]\nZEB_BoxCopier copy\nZEB_BoxFader dim sub\n"
                                    "[/ZEB_FX_Generator]\n"
                                    "[ZEB_Fonction]\nZEB_FnctSin on 0 0 0 1\n"
                                    "ZEB_FnctKeys level \"level.keys\"\nZEB_FnctKeys other \"other.keys\"\n"
                                    "[/ZEB_Fonction]\n"
                                    "[ZEB_Surface]\nZEB_Picture pic \"start.jpg\"\n[/ZEB_Surface]\n"
                                    "[CABLAGE]\ncopy OUT pic on on\ndim OUT level level level\n[/CABLAGE]\n";

TEST_F(PlayerTest, TheSyncEditorsKeysRowsPausesAndSaveDriveTheAuthorMode)
{
    std::ofstream("script.txt") << FaderScript;
    // The comment line is there to be found again after the save. other.keys gets a key too, while
    // the editor never sends one for that track, so the save has a file to keep.
    std::ofstream("level.keys") << "# how dark\n0:0 0\n";
    std::ofstream("other.keys") << "0:0 5\n";
    const std::vector<uint32_t> picture = StartPixels();
    FakeSyncEditor editor;
    ASSERT_TRUE(editor.Listening());

    // The steps advance in two hooks. onPoll handles those that wait for the connection or for
    // rows, and onShow those that wait for a drawn frame: Keyed to Deleted and Deleted to Dropped.
    enum class Step { Greet, Tracks, Keyed, Deleted, Dropped, Playing, Done };
    Step step = Step::Greet;
    std::vector<std::string> firstTracks;
    std::vector<uint32_t> keyedPixels;
    int32_t keyedTicks = -1;
    bool sawDeleted = false;
    // This is real time, unlike the player's virtual clock, so a step that never comes still ends
    // the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Commands appended in one call go out in one buffer, in the order they were appended.
    const auto send = [&](const std::function<void(Bytes*)>& make) {
        Bytes bytes;
        make(&bytes);
        editor.Send(bytes);
    };
    const auto isPicture = [&] { return std::equal(picture.begin(), picture.end(), ScreenSurface->pixels); };
    // The fixture's hook is kept and called first, since the assignment below replaces it.
    const auto editorPoll = platform->onPoll;
    platform->onPoll = [&] {
        editorPoll();
        editor.Accept();
        editor.Step();
        if (step == Step::Greet && editor.greeted) {
            // Paused at row 0 the player stands still, so the frames drawn in the next steps
            // change through the editor's commands and not through passing time.
            send([](Bytes* b) {
                ZEB_Sync::AppendPause(true, b);
                ZEB_Sync::AppendSetRow(0, b);
            });
            step = Step::Tracks;
        } else if (step == Step::Tracks && editor.tracks.size() == 2) {
            firstTracks = editor.tracks;
            send([](Bytes* b) {
                // The fourth argument is the interpolation: 1 is logged as linear, 0 as step. From
                // 0 at row 0 to 0.75 at row 128, row 64 lies halfway, at 0.375, so the frame must
                // differ from the plain picture.
                ZEB_Sync::AppendSetKey(0, 0, 0.0f, 1, b);
                ZEB_Sync::AppendSetKey(0, 128, 0.75f, 0, b);
                ZEB_Sync::AppendSetRow(64, b);
            });
            step = Step::Keyed;
        } else if (step == Step::Dropped && editor.connections == 2 && editor.tracks.size() == 2) {
            send([](Bytes* b) { ZEB_Sync::AppendPause(false, b); });
            step = Step::Playing;
        } else if (step == Step::Playing && editor.rows.size() >= 3) {
            platform->events.push_back(KeyPress(DisplayKey::Escape));
            step = Step::Done;
        }
        // Past the deadline Escape makes PlayerMain return, and the check of the step then fails
        // with the log instead of the test hanging.
        if (std::chrono::steady_clock::now() > deadline) platform->events.push_back(KeyPress(DisplayKey::Escape));
    };
    platform->onShow = [&] {
        // Frames that still show the plain picture are passed over until the keys take effect.
        if (step == Step::Keyed && !isPicture()) {
            keyedPixels.assign(ScreenSurface->pixels, ScreenSurface->pixels + 512 * 256);
            // Pixels and tick are taken from the same frame, because the comparison at the end
            // draws the saved file at exactly this tick.
            keyedTicks = DemoEngine->TimeTicks();
            // Without the key at row 128 the track holds just the 0 at row 0, so the level at row
            // 64 falls back to 0 and the plain picture returns.
            send([](Bytes* b) { ZEB_Sync::AppendDeleteKey(0, 128, b); });
            step = Step::Deleted;
        } else if (step == Step::Deleted && isPicture()) {
            sawDeleted = true;
            send([](Bytes* b) {
                // The deleted key is set again so that the saved file holds both keys. The row
                // past the end goes last, because it costs the connection and the save has to be
                // carried out before that.
                ZEB_Sync::AppendSetKey(0, 128, 0.75f, 0, b);
                ZEB_Sync::AppendSaveTracks(b);
                ZEB_Sync::AppendSetRow(100000, b); // past the demo's end
            });
            step = Step::Dropped;
        }
    };
    ZEB_PlayerOptions options;
    options.noIntro = true;
    options.window = true;
    const std::string port = "127.0.0.1:" + std::to_string(editor.Port());
    const char* argv[] = {"zebplayer", "--sync", port.c_str()};
    ASSERT_EQ(ParsePlayerArguments(3, argv, &options), 0);
    // The test does not set edit itself: --sync is expected to turn it on.
    EXPECT_TRUE(options.edit);
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlayerMain(options), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    // The captured text is fetched before this assertion, so a run that got stuck shows how far it
    // came.
    ASSERT_EQ(step, Step::Done) << errors;
    EXPECT_EQ(firstTracks, (std::vector<std::string>{"level", "other"}));
    EXPECT_EQ(editor.tracks, firstTracks) << "a new connection asks for every track again";
    EXPECT_TRUE(sawDeleted);
    // Playing, the player's rows follow one another to the editor.
    for (size_t i = 1; i < editor.rows.size(); ++i) EXPECT_EQ(editor.rows[i], editor.rows[i - 1] + 1);

    // The save: the changed file with its comment, the file the editor left empty kept.
    EXPECT_EQ(ReadText("level.keys"), "# how dark\n0:0 0 linear\n2:0 0.75\n");
    EXPECT_EQ(ReadText("other.keys"), "0:0 5\n");
    // Each line is searched for on its own; their order in the log is not checked.
    for (const std::string& line : std::vector<std::string>{
             "zebplayer: sync: connected to the editor at " + port + "\n",
             "zebplayer: sync: level.keys: 0:0 0 linear\n",
             "zebplayer: sync: level.keys: 2:0 0.75 step\n",
             "zebplayer: sync: level.keys: 2:0 removed\n",
             "zebplayer: at 0.00 s, pattern 0 row 0\n",
             "zebplayer: sync: saved level.keys (2 keys)\n",
             "zebplayer: sync: other.keys kept: the editor's track is empty\n",
             "zebplayer: sync: dropped the editor at " + port + ": row 100000 is past the demo's end\n",
         })
        EXPECT_NE(errors.find(line), std::string::npos) << line << " not in:\n" << errors;
    // Row 64 is row 0 of pattern 1. The time in front of it is left out of the match.
    EXPECT_NE(errors.find("s, pattern 1 row 0"), std::string::npos) << errors;

    // The keyed frame is the one drawn from the saved file at its time.
    ASSERT_GE(keyedTicks, 0);
    EXPECT_EQ(ZEB_KeyEditor::CursorRowAt(keyedTicks), 64);
    // A fresh engine knows just the files, so equal pixels show that the save kept the value and
    // the linear interpolation that the live frame was drawn with.
    ZEB_DemoEngine fromFile;
    ASSERT_EQ(fromFile.LoadScript("script.txt"), 0);
    fromFile.SetTimeTicks(keyedTicks);
    ZEB_Surface screen(512, 256);
    fromFile.RenderFrame(&screen);
    EXPECT_TRUE(std::equal(keyedPixels.begin(), keyedPixels.end(), screen.pixels))
        << "the editor's keys draw another frame than the saved file's";
}

} // namespace

namespace {

// A session over an engine of its own, paused at tick 0, and the fake editor.
class SyncSessionTest : public testing::Test {
protected:
    // The order counts: the clock is installed before ticks are read, the files exist before the
    // script loads, and the session has its engine before it is stepped.
    void SetUp() override
    {
        InstallServices({.clock = &clock});
        clock.Set(5000);
        MusicTempo = 120.0;
        MusicStartTick = 0;
        std::ofstream("script.txt") << Script("");
        std::ofstream("level.keys") << "# how dark\n0:0 0\n";
        std::ofstream("other.keys") << "";
        ASSERT_EQ(engine.LoadScript("script.txt"), 0);
        engine.SetTimeTicks(0);
        transport = std::make_unique<ZEB_Transport>(&engine, nullptr, 10000);
        // StepUntil advances the clock, so without the pause the demo time would move away from
        // tick 0 while a test waits.
        transport->Pause();
        session = std::make_unique<ZEB_SyncSession>("127.0.0.1", editor.Port(), log);
        ASSERT_EQ(session->Resolve(), "");
        session->SetEngine(&engine);
        // Tests may address tracks 0 and 1 from their first line, since both have been asked for
        // by now.
        ASSERT_TRUE(StepUntil([&] { return editor.tracks.size() == 2; }));
    }
    void TearDown() override
    {
        // The session writes to the log, so it goes before the log is closed. The services let go
        // of the clock while that member still exists.
        session.reset();
        transport.reset();
        std::fclose(log);
        CloseDemo();
        InstallServices({});
        ResetProgramState(false);
    }
    static std::string Script(const std::string& more)
    {
        // The extra functions come after level and other, so these two keep tracks 0 and 1 and the
        // first added key track becomes track 2.
        return "[ZEB_FX_Generator]\nZEB_BoxClearSurface clear\n[/ZEB_FX_Generator]\n[ZEB_Fonction]\n"
               "ZEB_FnctSin on 0 0 0 1\nZEB_FnctKeys level \"level.keys\"\nZEB_FnctKeys other \"other.keys\"\n" +
               more + "[/ZEB_Fonction]\n[ZEB_Surface]\n[/ZEB_Surface]\n[CABLAGE]\nclear OUT on on level\n[/CABLAGE]\n";
    }
    // Each round moves the virtual clock one tick, steps the session and then the editor, and asks
    // done last, so it sees what that round brought. The limit is in real time, as the connection
    // does not run on the virtual clock.
    bool StepUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            clock.Advance(1);
            session->Step(TickCount(), *transport);
            editor.Accept();
            editor.Step();
            if (done()) return true;
        }
        return false;
    }
    // The awaited text should be one that is logged once the last command has taken effect; files
    // and values can then be checked right after the call.
    void Send(const std::function<void(Bytes*)>& make, const std::string& until)
    {
        Bytes bytes;
        make(&bytes);
        editor.Send(bytes);
        EXPECT_TRUE(StepUntil([&] { return WrittenTo(log).find(until) != std::string::npos; })) << until << " not in:\n"
                                                                                                << WrittenTo(log);
    }
    // The frame is rendered first so that the function holds its value for the engine's current
    // time. The parameter hides the member engine, which lets a test ask a reloaded one.
    static float ValueOf(ZEB_DemoEngine& engine, const char* name)
    {
        ZEB_Surface screen(512, 256);
        engine.RenderFrame(&screen);
        return engine.Function(engine.FindFunction(name))->GetValue();
    }

    // Declared first, the folder is destroyed last, after the members that work with its files.
    CurrentScratchFolder folder;
    ZEB_VirtualClock clock;
    ZEB_DemoEngine engine;
    FakeSyncEditor editor;
    std::FILE* log = std::tmpfile();
    std::unique_ptr<ZEB_Transport> transport;
    std::unique_ptr<ZEB_SyncSession> session;
};

TEST_F(SyncSessionTest, ASaveNeverWritesOverAFileChangedOnDisk)
{
    // Row 64 is logged as 1:0. Waiting for the second key's line means that both keys are in
    // before the file is changed.
    Send(
        [](Bytes* b) {
            ZEB_Sync::AppendSetKey(0, 0, 0.0f, 0, b);
            ZEB_Sync::AppendSetKey(0, 64, 0.5f, 0, b);
        },
        "level.keys: 1:0 0.5 step");
    // This stands for an edit made outside the player between the editor's keys and its save.
    std::ofstream("level.keys") << "# changed\n0:0 1\n1:0 2\n";
    Send([](Bytes* b) { ZEB_Sync::AppendSaveTracks(b); }, "level.keys not saved: it changed on disk");
    EXPECT_EQ(ReadText("level.keys"), "# changed\n0:0 1\n1:0 2\n");
    // Read again: the next save writes the editor's keys over the new lines.
    Send([](Bytes* b) { ZEB_Sync::AppendSaveTracks(b); }, "saved level.keys (2 keys)");
    // The comment is the one from the changed file, while the values 0 and 0.5 are the editor's.
    EXPECT_EQ(ReadText("level.keys"), "# changed\n0:0 0\n1:0 0.5\n");
}

TEST_F(SyncSessionTest, AReloadKeepsTheEditorsKeysAndAsksForItsNewTracks)
{
    Send([](Bytes* b) { ZEB_Sync::AppendSetKey(0, 0, 0.25f, 0, b); }, "level.keys: 0:0 0.25 step");
    // Nothing was saved, so level.keys still says 0 and 0.25 can come from the editor's key alone.
    EXPECT_EQ(ValueOf(engine, "level"), 0.25f);
    std::ofstream("script.txt") << Script("ZEB_FnctKeys extra \"other.keys\"\n");
    ZEB_DemoEngine reloaded;
    ASSERT_EQ(reloaded.LoadScript("script.txt"), 0);
    reloaded.SetTimeTicks(0);
    // No step runs between this call and the check of the value, so the new engine must receive
    // the keys within SetEngine, not from the connection.
    session->SetEngine(&reloaded);
    transport->SetEngine(&reloaded);
    EXPECT_EQ(ValueOf(reloaded, "level"), 0.25f) << "the reload read the file's keys over the editor's";
    ASSERT_TRUE(StepUntil([&] { return editor.tracks.size() == 3; }));
    EXPECT_EQ(editor.tracks.back(), "extra");
    // The new track is track 2 on this connection.
    Send([](Bytes* b) { ZEB_Sync::AppendSetKey(2, 0, 3.0f, 0, b); }, "other.keys: 0:0 3 step");
    // other and extra read the same file and the log names just the file, so the value is asked of
    // extra by name.
    EXPECT_EQ(ValueOf(reloaded, "extra"), 3.0f);
}

} // namespace

namespace {

// Connected, the overlay names a track the editor left empty while its file has
// keys (once the editor had a second to fill it), and the key editor takes no
// edits of its own.
TEST_F(SyncSessionTest, AnEmptyTrackIsSaidAndTheKeyEditorsEditsAreOff)
{
    const int32_t connected = TickCount();
    EXPECT_EQ(session->Note(connected),
              "sync: keys from the editor at " + std::string("127.0.0.1:") + std::to_string(editor.Port()));
    // The later tick is passed in rather than waited for: one tick past the allowance the empty
    // track is named, while at the connection tick the note gives just the address.
    EXPECT_NE(session->Note(connected + ZEB_SyncKeys::FillTicks + 1).find("it holds no keys for level.keys"),
              std::string::npos)
        << session->Note(connected + ZEB_SyncKeys::FillTicks + 1);

    ZEB_KeyEditor keys(&engine);
    keys.SetKeysSource("the sync editor");
    testing::internal::CaptureStderr();
    // The keys still count as handled although they change nothing; the status line says why.
    for (DisplayKey key : {DisplayKey::K, DisplayKey::Digit1, DisplayKey::Enter, DisplayKey::Delete})
        EXPECT_TRUE(keys.HandleKey(key, false, *transport));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(keys.Status(), "the keys come from the sync editor: edit them there");
    EXPECT_EQ(ReadText("level.keys"), "# how dark\n0:0 0\n");
}

} // namespace
