// The player's options and the author mode over the fake display and the virtual
// clock: the command line, Engine.ini's "Duration", --demo, the overlay drawn only
// on the presented picture, pausing to sleep, and live reload over a demo folder
// (a clean change, a broken one that keeps the old script, a fixed one after it).
#include "player/PlayerFixture.h"

#include "base/ZEB_LineProfile.h"
#include "engine/ZEB_DemoEngine.h"
#include "player/ZEB_BackgroundLoad.h"
#include "player/ZEB_LiveReload.h"
#include "player/ZEB_Overlay.h"
#include "player/ZEB_Transport.h"
#include "render/ZEB_RenderOptions.h"
#include "startup/ZEB_Demo.h"
#include "support/PngRead.h"
#include "support/TestFiles.h"
#include "surface/ZEB_SmallFont.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

// Each command line is parsed, and the resulting options are written back as one string to compare
// with the table. A refused line must return 2 and print both its message and the usage text.
TEST(PlayerArguments, OptionsAndTheirErrors)
{
    // One string serves both outcomes. For result 0 it is the whole text rebuilt from the options,
    // compared for equality; for result 2 it is a piece of the message on stderr.
    struct Case {
        std::vector<std::string> args;
        int result;
        std::string check; // what the options must show, or the message
    };
    // The values sit on both sides of each limit: 1 and 64 threads pass while 0 and 65 do not, and
    // row 63 passes while 64 does not. An empty value ("") and a missing one are separate cases,
    // because for --threads they give different messages.
    const Case cases[] = {
        {{}, 0, "plain"},
        {{"--edit", "--window", "--no-intro"}, 0, "edit window no-intro"},
        {{"--demo", "some/where"}, 0, "demo some/where"},
        {{"--from", "2.5"}, 0, "from 125"},
        {{"--from", "0"}, 0, "from 0"},
        {{"--pattern", "3"}, 0, "pattern 3:0"},
        {{"--pattern", "12:63"}, 0, "pattern 12:63"},
        {{"--help"}, 0, "help"},
        {{"--threads", "1"}, 0, "threads 1"},
        {{"--threads", "64"}, 0, "threads 64"},
        {{"--threads", "0"}, 2, "--threads takes a count from 1 to 64"},
        {{"--threads", "65"}, 2, "--threads takes a count from 1 to 64"},
        {{"--threads", "4x"}, 2, "--threads takes a count from 1 to 64"},
        {{"--threads", ""}, 2, "--threads takes a count from 1 to 64"},
        {{"--threads"}, 2, "--threads needs a value"},
        {{"--from", "-1"}, 2, "--from takes seconds"},
        {{"--from", "2s"}, 2, "--from takes seconds"},
        {{"--from"}, 2, "--from needs a value"},
        {{"--pattern", "3:64"}, 2, "--pattern takes P or P:R"},
        {{"--pattern", "x"}, 2, "--pattern takes P or P:R"},
        {{"--pattern", "3:"}, 2, "--pattern takes P or P:R"},
        {{"--from", "1", "--pattern", "2"}, 2, "exclude each other"},
        {{"--demo", ""}, 2, "--demo needs a folder"},
        {{"--frobnicate"}, 2, "unknown argument --frobnicate"},
        {{"--mute", "12,3,12", "--solo", "7"}, 0, "mute 3 12 solo 7"},
        {{"--mute", "3,"}, 2, "--mute takes script line numbers"},
        {{"--solo", "0"}, 2, "--solo takes script line numbers"},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv = {const_cast<char*>("zebplayer")};
        // The pointers lead into the strings of the case table, which outlive the call. No closing
        // null pointer is added, so the parser has to go by the count it is given.
        for (const std::string& arg : c.args) argv.push_back(const_cast<char*>(arg.c_str()));
        ZEB_PlayerOptions options;
        testing::internal::CaptureStderr();
        const int result = ParsePlayerArguments(static_cast<int>(argv.size()), argv.data(), &options);
        const std::string errors = testing::internal::GetCapturedStderr();
        // A wrong result ends the whole test here, since the rest of the loop reads either the
        // message or the options depending on it.
        ASSERT_EQ(result, c.result) << c.check << ": " << errors;
        if (result != 0) {
            EXPECT_NE(errors.find(c.check), std::string::npos) << errors;
            EXPECT_NE(errors.find("usage: zebplayer"), std::string::npos) << errors;
            continue;
        }
        // The pieces are joined in a fixed order, whatever the order on the command line, and some
        // carry their own leading space. "--edit --window --no-intro" gives "edit" + " window" + "
        // no-intro".
        std::string shown = options.help ? "help" : "";
        if (options.edit) shown += "edit";
        if (options.window) shown += " window";
        if (options.noIntro) shown += " no-intro";
        if (!options.demoFolder.empty()) shown += "demo " + options.demoFolder;
        // A start of 0 is also the default, so the options alone cannot show that it was given;
        // the expected text decides then. Times are in ticks, 50 a second: 2.5 s is 125.
        if (options.fromTicks != 0 || c.check == "from 0") shown += "from " + std::to_string(options.fromTicks);
        if (options.threads != 0) shown += "threads " + std::to_string(options.threads);
        if (options.fromPattern) shown += "pattern " + std::to_string(options.pattern) + ":" + std::to_string(options.row);
        if (!options.mute.empty()) shown += "mute";
        // The lines come out in rising order with duplicates dropped: "12,3,12" is held as 3 and
        // 12, and with --solo 7 the text becomes "mute 3 12 solo 7".
        for (const int64_t line : options.mute) shown += " " + std::to_string(line);
        if (!options.solo.empty()) shown += " solo";
        for (const int64_t line : options.solo) shown += " " + std::to_string(line);
        if (shown.empty()) shown = "plain";
        EXPECT_EQ(shown, c.check);
    }
}

// An option zebplayer and zebrender both have takes the same values in both; each
// program's help lists all its rows and fits an 80-column terminal.
TEST(PlayerArguments, SharedOptionsTakeWhatZebrenderTakes)
{
    // Collected in the order of the player's table, so the list compared below also fixes that
    // order. An option added to both programs, or dropped from one, has to be changed there too.
    std::vector<std::string> shared;
    for (const ZEB_OptionLine& line : PlayerOptionTable().Lines()) {
        const ZEB_OptionLine* other = RenderOptionTable().Find(line.name);
        if (other == nullptr) continue;
        shared.push_back(line.name);
        // Comparing the rules themselves covers every value at once, where trying sample values on
        // both programs would cover just those tried.
        EXPECT_TRUE(line.rule == other->rule) << line.name;
    }
    EXPECT_EQ(shared,
              (std::vector<std::string>{"--demo", "--from", "--mute", "--solo", "--threads", "--help", "--version"}));

    const ZEB_OptionReader* const tables[] = {&PlayerOptionTable(), &RenderOptionTable()};
    for (const ZEB_OptionReader* table : tables) {
        // A row is looked for as a line break, two spaces, the option's name and a space, so a
        // name that merely occurs inside another row's description does not count.
        const std::string help = table->Help();
        for (const ZEB_OptionLine& row : table->Lines())
            EXPECT_NE(help.find("\n  " + std::string(row.name) + " "), std::string::npos) << row.name;
        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);) {
            // The help text is cut at its line breaks and each piece measured alone. No opening
            // brace may be left in what the user reads.
            EXPECT_LE(line.size(), 80u) << line;
            EXPECT_EQ(line.find('{'), std::string::npos) << line;
        }
    }
}

// Two runs in one test: the first must stop by itself after 2 s of demo time, the second must
// refuse its settings with exit code 1 before it opens a display.
TEST_F(PlayerTest, ThePlainRunEndsAtTheDurationAndABadOneEndsIt)
{
    std::ofstream("Engine.ini") << "[OPTIONS]\nStartImage = start.jpg\nDuration = 2\n"
                                   "[ZEB_SCRIPT]\nFileName = script.txt\n[ZEB_ZIK]\nType = 0\n";
    // The fade's last frame is at tick 1459, where the stopwatch starts.
    ticksAtPoll[459] = 1459 + 100; // 1.99999996 s: renders
    // 101 ticks after the stopwatch's start is 2.02 s, past the Duration of 2. Polls count from 0,
    // so stopping at poll 460 makes 461 of them.
    ticksAtPoll[460] = 1459 + 101; // ends before rendering
    // A way out should the Duration not end the run: the test then fails on the number of polls
    // instead of looping on.
    eventsAtPoll[470] = KeyPress(DisplayKey::Escape);
    EXPECT_EQ(PlayerMain(), 0);
    EXPECT_EQ(polls, 461);
    // The first run's display is given up before the second run starts, so that the null Display
    // checked at the end speaks for the second run.
    ReleaseAtExit();

    // A Duration that is not a number is an error, not a missing value: a plain run returns 1 and
    // quotes the setting as it was written.
    std::ofstream("Engine.ini") << "[OPTIONS]\nDuration = soon\n[ZEB_SCRIPT]\nFileName = script.txt\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlayerMain(), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Duration = soon"), std::string::npos);
    EXPECT_EQ(Display, nullptr) << "nothing is opened";
}

// A start past the end shows the last frame and says so.
TEST_F(PlayerTest, AStartPastTheEndSaysSo)
{
    std::ofstream("Engine.ini") << "[OPTIONS]\nStartImage = start.jpg\nDuration = 2\n"
                                   "[ZEB_SCRIPT]\nFileName = script.txt\n[ZEB_ZIK]\nType = 0\n";
    // The start is given in ticks, as the parser would store it: 40 s against a Duration of 2 s.
    // The run still returns 0, so this is a notice and not an error, and Escape at poll 3 ends it.
    ZEB_PlayerOptions late;
    late.noIntro = true;
    late.fromTicks = 40 * TicksPerSecond;
    eventsAtPoll[3] = KeyPress(DisplayKey::Escape);
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlayerMain(late), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("the start, 40.00 s, is past the demo's end, 2.00 s"),
              std::string::npos);
}

TEST_F(PlayerTest, DemoOptionPlaysTheFolderGiven)
{
    // Away from the demo's folder, nothing relative to the current directory can be found by luck;
    // the demo plays only if the option's folder is used.
    ASSERT_EQ(chdir("/"), 0);
    ZEB_PlayerOptions options;
    options.demoFolder = folder.path;
    options.noIntro = true;
    eventsAtPoll[3] = KeyPress(DisplayKey::Escape);
    EXPECT_EQ(PlayerMain(options), 0);
    // Escape comes with poll 3, so the turns of polls 0, 1 and 2 each show one frame. A start
    // picture would have made the count larger.
    EXPECT_EQ(record.shown.size(), 3u) << "no start picture, three frames of the demo";
    EXPECT_EQ(MusicTempo, 133.0) << "the folder's Engine.ini was read";

    // A folder that does not exist ends the run with 1, and the message names the folder as it was
    // given.
    options.demoFolder = folder / "nowhere";
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlayerMain(options), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot enter " + options.demoFolder),
              std::string::npos);
}

TEST_F(AuthorModeTest, OverlayIsOnThePresentedPictureOnlyAndPauseSleeps)
{
    std::vector<bool> screenOnly;
    std::vector<bool> screenBlack;
    // The hook runs at each presented picture and compares two things: whether that picture is the
    // bare screen, and whether the demo's own 512 x 256 screen is still black. An overlay drawn
    // into the screen would fail the second.
    platform->onShow = [&] {
        screenOnly.push_back(ShowsOnlyTheScreen());
        bool black = true;
        for (int i = 0; i < 512 * 256; ++i) black = black && ScreenSurface->pixels[i] == 0;
        screenBlack.push_back(black);
    };
    // An event given for a poll acts on the frame of that same turn, so this key at poll 2 leaves
    // the two frames of polls 0 and 1 with the overlay.
    eventsAtPoll[2] = KeyPress(DisplayKey::Tab); // overlay off after two frames
    eventsAtPoll[4] = KeyPress(DisplayKey::Tab); // and on again
    eventsAtPoll[6] = KeyPress(DisplayKey::P);
    eventsAtPoll[20] = OfKind(DisplayEventKind::CloseWindow);
    EXPECT_EQ(PlayerMain(EditOptions()), 0);
    // In author mode the first thing asked of the display is a desktop window of the demo's own
    // size.
    EXPECT_EQ(record.calls[0], "OpenDesktopWindow 512x256");
    // Frames after polls 0 to 5; the pause shows its overlay once, then sleeps.
    const std::vector<bool> expected = {false, false, true, true, false, false, false};
    EXPECT_EQ(screenOnly, expected);
    for (size_t i = 0; i < screenBlack.size(); ++i) EXPECT_TRUE(screenBlack[i]) << "the overlay is not in the demo's screen, frame " << i;
    // The window closes at poll 20, which leaves the 20 turns of polls 0 to 19. Seven of them
    // showed a picture and the other 13 must each have waited, or a paused player would keep a
    // processor busy.
    EXPECT_EQ(record.waits.size(), 20u - 7u) << "while paused, every turn of the loop sleeps";
}

// V shows each of the script's surfaces in the window in turn, named, then the
// screen again; F12 saves the surface shown. The demo's own screen never changes.
TEST_F(AuthorModeTest, VShowsEachSurfaceInTurnAndF12SavesIt)
{
    // The script makes the two surfaces easy to tell apart: the fader in add mode brings bright to
    // white, while dark and the screen are cleared to black. One pixel is then enough to know
    // whether bright is in the window.
    std::ofstream("script.txt") << "[ZEB_FX_Generator]\nZEB_BoxClearSurface clear\nZEB_BoxFader lift add\n"
                                   "[/ZEB_FX_Generator]\n[ZEB_Fonction]\nZEB_FnctSin on 0 0 0 1\n[/ZEB_Fonction]\n"
                                   "[ZEB_Surface]\nZEB_Surface bright 64 32\nZEB_Surface dark 128 64\n[/ZEB_Surface]\n"
                                   "[CABLAGE]\nclear OUT on on\nclear dark on on\nlift bright on on on\n[/CABLAGE]\n";
    std::vector<int> shown; // per picture: 1 white (bright), 0 black, and whether the screen alone
    bool named = false, screenStaysBlack = true;
    platform->onShow = [&] {
        // The pixel at column 256 of row 200 lies inside the enlarged surface and away from the
        // rows at mid-height where the name is looked for.
        const uint32_t at = FramePicture.pixels[static_cast<size_t>(200) * FramePicture.width + 256];
        shown.push_back(at == 0xFFFFFF ? 1 : 0);
        const uint32_t* band = FramePicture.pixels +
                               static_cast<size_t>(FramePicture.height / 2 - 8) * FramePicture.width;
        // The name is looked for in the 8 rows that end just above the middle of the picture. More
        // than 20 pixels of the overlay's ink there count as text.
        if (at == 0xFFFFFF) named = named || std::count(band, band + FramePicture.width * 8, OverlayInk) > 20;
        for (int i = 0; i < 512 * 256; ++i) screenStaysBlack = screenStaysBlack && ScreenSurface->pixels[i] == 0;
    };
    // The surfaces come in the order of the script, and after the last one V returns to the
    // screen. The polls are spaced so that each view is shown for at least two frames.
    eventsAtPoll[2] = KeyPress(DisplayKey::V);   // bright
    eventsAtPoll[3] = KeyPress(DisplayKey::F12); // saved: 64 x 32
    eventsAtPoll[5] = KeyPress(DisplayKey::V);   // dark
    eventsAtPoll[7] = KeyPress(DisplayKey::V);   // the screen again
    eventsAtPoll[9] = OfKind(DisplayEventKind::CloseWindow);
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlayerMain(EditOptions()), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("zebplayer: showing surface 'bright' (64 x 32)\n"), std::string::npos) << err;
    EXPECT_NE(err.find("zebplayer: showing surface 'dark' (128 x 64)\n"), std::string::npos) << err;
    EXPECT_NE(err.find("zebplayer: showing the screen\n"), std::string::npos) << err;
    ASSERT_GE(shown.size(), 8u);
    EXPECT_EQ(shown.front(), 0);
    // V at poll 2 brings up bright and V at poll 5 replaces it, so the frames of polls 2, 3 and 4
    // are white. F12 at poll 3 does not change what is shown.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 1), 3) << "after the first V, until the second";
    EXPECT_EQ(shown.back(), 0);
    EXPECT_TRUE(named);
    EXPECT_TRUE(screenStaysBlack);
    const size_t savedAt = err.find("zebplayer: saved ");
    ASSERT_NE(savedAt, std::string::npos) << err;
    // The file's name is taken from the log: it starts after the 17 characters of "zebplayer:
    // saved " and runs to the end of that line.
    const std::string shot = err.substr(savedAt + 17, err.find('\n', savedAt) - savedAt - 17);
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = ReadPngPixels(shot, &width, &height);
    // The saved picture has the surface's own size, 64 x 32, not that of the window it was
    // enlarged to.
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    ASSERT_FALSE(pixels.empty());
    // The top byte is masked off, so just the colour is compared.
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFFFFFFu);
}

// With a line selected, 1 to 9 choose a parameter and N makes it a keys track:
// the keys file with the value at the current row, and the script edited in place.
TEST_F(AuthorModeTest, NTurnsTheChosenParameterIntoAKeysTrack)
{
    const std::string script = "[ZEB_FX_Generator]\r\nZEB_BoxFader dim mul\r\n[/ZEB_FX_Generator]\r\n"
                               "[ZEB_Fonction]\r\nZEB_FnctSin half 0 0 0 0.5 ; a constant\r\nZEB_FnctSin on 0 0 0 1\r\n"
                               "[/ZEB_Fonction]\r\n[ZEB_Surface]\r\n[/ZEB_Surface]\r\n"
                               "[CABLAGE]\r\n; the fade\r\ndim OUT half on on\r\n[/CABLAGE]\r\n";
    std::ofstream("script.txt", std::ios::binary) << script;
    // N is tried twice where it must refuse, first with no line selected and then on a gate. Each
    // refusal has its own message and must leave the script unchanged, which the final comparison
    // shows.
    eventsAtPoll[2] = KeyPress(DisplayKey::N); // nothing selected: refused
    eventsAtPoll[3] = KeyPress(DisplayKey::T);
    eventsAtPoll[4] = KeyPress(DisplayKey::RightBracket); // the line
    // The digit keys count from 1 and the parameters from 0: key 2 chooses parameter 1, the first
    // "on" after half.
    eventsAtPoll[5] = KeyPress(DisplayKey::Digit2);       // parameter 1: a gate
    eventsAtPoll[6] = KeyPress(DisplayKey::N);
    eventsAtPoll[7] = KeyPress(DisplayKey::Digit1); // parameter 0: half
    eventsAtPoll[8] = KeyPress(DisplayKey::N);
    eventsAtPoll[12] = OfKind(DisplayEventKind::CloseWindow);
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlayerMain(EditOptions()), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("zebplayer: no keys track: select a line in the timeline"), std::string::npos) << err;
    EXPECT_NE(err.find("zebplayer: no keys track: parameter 1 is a gate of box 'dim'"), std::string::npos) << err;
    EXPECT_NE(err.find("zebplayer: script.txt: parameter 0 of line 12 reads dim_p0, from dim_p0.keys: 0:3 0.5\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(ReadText("dim_p0.keys"), "0:3 0.5\n"); // the row of tick 8 at 133 BPM
    // The expected script is the old one with two edits: the 12 characters of "dim OUT half" now
    // name the new function, and that function is added as the last line of its section, with the
    // file's own CR LF. The constant half keeps its line although nothing uses it now.
    std::string want = script;
    want.replace(want.find("dim OUT half"), 12, "dim OUT dim_p0");
    want.insert(want.find("[/ZEB_Fonction]"), "ZEB_FnctKeys dim_p0 \"dim_p0.keys\"\r\n");
    EXPECT_EQ(ReadText("script.txt"), want);
}

// Control Z takes N back as one step: the script byte for byte as it was and no
// keys file; Control Y makes both again. A script changed by hand since N keeps
// the undo from writing anything, and its history starts anew.
TEST_F(AuthorModeTest, ControlZTakesBackNAndControlYMakesItAgain)
{
    const std::string script = "[ZEB_FX_Generator]\r\nZEB_BoxFader dim mul\r\n[/ZEB_FX_Generator]\r\n"
                               "[ZEB_Fonction]\r\nZEB_FnctSin half 0 0 0 0.5 ; a constant\r\nZEB_FnctSin on 0 0 0 1\r\n"
                               "[/ZEB_Fonction]\r\n[ZEB_Surface]\r\n[/ZEB_Surface]\r\n"
                               "[CABLAGE]\r\n; the fade\r\ndim OUT half on on\r\n[/CABLAGE]\r\n";
    std::string made = script;
    made.replace(made.find("dim OUT half"), 12, "dim OUT dim_p0");
    made.insert(made.find("[/ZEB_Fonction]"), "ZEB_FnctKeys dim_p0 \"dim_p0.keys\"\r\n");
    // The edit by hand is a comment at the end of what N wrote. Any difference in the file's bytes
    // has to stop the undo, even one with no effect on the demo.
    const std::string byHand = made + "; by hand\r\n";
    const std::string keys = "0:3 0.5\n";
    const std::string line = "parameter 0 of line 12 reads dim_p0, from dim_p0.keys: 0:3 0.5\n";
    // One case: what happens after N, and how the two files and the log must look when the player
    // has closed.
    struct Case {
        const char* name;
        bool changedByHand; // the script, after N and before the first key
        std::vector<DisplayKey> keys;
        std::string script, keysFile; // afterwards; keysFile "" for none
        std::vector<std::string> logged;
    };
    // In the last case Control Y follows the refused undo. Since the history starts anew, it finds
    // nothing to make again, and the script changed by hand and the keys file both stay.
    const Case cases[] = {
        {"undo", false, {DisplayKey::Z}, script, "", {"zebplayer: script.txt: undo: " + line}},
        {"undo and redo",
         false,
         {DisplayKey::Z, DisplayKey::Y},
         made,
         keys,
         {"zebplayer: script.txt: undo: " + line, "zebplayer: script.txt: redo: " + line}},
        {"redo, undo again", false, {DisplayKey::Z, DisplayKey::Y, DisplayKey::Z}, script, "", {"redo: ", "undo: "}},
        {"changed by hand",
         true,
         {DisplayKey::Z, DisplayKey::Y},
         byHand,
         keys,
         {"zebplayer: script.txt: not undone: script.txt changed on disk since: its history starts anew\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so each turn first undoes that and then sets
        // up afresh; the last SetUp is left for the framework's own TearDown. The record, the poll
        // count and the events are cleared by hand in between.
        TearDown();
        record = FakeDisplayPlatform::Record();
        polls = 0;
        eventsAtPoll.clear();
        SetUp();
        // A case may leave the keys file behind, and the next one must not take it for its own.
        // Where there is no file, the call fails and nothing else happens.
        std::remove("dim_p0.keys");
        std::ofstream("script.txt", std::ios::binary) << script;
        eventsAtPoll[3] = KeyPress(DisplayKey::T);
        eventsAtPoll[4] = KeyPress(DisplayKey::RightBracket); // the line
        eventsAtPoll[7] = KeyPress(DisplayKey::Digit1);       // parameter 0: half
        eventsAtPoll[8] = KeyPress(DisplayKey::N);            // at 0:3
        // The keys come three polls apart: at 11, 14 and 17 for the case with three. The window
        // closes three polls after the next free place, at 23 there and at 17 for a single key.
        int at = 11;
        for (DisplayKey key : c.keys) {
            DisplayEvent event = KeyPress(key);
            event.control = true;
            eventsAtPoll[at] = event;
            at += 3;
        }
        eventsAtPoll[at + 3] = OfKind(DisplayEventKind::CloseWindow);
        // The fixture's own handler is kept and called from the new one, because it delivers the
        // events set for each poll.
        const std::function<void()> poll = platform->onPoll;
        platform->onPoll = [&] {
            // Poll 10 lies between N at poll 8 and the first Control key at poll 11, so the undo
            // meets a script that is no longer the one N wrote.
            if (polls == 10 && c.changedByHand) std::ofstream("script.txt", std::ios::binary) << byHand;
            poll();
        };
        testing::internal::CaptureStderr();
        EXPECT_EQ(PlayerMain(EditOptions()), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        // The wrapper refers to variables of this turn of the loop, so it is taken out again
        // before they go.
        platform->onPoll = poll;
        EXPECT_NE(err.find("zebplayer: script.txt: " + line), std::string::npos) << err;
        EXPECT_EQ(ReadText("script.txt"), c.script) << err;
        // The access check gives whether the file exists, and the case whether it should: an undo
        // has to remove it, not empty it.
        EXPECT_EQ(access("dim_p0.keys", F_OK) == 0, !c.keysFile.empty()) << err;
        if (!c.keysFile.empty()) {
            EXPECT_EQ(ReadText("dim_p0.keys"), c.keysFile);
        }
        // Each text is searched from where the last one was found, which makes the order count.
        // For "redo, undo again", the search for "undo: " starts at the redo and so needs the
        // second undo; the first lies before it.
        size_t from = 0;
        for (const std::string& logged : c.logged) {
            from = err.find(logged, from);
            ASSERT_NE(from, std::string::npos) << logged << " in order in " << err;
        }
        if (c.changedByHand) {
            EXPECT_EQ(err.find(": redo: "), std::string::npos) << "the history starts anew: " << err;
        }
    }
}

// In a window of 1100 x 600 the overlay is drawn on a 550 x 300 picture, which the
// display shows twice as large: its help line is that picture's last row.
TEST_F(AuthorModeTest, TheOverlayGrowsWithTheWindowByAWholeFactor)
{
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    bool helpAtTheBottom = false;
    // The hook looks at the picture first and resizes the window after, so the first picture still
    // has the old size of 512 x 256 and a later one the new.
    platform->onShow = [&] {
        sizes.emplace_back(FramePicture.width, FramePicture.height);
        // The check for the width comes first because the pointer below counts in rows of 550
        // pixels. Five pixel rows inside the last text row are searched for the help line's ink.
        if (FramePicture.width == 550) {
            const uint32_t* bottom = FramePicture.pixels + static_cast<size_t>(300 - OverlayRowHeight + 2) * 550;
            helpAtTheBottom = std::count(bottom, bottom + 550 * 5, OverlayInk) > 20;
        }
        platform->innerWidth = 1100;
        platform->innerHeight = 600;
    };
    eventsAtPoll[3] = OfKind(DisplayEventKind::CloseWindow);
    EXPECT_EQ(PlayerMain(EditOptions()), 0);
    ASSERT_GE(sizes.size(), 2u);
    EXPECT_EQ(sizes.front(), std::make_pair(512u, 256u));
    // The factor is the smaller of 1100 / 512 and 600 / 256, rounded down: 2. The picture is the
    // window divided by it, so it fills the window without bars.
    EXPECT_EQ(sizes.back(), std::make_pair(550u, 300u));
    EXPECT_TRUE(helpAtTheBottom);
}

// The start may be given as a pattern and a row; it then depends on the music's tempo, which is
// known once the demo's settings have been read.
TEST_F(AuthorModeTest, StartsAtTheTimeAsked)
{
    std::vector<int32_t> times;
    platform->onShow = [&] { times.push_back(DemoEngine->TimeTicks()); };
    eventsAtPoll[2] = OfKind(DisplayEventKind::CloseWindow);
    ZEB_PlayerOptions options = EditOptions();
    options.fromPattern = true; // at 133 beats a minute
    options.pattern = 2;
    options.row = 10;
    EXPECT_EQ(PlayerMain(options), 0);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[0], FirstTickOfRow(PatternStartRow(2) + 10, MusicTempo) + 1); // the first poll moved the clock
    // The way back checks the rounding: the tick chosen for the start must itself lie in row 10 of
    // pattern 2, not in the row before it.
    EXPECT_EQ(RowIndexAt(static_cast<uint32_t>(times[0] - 1), MusicTempo), PatternStartRow(2) + 10);
}

// Writes a file in place, its time stamp a second on from the last one so that the
// change shows whatever the file system's resolution.
void Restamp(const std::string& path)
{
    // The counter is shared by all files and tests of the process, so no two calls give the same
    // stamp. It starts far in the past, which also keeps it apart from the present time that an
    // ordinary write leaves.
    static time_t stamp = 1000000000;
    stamp += 1;
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// For changes the player has to notice: a new text of the same length would otherwise differ from
// the old by its time stamp alone, which may be too coarse.
void Touch(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
    // The stream is a temporary and closes at the end of the line above, which writes the text
    // out. Stamping must come after that, or the write would set the time again.
    Restamp(path);
}

void WriteScript(const std::string& text)
{
    Touch("script.txt", text);
}

// Copies start.jpg to the screen, so a loaded script can be known by its pixels. It needs that
// file in the demo's folder, and a test without one uses it as a broken change.
constexpr const char* PictureScript = "[ZEB_FX_Generator]\nZEB_BoxCopier copy\n[/ZEB_FX_Generator]\n"
                                      "[ZEB_Fonction]\nZEB_FnctSin on 0 0 0 1\n[/ZEB_Fonction]\n"
                                      "[ZEB_Surface]\nZEB_Picture pic \"start.jpg\"\n[/ZEB_Surface]\n"
                                      "[CABLAGE]\ncopy OUT pic on on\n[/CABLAGE]\n";
// An unknown box type ends a plain run.
constexpr const char* BrokenScript = "[ZEB_FX_Generator]\nZEB_BoxNoSuchBox copy\n[/ZEB_FX_Generator]\n"
                                     "[ZEB_Fonction]\nZEB_FnctSin on 0 0 0 1\n[/ZEB_Fonction]\n"
                                     "[ZEB_Surface]\n[/ZEB_Surface]\n[CABLAGE]\ncopy OUT on on\n[/CABLAGE]\n";

// The hook walks through a clean change, a broken one and a fixed one, each written once the last
// has shown its effect. What was seen at each step is collected and compared at the end.
TEST_F(AuthorModeTest, ReloadSwapsCleanChangesAtTheSameTimeAndKeepsTheOldScriptOnErrors)
{
    const std::vector<uint32_t> picture = StartPixels();
    enum class Step { Start, Clean, Broken, Fixed, Done };
    Step step = Step::Start;
    // The engine in use when the last change was written. A reload replaces the engine, so a
    // different pointer in DemoEngine tells that a swap has happened.
    const ZEB_DemoEngine* engine = nullptr;
    int32_t timeBase = 0;
    bool timeKept = true;
    std::vector<std::string> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto screenIs = [](const std::vector<uint32_t>& pixels) {
        return std::equal(pixels.begin(), pixels.end(), ScreenSurface->pixels);
    };
    platform->onShow = [&] {
        // Taken at the first picture, this is how far the clock is ahead of the demo's time. If a
        // swap restarted or shifted the demo, the difference would change and timeKept would turn
        // false for good.
        if (engine == nullptr) timeBase = clock.Ticks() - DemoEngine->TimeTicks();
        // The demo's time runs on across every swap.
        timeKept = timeKept && DemoEngine->TimeTicks() == clock.Ticks() - timeBase;
        switch (step) {
        case Step::Start:
            engine = DemoEngine;
            WriteScript(PictureScript);
            step = Step::Clean;
            break;
        case Step::Clean:
            // Not swapped yet: the step stays as it is and the next picture asks again. The number
            // of frames a check takes is not fixed, so none is assumed.
            if (DemoEngine == engine) break;
            seen.push_back(screenIs(picture) ? "picture" : "not the picture");
            engine = DemoEngine;
            WriteScript(BrokenScript);
            step = Step::Broken;
            break;
        case Step::Broken:
            // For a broken script no swap will come, so the sign to wait for is the error on the
            // overlay. By then the engine must be the same one and its picture still on the
            // screen.
            if (!ShowsErrorInk()) break;
            seen.push_back(DemoEngine == engine && screenIs(picture) ? "old script plays on" : "swapped");
            WriteScript(ClearScript);
            step = Step::Fixed;
            break;
        case Step::Fixed:
            if (DemoEngine == engine) break;
            // The fix has to do two things: clear the screen with the new script and take the old
            // error off the overlay.
            seen.push_back(screenIs(std::vector<uint32_t>(512 * 256, 0)) && !ShowsErrorInk() ? "cleared" : "not cleared");
            step = Step::Done;
            platform->events.push_back(OfKind(DisplayEventKind::CloseWindow));
            break;
        case Step::Done:
            break;
        }
        // The check runs in a child process, in real time.
        if (step != Step::Done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // If a step's sign does not come within 20 real seconds, the window is closed all the
        // same. The test then fails on a short list of steps instead of hanging.
        if (std::chrono::steady_clock::now() > deadline)
            platform->events.push_back(OfKind(DisplayEventKind::CloseWindow));
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlayerMain(EditOptions()), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::vector<std::string> expected = {"picture", "old script plays on", "cleared"};
    EXPECT_EQ(seen, expected) << errors;
    EXPECT_TRUE(timeKept);
    EXPECT_NE(errors.find("Type de FXBOX inconnu!! : ZEB_BoxNoSuchBox"), std::string::npos) << errors;
    EXPECT_NE(errors.find("reloaded script.txt in"), std::string::npos) << errors;
}

// A reload while paused: no frame was due meanwhile, so its line says so and gives
// no wait between frames (that wait would be the pause).
TEST_F(AuthorModeTest, TheReloadLineWhilePausedGivesNoGapBetweenFrames)
{
    const ZEB_DemoEngine* first = nullptr;
    bool swapped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    platform->onShow = [&] {
        if (first == nullptr) {
            first = DemoEngine;
            platform->events.push_back(KeyPress(DisplayKey::P));
            WriteScript(PictureScript);
        } else if (DemoEngine != first && !swapped) {
            // Closing is asked for once, at the first picture of the new engine.
            swapped = true;
            platform->events.push_back(OfKind(DisplayEventKind::CloseWindow));
        }
    };
    // Paused, the loop only waits; the check runs in real time.
    platform->onWait = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (std::chrono::steady_clock::now() > deadline)
            platform->events.push_back(OfKind(DisplayEventKind::CloseWindow));
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlayerMain(EditOptions()), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(swapped) << errors;
    EXPECT_NE(errors.find("zebplayer: reloaded script.txt in "), std::string::npos) << errors;
    EXPECT_NE(errors.find(" ms while paused (checked in "), std::string::npos) << errors;
    // The word belongs to the wait between frames, which this line must leave out.
    EXPECT_EQ(errors.find("apart"), std::string::npos) << errors;
}

// A picture spoiled after the change's check passed and before its load reads it:
// the load fails on its own thread, the old script plays on with the error shown,
// the spoiled picture is checked (broken), and once it is mended the change loads.
TEST_F(AuthorModeTest, AFileChangedBetweenTheCheckAndTheLoadKeepsTheOldScript)
{
    const std::vector<uint32_t> picture = StartPixels();
    // Static, because the hook is a lambda without captures and can still reach a static variable.
    // It is set again on the next line so that a repeated run of the test starts anew.
    static bool spoil;
    spoil = true;
    // The hook spoils the picture once, before the first load. Were it to do so each time, the
    // load after the mending would fail as well.
    ZEB_BackgroundLoad::SetBeforeLoadHook([] {
        if (!spoil) return;
        spoil = false;
        Touch("start.jpg", "no longer a picture");
    });
    enum class Step { Start, LoadFailed, Mended, Done };
    Step step = Step::Start;
    const ZEB_DemoEngine* first = nullptr;
    std::vector<std::string> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const std::vector<uint32_t> black(512 * 256, 0);
    platform->onShow = [&] {
        switch (step) {
        case Step::Start:
            first = DemoEngine;
            WriteScript(PictureScript);
            step = Step::LoadFailed;
            break;
        case Step::LoadFailed:
            // The script itself passed its check, so the error awaited here comes from the load.
            // The old script is known by its engine and its black screen.
            if (!ShowsErrorInk()) break;
            seen.push_back(DemoEngine == first && std::equal(black.begin(), black.end(), ScreenSurface->pixels)
                               ? "old script plays on"
                               : "swapped");
            // The mended file must decode to the same pixels as the fixture's start.jpg, since the
            // next step compares the screen with those. The new stamp makes the change show.
            WriteJpeg("start.jpg", 512, 256, 200, 120, 40);
            Restamp("start.jpg");
            step = Step::Mended;
            break;
        case Step::Mended:
            if (DemoEngine == first) break;
            seen.push_back(std::equal(picture.begin(), picture.end(), ScreenSurface->pixels) ? "picture"
                                                                                             : "not the picture");
            step = Step::Done;
            platform->events.push_back(OfKind(DisplayEventKind::CloseWindow));
            break;
        case Step::Done:
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (std::chrono::steady_clock::now() > deadline)
            platform->events.push_back(OfKind(DisplayEventKind::CloseWindow));
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlayerMain(EditOptions()), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    // The hook belongs to the class and not to this test, so it is removed before another test can
    // load anything.
    ZEB_BackgroundLoad::SetBeforeLoadHook(nullptr);
    const std::vector<std::string> expected = {"old script plays on", "picture"};
    EXPECT_EQ(seen, expected) << errors;
    EXPECT_NE(errors.find("the change could not be loaded"), std::string::npos) << errors;
    // Both changes since the last load, in the order seen.
    EXPECT_NE(errors.find("zebplayer: reloaded script.txt, start.jpg in"), std::string::npos) << errors;
}

// A save that adds a function it never wires and swaps the picture: the warning
// blocks nothing, the new picture shows, and the warning stays on the overlay.
TEST_F(AuthorModeTest, WarningsNeverBlockAReloadAndStayOnTheOverlay)
{
    WriteJpeg("other.jpg", 512, 256, 30, 200, 90);
    // The expected pixels come from the player's own JPEG reader. JPEG loses detail, so the colour
    // passed to WriteJpeg need not be the exact one on the screen.
    ZEB_Surface other;
    ASSERT_EQ(other.LoadJpeg("other.jpg"), 0);
    const std::vector<uint32_t> otherPixels(other.pixels, other.pixels + 512 * 256);
    std::string changed = PictureScript;
    // Replacing 0 characters inserts: the line of the unused function goes in before that of "on".
    // The next line exchanges the 9 characters of start.jpg for the other picture's name.
    changed.replace(changed.find("ZEB_FnctSin on 0 0 0 1\n"), 0, "ZEB_FnctSin spare 0 0 0 1\n");
    changed.replace(changed.find("start.jpg"), 9, "other.jpg");
    const ZEB_DemoEngine* first = nullptr;
    bool shown = false;
    bool warned = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    platform->onShow = [&] {
        if (first == nullptr) {
            first = DemoEngine;
            WriteScript(changed);
        } else if (DemoEngine != first && !shown) {
            // Both are taken at the swap's picture, so the warning has to be on the overlay
            // together with the new picture, not some frames later.
            shown = std::equal(otherPixels.begin(), otherPixels.end(), ScreenSurface->pixels);
            warned = ShowsErrorInk();
        }
        CloseWhen(DemoEngine != first, deadline);
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlayerMain(EditOptions()), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(shown) << "the change with a warning was not loaded\n" << errors;
    EXPECT_TRUE(warned) << "the warning is not on the overlay\n" << errors;
    EXPECT_NE(errors.find("never wired"), std::string::npos) << errors;
}

// In author mode a demo that cannot load does not end the player: it shows black with the error
// and waits for the files to change. The same bad Duration makes a plain run return 1.
TEST_F(AuthorModeTest, ABrokenDemoAtTheStartPlaysOnceFixed)
{
    const std::string goodIni = "[OPTIONS]\n[ZEB_SCRIPT]\nFileName = script.txt\n[ZEB_ZIK]\nType = 0\n";
    struct Case {
        const char* name;
        std::string ini; // Engine.ini at the start
        const char* script;
    };
    const Case cases[] = {
        {"an unknown box", goodIni, BrokenScript},
        {"a bad Duration", "[OPTIONS]\nDuration = soon\n[ZEB_SCRIPT]\nFileName = script.txt\n", PictureScript},
        {"an Engine.ini that does not read", "FileName = script.txt\n", PictureScript},
    };
    for (const Case& c : cases) {
        // Ends the set-up of the framework or of the case before, then starts anew with an empty
        // record and count, so each case has a player that has loaded nothing yet.
        TearDown();
        record = FakeDisplayPlatform::Record();
        polls = 0;
        SetUp();
        const std::vector<uint32_t> picture = StartPixels();
        Touch("Engine.ini", c.ini);
        WriteScript(c.script);
        bool sawError = false;
        bool fixed = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        platform->onShow = [&] {
            if (!sawError && ShowsErrorInk()) {
                // Counts only if the demo's screen is black under the error. Otherwise the flag
                // stays false and the next picture tries again.
                sawError = std::all_of(ScreenSurface->pixels, ScreenSurface->pixels + 512 * 256,
                                       [](uint32_t pixel) { return pixel == 0; });
                // Both files are made good whichever was bad, so the three cases share one fix.
                // The picture on the screen then proves that both were read again.
                Touch("Engine.ini", goodIni);
                WriteScript(PictureScript);
            } else if (sawError && !fixed && std::equal(picture.begin(), picture.end(), ScreenSurface->pixels)) {
                fixed = true;
                platform->events.push_back(OfKind(DisplayEventKind::CloseWindow));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (std::chrono::steady_clock::now() > deadline)
                platform->events.push_back(OfKind(DisplayEventKind::CloseWindow));
        };
        testing::internal::CaptureStderr();
        EXPECT_EQ(PlayerMain(EditOptions()), 0) << c.name;
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(sawError) << c.name << ": black and the error at the start\n" << errors;
        EXPECT_TRUE(fixed) << c.name << ": the fixed demo plays\n" << errors;
    }
}

// A demo folder as the current directory with an Engine.ini naming script.txt, and
// a virtual clock.
class LiveReloadTest : public testing::Test {
protected:
    void SetUp() override
    {
        InstallServices({.clock = &clock});
        std::ofstream("Engine.ini") << "[OPTIONS]\n[ZEB_SCRIPT]\nFileName = script.txt\n";
    }
    void TearDown() override
    {
        // The demo is closed while its clock is still installed. After that the services are
        // reset, because the clock is a member and goes with the test.
        CloseDemo();
        InstallServices({});
    }

    CurrentScratchFolder folder;
    ZEB_VirtualClock clock;
};

// While set, an exit handler run in a child of the test process says so on its
// standard output: the check's child must leave without running them (the
// player's, and a sanitizer's leak report).
bool markExitHandlersOfChildren = false;
// Taken when the program starts. A forked child inherits this value but has a process id of its
// own, which is how the handler tells the two apart.
const pid_t testProcess = getpid();
// A child inherits the registered handler along with the rest of the process. It runs there if the
// child leaves by exit, and not if it leaves by _exit.
void MarkExitHandlersOfChildren()
{
    if (markExitHandlersOfChildren && getpid() != testProcess) std::fputs("exit handlers ran in a child\n", stdout);
}

TEST_F(LiveReloadTest, ChecksEachChangeAndReportsWhatIsWrong)
{
    // A handler cannot be unregistered, so the static registers it once for the process, however
    // often the test runs. The flag alone switches it on and off.
    static const bool registered = std::atexit(MarkExitHandlersOfChildren) == 0;
    ASSERT_TRUE(registered);
    markExitHandlersOfChildren = true;
    WriteScript(ClearScript);
    OpenDemoSettings();
    ZEB_LiveReload reload(CheckingSoundtrack());
    EXPECT_EQ(reload.CheckNow(), ZEB_LiveReload::Step::Clean);
    // Each call takes the reload on to its next check and returns the step that came of it; with
    // no file changed, that is Nothing.
    auto next = [&] { return NextCheck(reload, clock); };
    EXPECT_EQ(next(), ZEB_LiveReload::Step::Nothing) << "nothing changed";

    struct Case {
        const char* name;
        std::function<void()> change;
        ZEB_LiveReload::Step step;
        const char* report;
    };
    // The cases run in order on one folder and one reload, so each change starts from the files
    // the last one left. That is why a fixed script or a good Engine.ini stands after the broken
    // ones.
    const Case cases[] = {
        {"unknown box", [] { WriteScript(BrokenScript); }, ZEB_LiveReload::Step::Broken,
         "error: [ZEB_FX_Generator] : Type de FXBOX inconnu!! : ZEB_BoxNoSuchBox"},
        {"a wiring problem", [] { WriteScript("[ZEB_FX_Generator]\nZEB_BoxClearSurface clear\n[/ZEB_FX_Generator]\n"
                                              "[ZEB_Fonction]\n[/ZEB_Fonction]\n[ZEB_Surface]\n[/ZEB_Surface]\n"
                                              "[CABLAGE]\nclear OUT\nnobox OUT\n[/CABLAGE]\n"); },
         ZEB_LiveReload::Step::Broken, "script.txt:10: error: undefined box 'nobox'"},
        {"fixed", [] { WriteScript(ClearScript); }, ZEB_LiveReload::Step::Clean, ""},
        {"a bad Duration", [] { std::ofstream("Engine.ini") << "[OPTIONS]\nDuration = x\n[ZEB_SCRIPT]\nFileName = script.txt\n"; },
         ZEB_LiveReload::Step::Broken, "Engine.ini:2: error: [OPTIONS] Duration = x"},
        {"a bad Engine.ini", [] { std::ofstream("Engine.ini") << "no section\n"; }, ZEB_LiveReload::Step::Broken,
         "Fichier Engine.ini non valide!!"},
        {"Engine.ini again", [] { std::ofstream("Engine.ini") << "[OPTIONS]\n[ZEB_SCRIPT]\nFileName = script.txt\n"; },
         ZEB_LiveReload::Step::Clean, ""},
        {"a picture the script names", [] {
             WriteScript(PictureScript);
         }, ZEB_LiveReload::Step::Broken, ""}, // start.jpg is missing here
    };
    for (const Case& c : cases) {
        c.change();
        const ZEB_LiveReload::Step step = next();
        EXPECT_EQ(step, c.step) << c.name << ": " << reload.Report();
        // An empty text is found in any report, so the cases with "" check the step alone.
        EXPECT_NE(reload.Report().find(c.report), std::string::npos) << c.name << ": " << reload.Report();
        EXPECT_EQ(reload.Report().find("exit handlers ran"), std::string::npos) << c.name << ": " << reload.Report();
        if (c.step == ZEB_LiveReload::Step::Clean) {
            // Straight after a clean check no file has changed since, so a load would read just
            // what was checked.
            EXPECT_TRUE(reload.StillAsChecked()) << c.name;
        }
        // The player loads what was checked; from then on its files are watched.
        if (step == ZEB_LiveReload::Step::Clean) {
            OpenDemoSettings();
            reload.WatchLoaded();
        }
    }
    // A change while the player loads what was checked is checked next.
    WriteScript(ClearScript);
    // The script is changed after its clean check and before the load. WatchLoaded must not take
    // the files as they now stand for the ones checked, or the change would go unnoticed; the next
    // check has to find it, and finds it broken for want of start.jpg.
    ASSERT_EQ(next(), ZEB_LiveReload::Step::Clean) << reload.Report();
    WriteScript(PictureScript);
    OpenDemoSettings();
    reload.WatchLoaded();
    EXPECT_EQ(next(), ZEB_LiveReload::Step::Broken) << "the picture is still missing";

    // The picture appears: the script is checked again, and is clean.
    std::ofstream("start.jpg") << "";
    WriteJpeg("start.jpg", 512, 256, 1, 2, 3);
    // The script has not changed since the last check. The new file alone sets this one off, so a
    // named file is watched even while it does not exist.
    EXPECT_EQ(next(), ZEB_LiveReload::Step::Clean) << reload.Report();
    // Switched off, so that children of later tests and the end of this process are not marked.
    markExitHandlersOfChildren = false;
}

TEST_F(LiveReloadTest, WatchesEveryFileTheScriptNamesWhateverStoodInItsPlace)
{
    // More names than one look at the files covers, and one without an extension.
    const int names = ZEB_LiveReload::StampsPerPoll + 1500;
    std::string script = ClearScript;
    for (int i = 0; i < names; ++i) {
        const std::string name = "p" + std::to_string(i) + ".pal";
        // The names are put after the script's last section, where no box or surface uses them.
        // They count as named files just by standing in the text.
        script += name + "\n";
        Touch(name, "x");
    }
    script += "heights\n";
    Touch("heights", "x");
    WriteScript(script.c_str());
    OpenDemoSettings();
    ZEB_LiveReload reload(CheckingSoundtrack());
    // Takes the files as they are for the known state, with no check made. That is why the next
    // step is Nothing.
    reload.Watch();
    ASSERT_EQ(NextCheck(reload, clock), ZEB_LiveReload::Step::Nothing) << "nothing changed";

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // The order matters: the folder takes the place of heights, then the file returns, then it
    // changes; p7.pal goes and comes back. Each case needs the state the last one left.
    const Case cases[] = {
        {"the first name", [] { Touch("p0.pal", "y"); }},
        {"the last numbered name", [&] { Touch("p" + std::to_string(names - 1) + ".pal", "y"); }},
        {"a folder in a file's place", [] { ASSERT_EQ(unlink("heights"), 0); ASSERT_EQ(mkdir("heights", 0755), 0); }},
        {"the file back", [] { ASSERT_EQ(rmdir("heights"), 0); Touch("heights", "z"); }},
        {"the file that came back, changed", [] { Touch("heights", "zz"); }},
        {"nothing in a file's place", [] { ASSERT_EQ(unlink("p7.pal"), 0); }},
        {"the file back again", [] { Touch("p7.pal", "x"); }},
    };
    for (const Case& c : cases) {
        c.change();
        // Whether the script is clean does not matter here, just that the change led to a check.
        // The second call must find nothing, so each change is reported once.
        EXPECT_NE(NextCheck(reload, clock), ZEB_LiveReload::Step::Nothing) << c.name << " was not seen";
        EXPECT_EQ(NextCheck(reload, clock), ZEB_LiveReload::Step::Nothing) << c.name << " was seen twice";
    }

    // Past the limit: the first names are watched, and the author is told.
    script = ClearScript;
    // These are MaxWatched + 5 names, and Engine.ini and script.txt take two places more. That
    // makes 7 over the limit, the number in the message. The files do not exist and need not.
    for (int i = 0; i < ZEB_LiveReload::MaxWatched + 5; ++i) script += "n" + std::to_string(i) + ".x ";
    WriteScript(script.c_str());
    testing::internal::CaptureStderr();
    reload.Watch();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "zebplayer: script.txt names 7 files more than the 65536 watched; changes to those are not seen\n")
        << "Engine.ini and the script are watched too";
    // The list is filled exactly to the limit: the names past it are left out, and the rest stay
    // watched.
    EXPECT_EQ(static_cast<int>(reload.WatchedPaths().size()), ZEB_LiveReload::MaxWatched);
}

} // namespace

namespace {

// The overlay's magnification, its text as written, and errors wrapped at spaces.
TEST(Overlay, WholeMagnificationTextAsWrittenAndWrappedErrors)
{
    struct ScaleCase {
        int width, height, scale;
    };
    // The factor is the smaller of width / 512 and height / 256, rounded down, and at least 1. For
    // 1920 x 1080 that is 3 from the width against 4 from the height; 1023 misses 2 by one pixel,
    // and 0 x 0 still gives 1.
    for (const ScaleCase& c :
         {ScaleCase{512, 256, 1}, ScaleCase{1023, 600, 1}, ScaleCase{1024, 512, 2}, ScaleCase{1920, 1080, 3},
          ScaleCase{2560, 1440, 5}, ScaleCase{100, 84, 1}, ScaleCase{0, 0, 1}})
        EXPECT_EQ(OverlayScale(c.width, c.height), c.scale) << c.width << "x" << c.height;

    // A name differing only in case draws other pixels.
    auto drawn = [](const char* box) {
        ZEB_OverlayState state;
        state.costliestCount = 1;
        state.costliest[0].box = box;
        std::vector<uint32_t> pixels(512 * 256, 0);
        DrawOverlay(pixels.data(), 512, 256, state);
        return pixels;
    };
    // Script names are shown as written, so the font needs different shapes for small and capital
    // letters; were they folded together, the two pictures would be equal.
    EXPECT_NE(drawn("ZEB_BoxXBlurr"), drawn("ZEB_BOXXBLURR"));

    struct WrapCase {
        const char* text;
        size_t columns;
        std::vector<std::string> rows;
    };
    // Rows break at the last space that fits: "script.txt:3: box" is 17 characters and " 'a'"
    // would make it 21, over 20. A word longer than a row is cut hard, the spaces at a break are
    // dropped, and an empty text gives no rows.
    const WrapCase wraps[] = {
        {"script.txt:3: box 'a' is never wired", 20, {"script.txt:3: box", "'a' is never wired"}},
        {"one two\nthree", 20, {"one two", "three"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"ab   cd", 2, {"ab", "cd"}},
        {"", 10, {}},
    };
    for (const WrapCase& c : wraps) EXPECT_EQ(WrapOverlayText(c.text, c.columns), c.rows) << c.text;
}

TEST(Overlay, TimeCostliestLinesAndRowsThatFitTheScreen)
{
    struct TimeCase {
        int32_t ticks;
        const char* text;
    };
    // At 50 ticks a second one tick is 0.02 s: 3001 ticks are 60.02 s, and 14150 are 283 s or
    // 4:43. A time before the start shows as zero.
    for (const TimeCase& c : {TimeCase{0, "00:00.00"}, TimeCase{1, "00:00.02"}, TimeCase{50, "00:01.00"},
                              TimeCase{3001, "01:00.02"}, TimeCase{14150, "04:43.00"}, TimeCase{-5, "00:00.00"}})
        EXPECT_EQ(OverlayTime(c.ticks), c.text) << c.ticks;

    // A hand-filled profile of four lines over 10 frames, lines 3 and 4 on one box.
    ScratchFolder folder;
    const std::string script = folder / "script.txt";
    std::ofstream(script) << "[ZEB_FX_Generator]\nZEB_BoxClearSurface clear\nZEB_BoxClearSurface wipe\n[/ZEB_FX_Generator]\n"
                             "[ZEB_Fonction]\n[/ZEB_Fonction]\n[ZEB_Surface]\n[/ZEB_Surface]\n[CABLAGE]\n[/CABLAGE]\n";
    // The profile holds boxes by number, so an engine with this script loaded is needed to turn
    // them into names: 0 is clear and 1 is wipe.
    ZEB_DemoEngine engine;
    ASSERT_EQ(engine.LoadScript(script.c_str()), 0);
    ZEB_LineProfile profile;
    profile.frames = 10;
    profile.lines = {{11, 0, 5000000, 0, 0}, {12, 1, 30000000, 0, 0}, {13, -1, 0, 0, 0}, {14, 0, 12000000, 0, 0},
                     {15, 1, 7000000, 0, 0}};
    ZEB_OverlayLine lines[3];
    ASSERT_EQ(CostliestLines(profile, engine, lines), 3);
    EXPECT_EQ(lines[0].scriptLine, 12);
    EXPECT_EQ(lines[0].box, "wipe");
    // With no drawn frames noted, the time is spread over all frames: 30 ms over 10 is 3 ms.
    EXPECT_DOUBLE_EQ(lines[0].ms, 3.0);
    EXPECT_DOUBLE_EQ(lines[0].share, 30.0 / 54.0) << "of all the lines' 54 ms";
    // Line 12 drew in 3 of the 10 frames, for 27 of its 30 ms: 9 ms each time.
    profile.lines[1].drawnFrames = 3;
    profile.lines[1].drawnNs = 27000000;
    ASSERT_EQ(CostliestLines(profile, engine, lines), 3);
    EXPECT_DOUBLE_EQ(lines[0].ms, 9.0);
    // The share still goes by the line's whole 30 ms, so a line that draws seldom shows a high
    // time each frame without growing in its share.
    EXPECT_DOUBLE_EQ(lines[0].share, 30.0 / 54.0);
    profile.lines[1].drawnFrames = 0;
    EXPECT_EQ(lines[1].scriptLine, 14);
    EXPECT_EQ(lines[1].box, "clear");
    EXPECT_EQ(lines[2].scriptLine, 15);
    // With fewer lines than places, the result is the number of lines filled in, down to 0 for an
    // empty profile. The caller must go by it and not by the size of the array.
    profile.lines.resize(1);
    EXPECT_EQ(CostliestLines(profile, engine, lines), 1);
    profile.lines.clear();
    EXPECT_EQ(CostliestLines(profile, engine, lines), 0);

    // At 512 x 256: the help line fits, and a long error is cut into rows that
    // stay off the help line and the rows above.
    EXPECT_LE(static_cast<int>(std::strlen(OverlayKeyHelp)) * SmallAdvance, 512 - 4);
    ZEB_OverlayState state;
    state.costliestCount = 3;
    // The 200 letters have no space to break at, so they are cut hard into three rows; SECOND
    // starts a row of its own after the line break.
    state.error = std::string(200, 'X') + "\n" + "SECOND";
    std::vector<uint32_t> pixels(512 * 256, 0);
    DrawOverlay(pixels.data(), 512, 256, state);
    // Tells whether a text row starting at the given pixel row holds any pixel of exactly that
    // colour. It reads the buffer as it stands, so it serves each drawing below.
    auto rowHasInk = [&](int top, uint32_t ink) {
        for (int y = top; y < top + OverlayRowHeight; ++y)
            for (int x = 0; x < 512; ++x)
                if (pixels[static_cast<size_t>(y) * 512 + x] == ink) return true;
        return false;
    };
    const int help = 256 - OverlayRowHeight;
    EXPECT_TRUE(rowHasInk(help, OverlayInk));
    EXPECT_FALSE(rowHasInk(help, OverlayErrorInk));
    // The error's rows are stacked upwards from the help line: the four just above it hold error
    // ink and the fifth does not.
    for (int row = 1; row <= 4; ++row) EXPECT_TRUE(rowHasInk(help - row * OverlayRowHeight, OverlayErrorInk)) << row;
    EXPECT_FALSE(rowHasInk(help - 5 * OverlayRowHeight, OverlayErrorInk)) << "three rows of X and one of SECOND";
    EXPECT_TRUE(rowHasInk(3 * OverlayRowHeight, OverlayInk)) << "the third costliest line";

    // With the timeline up from row 192, the same rows stand above it.
    state.bottom = 192;
    std::fill(pixels.begin(), pixels.end(), 0);
    DrawOverlay(pixels.data(), 512, 256, state);
    EXPECT_TRUE(rowHasInk(192 - OverlayRowHeight, OverlayInk));
    for (int row = 1; row <= 4; ++row)
        EXPECT_TRUE(rowHasInk(192 - OverlayRowHeight - row * OverlayRowHeight, OverlayErrorInk)) << row;
    // One pixel in each row, at column 10, stands for the row: it must still have the 0 it was
    // filled with.
    for (int y = 192; y < 256; ++y) EXPECT_EQ(pixels[static_cast<size_t>(y) * 512 + 10], 0u) << "row " << y;

    // The key card (F1) fits the picture: every key and its words in their columns,
    // the card within 512 x 256 between the first row and the last line.
    state = ZEB_OverlayState();
    state.keyCard = true;
    // Filled with grey instead of black, so that the card's dark band can be told from a picture
    // left alone.
    std::fill(pixels.begin(), pixels.end(), 0x808080);
    DrawOverlay(pixels.data(), 512, 256, state);
    for (int i = 0; i < OverlayKeyCardRows; ++i) {
        // The card has two columns of fixed width: at most 10 characters for the keys and 22 for
        // what they do. A longer text would run out of its column.
        EXPECT_LT(std::strlen(OverlayKeyCard[i].keys), 11u) << OverlayKeyCard[i].keys;
        EXPECT_LT(std::strlen(OverlayKeyCard[i].does), 23u) << OverlayKeyCard[i].does;
    }
    EXPECT_TRUE(rowHasInk(2 * OverlayRowHeight, OverlayKeyInk));
    EXPECT_TRUE(rowHasInk(100, 0x202020)) << "the card's band";
    // The band has to end above the row next to the help line, which therefore shows no pixel of
    // the band's colour.
    EXPECT_FALSE(rowHasInk(help - OverlayRowHeight, 0x202020)) << "clear of the last line";
    EXPECT_TRUE(rowHasInk(help, OverlayInk)) << "the last line stays";
}

} // namespace
