// The player's run over a fake display and a virtual clock: the fade's tick
// arithmetic, the run limit, stop events during the fade, start pictures, and the
// ends of the run (display missing, script missing or invalid).
#include "player/PlayerFixture.h"
#include "player/ZEB_Player.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "config/QN_INI.h"
#include "engine/ZEB_DemoEngine.h"
#include "startup/ZEB_Demo.h"
#include "startup/ZEB_StartPicture.h"
#include "music/Mp3Fixture.h"
#include "surface/ZEB_Surface.h"
#include "support/ExpectFatal.h"
#include "support/JpegFixture.h"
#include "support/RunToExit.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <map>
#include <unistd.h>

namespace {

// The level falls from 255 by about 0.765 a tick, and the factor is its whole part, held at 0 once
// the level is negative: tick 100 gives 178.5 and so 178, tick 332 gives 1.02 and so 1, tick 333
// gives 0.255 and so 0. The picture is black from there on, yet the fade lasts until tick 459,
// where the level, about -96.1, first passes -96.
TEST(PlayerFade, LevelAndFactorFollowTheTicks)
{
    struct Case {
        uint32_t ticks;
        unsigned factor;
        bool lastFrame; // level at or below -96: the fade's last frame
    };
    const Case cases[] = {
        {0, 255, false},   {1, 254, false},   {100, 178, false},  {332, 1, false},
        {333, 0, false},   {458, 0, false},   {459, 0, true},     {100000, 0, true},
        {0xFFFFFFFFu, 0, true}, // a wrapped difference is a very long time
    };
    for (const Case& c : cases) {
        const float level = StartFadeLevel(c.ticks);
        EXPECT_EQ(StartFadeFactor(level), c.factor) << "tick " << c.ticks;
        EXPECT_EQ(!(level > -96.0f), c.lastFrame) << "tick " << c.ticks;
    }
    // The slope is the single-precision -0.003, the sum taken in double.
    EXPECT_EQ(StartFadeLevel(100), static_cast<float>(25500.0 * static_cast<double>(-0.003f) + 255.0));
}

// The expected value of one faded pixel, worked out apart from the player: each of the three low
// bytes is multiplied by the factor and shifted down by 8, and the top byte comes out as 0. A
// channel of 200 gives 200 * 178 >> 8 = 139 at factor 178. At factor 255 it gives 199, so even the
// fade's first frame is a little darker than the start picture.
uint32_t Scaled(uint32_t pixel, unsigned factor)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t channel = std::min<uint32_t>(255, ((pixel >> shift & 0xFF) * factor) >> 8);
        out |= channel << shift;
    }
    return out;
}


TEST_F(PlayerTest, FadesTheStartPictureTickByTickThenRuns)
{
    // Polls 0 to 458 follow fade frames at ticks 1000 to 1458; the frame at 1459
    // is the last and is not followed by a poll; poll 459 is the demo's first.
    eventsAtPoll[459] = KeyPress(DisplayKey::Escape);
    // The Escape is queued inside poll 459 itself, so the demo sees it before it renders and adds
    // no frame to the record.
    EXPECT_EQ(PlayerMain(), 0);
    EXPECT_EQ(MusicTempo, 133.0); // the engine started

    const std::vector<uint32_t> start = StartPixels();
    // ASSERT rather than EXPECT, since the lines below index the record up to entry 460.
    ASSERT_EQ(record.shown.size(), 1u + 460u);
    EXPECT_EQ(record.shown[0].checksum, ChecksumOf(start)) << "the start picture, while the script loads";
    // Entry 0 is the picture shown during loading, so the fade frame of a given tick is entry 1 +
    // tick. One pixel a frame is enough to follow the factor; the checksums below cover whole
    // pictures.
    for (int tick = 0; tick <= 459; ++tick) {
        const unsigned factor = StartFadeFactor(StartFadeLevel(static_cast<uint32_t>(tick)));
        ASSERT_EQ(record.shown[1 + tick].firstPixel, Scaled(start[0], factor)) << "tick " << tick;
    }
    std::vector<uint32_t> scaled(start.size());
    for (size_t i = 0; i < start.size(); ++i) scaled[i] = Scaled(start[i], 178);
    EXPECT_EQ(record.shown[1 + 100].checksum, ChecksumOf(scaled)) << "the whole picture at factor 178";
    const std::vector<uint32_t> black(512 * 256, 0);
    // Tick 333 is the first with factor 0, and tick 459 is the last frame: both must be black over
    // the whole picture, not just in the first pixel.
    EXPECT_EQ(record.shown[1 + 333].checksum, ChecksumOf(black));
    EXPECT_EQ(record.shown[1 + 459].checksum, ChecksumOf(black));
}

// An entry in ticksAtPoll sets the clock to that tick in place of the usual step of one, so the
// test crosses 283 seconds in two polls. Poll 459 is the demo's first and lands one tick short of
// the limit; poll 460 lands past it.
TEST_F(PlayerTest, RunEndsAfter283SecondsFromTheEndOfTheFade)
{
    // The fade's last frame is at tick 1459, where both stopwatches start.
    ticksAtPoll[459] = 1459 + 14150; // 282.99999 s: renders
    ticksAtPoll[460] = 1459 + 14151; // 283.0199936 s: ends before rendering
    // Not reached when the limit works; if it failed, this Escape would still end the run, and the
    // poll count below would show it.
    eventsAtPoll[470] = KeyPress(DisplayKey::Escape);
    EXPECT_EQ(PlayerMain(), 0);
    // Polls 0 to 460 make 461. The record holds the start picture, 460 fade frames and the single
    // demo frame that followed poll 459.
    EXPECT_EQ(polls, 461);
    EXPECT_EQ(record.shown.size(), 1u + 460u + 1u);
}

// The first stop event only skips what is left of the fade and the demo still runs; a second one
// is needed to end the demo.
TEST_F(PlayerTest, StopEventDuringTheFadeEndsOnlyTheFade)
{
    struct Case {
        const char* name;
        DisplayEvent stop;
    };
    const Case cases[] = {
        {"Escape", KeyPress(DisplayKey::Escape)},
        {"left click", Button(DisplayEventKind::ButtonPress, DisplayButton::Left)},
    };
    for (const Case& c : cases) {
        // Each case needs a run of its own, so the fixture is taken down and set up again inside
        // the test. The record is emptied after TearDown, because deleting the display still
        // reports to it, and before SetUp hands its address to a new display. The poll count must
        // return to 0, as the events are keyed by it.
        TearDown();
        record = FakeDisplayPlatform::Record();
        polls = 0;
        SetUp();
        eventsAtPoll[10] = c.stop;
        eventsAtPoll[20] = KeyPress(DisplayKey::Escape);
        EXPECT_EQ(PlayerMain(), 0) << c.name;
        // Start picture, 11 fade frames (ticks 1000 to 1010), then demo frames
        // after polls 11 to 19.
        ASSERT_EQ(record.shown.size(), 1u + 11u + 9u) << c.name;
        // Entry 11 is the fade frame of tick 1010, at factor 247. A fade that had run to its end
        // would have left black here.
        EXPECT_NE(record.shown[11].firstPixel, 0u) << c.name << ": the fade was cut short";
        EXPECT_EQ(record.shown[12].firstPixel, 0u) << c.name << ": the script cleared the screen";
        // SetUp puts the tempo back to 140 for each case, so 133 shows that this run started the
        // engine.
        EXPECT_EQ(MusicTempo, 133.0) << c.name;
        // SetUp does not empty the scripted events, so they are dropped here.
        eventsAtPoll.clear();
    }
}

// The end-to-end tests' hook: the start picture stays as the fade starts it far past
// the fade's end, the player says once that it shows it, and a stop event goes on
// to the demo as without the hook.
TEST_F(PlayerTest, TheHeldStartPictureStaysUntilAStopEvent)
{
    setenv("ZEBPLAYER_HOLD_START_PICTURE", "1", 1);
    // The jump falls between held frames 6 and 7, so the frames compared below lie on both sides
    // of the point where the fade would have ended.
    ticksAtPoll[5] = 1000 + 2000; // 40 s on: long after the fade's end
    eventsAtPoll[10] = KeyPress(DisplayKey::Escape);
    eventsAtPoll[15] = KeyPress(DisplayKey::Escape);
    testing::internal::CaptureStderr();
    const int status = PlayerMain();
    const std::string said = testing::internal::GetCapturedStderr();
    // Unset before the first assertion: an ASSERT that fails leaves the test at once, and the
    // variable would stay set for later tests in the same process.
    unsetenv("ZEBPLAYER_HOLD_START_PICTURE");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(said, "zebplayer: holding the start picture\n");
    const std::vector<uint32_t> start = StartPixels();
    // The start picture while the script loads, 11 held frames, then the demo's.
    ASSERT_EQ(record.shown.size(), 1u + 11u + 4u);
    // The held frame is the fade's frame at tick 0, with factor 255, and not the unscaled picture
    // of entry 0.
    EXPECT_EQ(record.shown[1].firstPixel, Scaled(start[0], StartFadeFactor(StartFadeLevel(0))));
    for (size_t i = 2; i <= 11; ++i) EXPECT_EQ(record.shown[i].checksum, record.shown[1].checksum) << "frame " << i;
    EXPECT_EQ(record.shown[12].firstPixel, 0u) << "the script cleared the screen";
    EXPECT_EQ(record.waits.size(), 11u) << "held, the player rests between two frames";
}

// The tempo serves as the sign that the engine has started: SetUp leaves it at 140, and the BPM
// line of Engine.ini makes it 133.
TEST_F(PlayerTest, StartUpAndReleaseFollowTheRunOrder)
{
    // At each presentation: is the script loaded, has the engine started (it sets
    // the tempo from Engine.ini)?
    struct State {
        bool loaded;
        double tempo;
    };
    std::vector<State> states;
    // Sampling inside the presentation catches the globals as they are at that frame; after the
    // run only their final values could be seen.
    platform->onShow = [&] { states.push_back({DemoEngine != nullptr, MusicTempo}); };
    eventsAtPoll[5] = KeyPress(DisplayKey::Escape); // after 6 fade frames
    eventsAtPoll[7] = KeyPress(DisplayKey::Escape); // after 1 demo frame
    EXPECT_EQ(PlayerMain(), 0);
    ASSERT_EQ(states.size(), 1u + 6u + 1u);
    EXPECT_FALSE(states[0].loaded) << "the start picture shows while the script loads";
    EXPECT_EQ(states[0].tempo, 140.0);
    for (size_t i = 1; i <= 6; ++i) {
        EXPECT_TRUE(states[i].loaded) << "fade frame " << i << ": the fade follows the loading";
        EXPECT_EQ(states[i].tempo, 140.0) << "fade frame " << i << ": the engine starts after the fade";
    }
    EXPECT_TRUE(states[7].loaded);
    EXPECT_EQ(states[7].tempo, 133.0);

    bool closedLast = false;
    // The callback runs while the display is being deleted, so it sees whether the engine and the
    // screen are already gone. It refers to a local variable, so the release has to happen within
    // this test and not be left to TearDown.
    record.onDeleted = [&] { closedLast = DemoEngine == nullptr && ScreenSurface == nullptr; };
    ReleaseAtExit();
    EXPECT_TRUE(record.deleted);
    EXPECT_TRUE(closedLast) << "the exit handler closes the display after releasing the engine and the screen";
}

// Unlike Escape or a click, a quit is not used up by the fade: after poll 10 there is no further
// poll and no demo frame.
TEST_F(PlayerTest, AQuitDuringTheFadeEndsTheRun)
{
    DisplayEvent quit;
    quit.kind = DisplayEventKind::Quit;
    eventsAtPoll[10] = quit;
    EXPECT_EQ(PlayerMain(), 0);
    EXPECT_EQ(polls, 11);
    EXPECT_EQ(record.shown.size(), 1u + 11u);
}

// The loader is called directly here. Whatever is wrong with the file, it must return a 512 x 256
// surface, so the caller has a picture to fade; only the message tells the cases apart. The first
// case is the usable picture, which must come through unchanged and without a message.
TEST_F(PlayerTest, UnusableStartPicturesShowBlack)
{
    WriteJpeg("square.jpg", 256, 256, 200, 120, 40);
    WriteJpeg("wide.jpg", 1024, 256, 200, 120, 40);
    std::ofstream("text.jpg") << "not a picture\n";
    struct Case {
        const char* name;
        const char* message; // on standard error, empty for none
    };
    const Case cases[] = {
        {"start.jpg", ""},
        {"", "no \"StartImage\""},
        {"missing.jpg", "StartImage = missing.jpg: cannot read: no such file; showing black\n"},
        {"text.jpg", "StartImage = text.jpg: not a JPEG file (no known signature); showing black\n"},
        {"square.jpg", "StartImage = square.jpg: the picture is 256 x 256, not 512 x 256; showing black\n"},
        {"wide.jpg", "StartImage = wide.jpg: the picture is 1024 x 256, not 512 x 256; showing black\n"},
    };
    const std::vector<uint32_t> black(512 * 256, 0);
    for (const Case& c : cases) {
        testing::internal::CaptureStdout(); // libjpeg's complaint about text.jpg
        testing::internal::CaptureStderr();
        ZEB_Setting startImage;
        startImage.value = c.name;
        startImage.place = "Engine.ini:2: [OPTIONS] StartImage";
        ZEB_Surface* picture = LoadStartPicture(startImage, "zebplayer");
        const std::string errors = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(picture->width, 512) << c.name;
        ASSERT_EQ(picture->height, 256) << c.name;
        // The pixels are copied out so that the surface can be deleted before the comparisons.
        const std::vector<uint32_t> got(picture->pixels, picture->pixels + 512 * 256);
        delete picture;
        if (c.message[0] == '\0') {
            EXPECT_EQ(got, StartPixels()) << c.name;
            EXPECT_EQ(errors, "") << c.name;
        } else {
            EXPECT_EQ(got, black) << c.name;
            // Searched for rather than compared whole, as the message may have the program's name
            // and the setting's place in front of it.
            EXPECT_NE(errors.find(c.message), std::string::npos) << c.name << ": " << errors;
        }
    }
}

TEST_F(PlayerTest, WronglySizedStartPictureRunsInBlack)
{
    WriteJpeg("square.jpg", 256, 256, 200, 120, 40);
    WriteIni("square.jpg", "script.txt");
    eventsAtPoll[3] = KeyPress(DisplayKey::Escape); // after 4 fade frames
    eventsAtPoll[5] = KeyPress(DisplayKey::Escape); // after 1 demo frame
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlayerMain(), 0);
    // The capture only keeps the expected complaint out of the test's own output; its wording is
    // checked in the test above.
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(record.shown.size(), 1u + 4u + 1u);
    // The demo's frame belongs to this check too: the script clears the screen, so it is black
    // like the rest.
    for (const FakeDisplayPlatform::Shown& shown : record.shown)
        EXPECT_EQ(shown.checksum, ChecksumOf(std::vector<uint32_t>(512 * 256, 0)));
}

TEST_F(PlayerTest, WithoutDisplayNothingIsLoaded)
{
    platform->failFullScreen = true;
    // The missing script acts as a tripwire: returning -1 at all shows that the display is opened
    // before the script is loaded.
    WriteIni("start.jpg", "no-such-script.txt"); // loading it would end the program
    EXPECT_EQ(PlayerMain(), -1);
    EXPECT_EQ(Display, nullptr);
    EXPECT_EQ(ScreenSurface, nullptr);
    EXPECT_EQ(DemoEngine, nullptr);
    EXPECT_TRUE(record.shown.empty());
}

// PlayerMain returns with the engine, screen and display still alive, and the exit handler is what
// frees them. It must leave the globals null, since it is called again below and once more by
// TearDown.
TEST_F(PlayerTest, ExitHandlerReleasesEverythingOnce)
{
    eventsAtPoll[0] = KeyPress(DisplayKey::Escape);
    eventsAtPoll[1] = KeyPress(DisplayKey::Escape);
    EXPECT_EQ(PlayerMain(), 0);
    EXPECT_NE(DemoEngine, nullptr);
    EXPECT_NE(ScreenSurface, nullptr);
    EXPECT_FALSE(record.deleted);
    ReleaseAtExit();
    EXPECT_EQ(DemoEngine, nullptr);
    EXPECT_EQ(ScreenSurface, nullptr);
    EXPECT_EQ(Display, nullptr);
    EXPECT_TRUE(record.deleted);
    ReleaseAtExit();
}


// Three stages of the start-up fail in turn: a script that is not there, a script with nothing but
// an empty box section, and no Engine.ini at all.
TEST_F(PlayerTest, ScriptAndConfigurationFailuresEndTheProgram)
{
    WriteIni("start.jpg", "no-such-script.txt");
    EXPECT_FATAL(PlayerMain(), "Error:Script non trouvé!!\n$");

    std::ofstream("invalid.txt") << "[ZEB_FX_Generator]\n[/ZEB_FX_Generator]\n";
    WriteIni("start.jpg", "invalid.txt");
    EXPECT_FATAL(PlayerMain(), "Error:Script non valide!!\n$");

    std::remove("Engine.ini");
    EXPECT_FATAL(PlayerMain(), "^Fichier Engine.ini introuvable!!\n$");
}

// Each mistake a new author makes ends the run with the message the player always
// printed on standard output, and names its place on standard error.
TEST_F(PlayerTest, LoadErrorsKeepTheirMessageAndNameTheirPlace)
{
    const std::string clean = ClearScript;
    // Returns a changed copy, as the text is taken by value. Only the first match is replaced, and
    // it has to exist: with no match, replace throws std::out_of_range.
    const auto in = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const auto with = [&](const std::string& from, const std::string& to) { return in(clean, from, to); };
    const std::string picture = with("[ZEB_Surface]\n", "[ZEB_Surface]\nZEB_Picture pic \"pic.jpg\"\n");
    // A 54-byte BMP header that is zero but for its signature and its bit count: 2 + 26 bytes lead
    // to offset 28, where 0x20 says 32 bits a pixel, and 25 zeros fill the rest. The strings are
    // built with explicit lengths because a plain literal would end at its first zero.
    const std::string header32(std::string("BM") + std::string(26, '\0') + std::string("\x20", 1) +
                               std::string(25, '\0'));
    const std::string ini = "[OPTIONS]\nStartImage = start.jpg\nDuration = 1\n[ZEB_SCRIPT]\nFileName = script.txt\n"
                            "[ZEB_ZIK]\nType = 0\nBPM = 133\n";
    struct Case {
        const char* what;
        std::string ini, script;
        std::string file, bytes; // one more file, if named
        std::string out;         // standard output, exactly
        std::string err;         // a line standard error holds
        int status;
    };
    // The cases with status 1 stop while loading; the last two only warn and run to the end, with
    // nothing on standard output. The cases about upper and lower case need a file system that
    // tells the two apart.
    const Case cases[] = {
        {"a misspelt soundtrack", in(ini, "Type = 0", "Type = 1\nFileName = zik.mp3"), clean, "Zik.mp3", "x",
         "Error:mpega.library sound error or mp3 not found !\n",
         "Engine.ini:8: [ZEB_ZIK] FileName: zik.mp3: cannot be read: no such file (there is Zik.mp3: names are "
         "case-sensitive)\n",
         1},
        {"a section without its closing word", ini, with("[/ZEB_Surface]\n", ""), "", "",
         "Error:Script non valide!!\n",
         "script.txt:7: [ZEB_Surface]: no closing word [/ZEB_Surface] before [CABLAGE] of line 8: the section runs "
         "to the end of the script\n",
         1},
        {"a box section without its closing word", ini, with("[/ZEB_FX_Generator]\n", ""), "", "",
         "Error:[ZEB_FX_Generator] : Type de FXBOX inconnu!! : ZEB_FnctSin\n",
         "script.txt:1: [ZEB_FX_Generator]: no closing word [/ZEB_FX_Generator] before [ZEB_Fonction] of line 3: "
         "'ZEB_FnctSin' of line 4 was read as a box type\n",
         1},
        {"a keyword that is no type", ini, with("ZEB_BoxClearSurface", "ZEB_BoxClear"), "", "",
         "Error:[ZEB_FX_Generator] : Type de FXBOX inconnu!! : ZEB_BoxClear\n",
         "script.txt:2: box 'clear' (ZEB_BoxClear): 'ZEB_BoxClear' is no box type\n", 1},
        {"a declaration missing its text", ini, with("on 0 0 0 1", "on"), "", "", "Error:Script non valide!!\n",
         "script.txt:5: function 'on' (ZEB_FnctSin): no parameter text after the name: the next line, "
         "[/ZEB_Fonction], was taken for it, so the section did not end there: the section runs to the end of the "
         "script\n",
         1},
        {"a 32-bit BMP", ini, in(picture, "pic.jpg", "pic.bmp"), "pic.bmp", header32,
         "Error:Impossible de charger le fichier pic.bmp\n",
         "script.txt:8: surface 'pic' (ZEB_Picture): pic.bmp: 32-bit BMP: only 24-bit is read\n", 1},
        {"a PNG named .jpg", ini, picture, "pic.jpg", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, 'x'),
         "JPEG Fatal Error\nError:Impossible de charger le fichier pic.jpg\n",
         "script.txt:8: surface 'pic' (ZEB_Picture): pic.jpg: not a JPEG file (PNG signature)\n", 1},
        {"a wrong-case script name", ini, "", "Script.txt", clean, "Error:Script non trouvé!!\n",
         "Engine.ini:5: [ZEB_SCRIPT] FileName: script.txt: cannot read the script: no such file (there is "
         "Script.txt: names are case-sensitive)\n",
         1},
        {"a missing start picture", in(ini, "start.jpg", "Start.jpg"), clean, "", "", "",
         "zebplayer: Engine.ini:2: [OPTIONS] StartImage = Start.jpg: cannot read: no such file (there is start.jpg: "
         "names are case-sensitive); showing black\n",
         0},
        {"a BPM of 0", in(ini, "BPM = 133", "BPM = 0"), clean, "", "", "",
         "zebplayer: Engine.ini:8: warning: [ZEB_ZIK] BPM = 0: the tempo must be a positive finite number", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp or the case before may have left a script.txt, and the wrong-case script name only
        // fails if there is none.
        std::remove("script.txt");
        std::ofstream("Engine.ini") << c.ini;
        if (!c.script.empty()) std::ofstream("script.txt") << c.script;
        // Binary mode, as the bytes hold zeros and line ends that must arrive unchanged. The
        // temporary stream closes at the end of the statement, so the file is complete before the
        // run.
        if (!c.file.empty()) std::ofstream(c.file, std::ios::binary) << c.bytes;
        const ExitRecord run = RunToExit([] { PlayerMain(); });
        // Removed before the checks so that the next case finds only its own files: a Script.txt
        // or Zik.mp3 left behind could change the hint in a later message.
        if (!c.file.empty()) std::remove(c.file.c_str());
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

} // namespace
