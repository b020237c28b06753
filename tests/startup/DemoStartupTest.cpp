// The start-up layer: Engine.ini read into the settings record, the demo's length,
// opening and closing a demo folder, and the demo check with its errors and
// warnings.
#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_Services.h"
#include "engine/ZEB_DemoEngine.h"
#include "music/Mp3Fixture.h"
#include "music/ZEB_Music.h"
#include "startup/ZEB_Demo.h"
#include "startup/ZEB_DemoCheck.h"
#include "support/JpegFixture.h"
#include "support/RecordingSoundtrack.h"
#include "surface/ZEB_Surface.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Drives the start-up path on small demos written for the occasion: Engine.ini is read into a
// settings record, the record chooses the soundtrack and gives the length, and opening, starting
// and closing a demo set and release the program's shared state. The fixture tests write their
// files by relative name into a scratch folder and share global services, tempo and clock, so its
// teardown puts these back. The check is tested from both ends: whole folders go through the
// checking child process, and report texts go straight to the reader that turns a child's output
// back into problems. Most expected messages are compared by their beginning.
constexpr const char* CleanScript = "[ZEB_FX_Generator]\nZEB_BoxClearSurface clear\n[/ZEB_FX_Generator]\n"
                                    "[ZEB_Fonction]\nZEB_FnctSin on 0 0 0 1\n[/ZEB_Fonction]\n"
                                    "[ZEB_Surface]\n[/ZEB_Surface]\n"
                                    "[CABLAGE]\nclear OUT on on\n[/CABLAGE]\n";

// A scratch folder as the current one, a virtual clock and the MP3 soundtrack
// (no sound device) as the services.
class DemoStartup : public testing::Test {
protected:
    void SetUp() override { InstallServices({.clock = &clock, .soundtrack = Mp3Soundtrack()}); }
    void TearDown() override
    {
        CloseDemo();
        InstallServices({});
        ResetProgramState(false);
    }

    static void Write(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
    static void WriteStartPicture()
    {
        WriteJpeg("start.jpg", 512, 256, JpegOptions{}, std::vector<unsigned char>(512 * 256 * 3, 90));
    }

    CurrentScratchFolder folder;
    ZEB_VirtualClock clock;
};

// Each problem ends in a newline, so an empty list gives an empty text and two lists can be
// compared as one string.
std::string Lines(const std::vector<ZEB_CheckProblem>& problems)
{
    std::string text;
    for (const ZEB_CheckProblem& problem : problems) text += FormatProblem(problem) + "\n";
    return text;
}

TEST_F(DemoStartup, SettingsAreReadOnceWithTheirLinesAndChooseTheSoundtrack)
{
    Write("Engine.ini", "[OPTIONS]\n"              // 1
                        "StartImage = start.jpg\n" // 2
                        "Duration = 12.5\n"        // 3
                        "[ZEB_SCRIPT]\n"           // 4
                        "FileName = demo.txt\n"    // 5
                        "[ZEB_ZIK]\n"              // 6
                        "Type = 1\n"               // 7
                        "FileName = zik.mp3\n"     // 8
                        "BPM = 93.5\n");           // 9
    const ZEB_DemoSettings settings = ReadDemoSettings();
    struct Case {
        const ZEB_Setting& setting;
        const char* value;
        int line;
        const char* place;
    };
    const Case cases[] = {
        {settings.startImage, "start.jpg", 2, "Engine.ini:2: [OPTIONS] StartImage"},
        {settings.duration, "12.5", 3, "Engine.ini:3: [OPTIONS] Duration"},
        {settings.script, "demo.txt", 5, "Engine.ini:5: [ZEB_SCRIPT] FileName"},
        {settings.soundtrackType, "1", 7, "Engine.ini:7: [ZEB_ZIK] Type"},
        {settings.soundtrackFile, "zik.mp3", 8, "Engine.ini:8: [ZEB_ZIK] FileName"},
        {settings.tempo, "93.5", 9, "Engine.ini:9: [ZEB_ZIK] BPM"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.setting.given) << c.place;
        EXPECT_EQ(c.setting.value, c.value) << c.place;
        EXPECT_EQ(c.setting.line, c.line) << c.place;
        EXPECT_EQ(c.setting.place, c.place);
    }
    EXPECT_TRUE(settings.soundtrack.mp3);
    EXPECT_EQ(settings.soundtrack.fileName, "zik.mp3");
    EXPECT_EQ(settings.soundtrack.tempo, 93.5);
    EXPECT_EQ(settings.soundtrack.place, "Engine.ini:8: [ZEB_ZIK] FileName");

    // What the soundtrack settings choose, as the soundtrack start reads them.
    struct Choice {
        const char* zik;
        bool mp3;
        double tempo;
    };
    const Choice choices[] = {
        {"Type = 1\nFileName = a.mp3", true, 140.0}, // no BPM: the beat clock's default
        {"Type = 0\nFileName = a.mp3\nBPM = 120", false, 120.0},
        {"Type = 2\nBPM = 120abc", false, 120.0},
        {"Type = 1x\nFileName = a.mp3\nBPM = fast", true, 140.0},
        {"Type = mp3\nFileName = a.mp3", false, 140.0},
        {"Type = 4294967297\nFileName = a.mp3", false, 140.0}, // no wrap to 1
        {"", false, 140.0},
    };
    for (const Choice& c : choices) {
        Write("Engine.ini", std::string("[OPTIONS]\n[ZEB_ZIK]\n") + c.zik + "\n");
        const ZEB_DemoSettings read = ReadDemoSettings();
        EXPECT_EQ(read.soundtrack.mp3, c.mp3) << c.zik;
        EXPECT_EQ(read.soundtrack.tempo, c.tempo) << c.zik;
    }
    // A missing key stands at its section's line, or nowhere without one.
    EXPECT_FALSE(ReadDemoSettings().script.given);
    EXPECT_EQ(ReadDemoSettings().script.line, 0);
    EXPECT_EQ(ReadDemoSettings().tempo.line, 2);
}

TEST_F(DemoStartup, DurationIsALengthOrNamedInItsError)
{
    struct Case {
        const char* line; // in [OPTIONS]; empty: none
        int result;
        double seconds;
        const char* message;
    };
    const Case cases[] = {
        {"", 0, 283.0, ""},
        {"Duration = 20", 0, 20.0, ""},
        {"Duration = 12.5", 0, 12.5, ""},
        {"Duration = 86400", 0, 86400.0, ""},
        {"Duration = 0", 1, 0, "Duration = 0"},
        {"Duration = -3", 1, 0, "Duration = -3"},
        {"Duration = 20s", 1, 0, "Duration = 20s"},
        {"Duration = abc", 1, 0, "Duration = abc"},
        {"Duration = 1e9", 1, 0, "Duration = 1e9"},
        {"Duration = nan", 1, 0, "Duration = nan"},
        {"Duration = music", 1, 0, "Duration = music, but there is no soundtrack"},
    };
    for (const Case& c : cases) {
        Write("Engine.ini",
              std::string("[OPTIONS]\n") + c.line + "\n[ZEB_SCRIPT]\nFileName = script.txt\n[ZEB_ZIK]\nType = 0\n");
        const ZEB_DemoSettings settings = ReadDemoSettings();
        Mp3Soundtrack()->Choose(settings.soundtrack);
        double seconds = -1.0;
        ZEB_CheckProblem problem;
        EXPECT_EQ(DemoLengthSeconds(settings, Mp3Soundtrack(), &seconds, &problem), c.result) << c.line;
        if (c.result == 0) {
            EXPECT_EQ(seconds, c.seconds) << c.line;
        } else {
            EXPECT_EQ(seconds, -1.0) << c.line;
            EXPECT_EQ(FormatProblem(problem).rfind(std::string("Engine.ini:2: error: [OPTIONS] ") + c.message, 0), 0u)
                << FormatProblem(problem);
        }
    }
    // "music" is the length of the soundtrack chosen, capped at a day.
    const std::string tone = MakeToneMp3(folder / "tone", 44100, 2, 0.5, 440.0);
    Write("Engine.ini", "[OPTIONS]\nDuration = music\n[ZEB_ZIK]\nType = 1\nFileName = " + tone + "\n");
    const ZEB_DemoSettings settings = ReadDemoSettings();
    Mp3Soundtrack()->Choose(settings.soundtrack);
    double seconds = -1.0;
    ZEB_CheckProblem problem;
    EXPECT_EQ(DemoLengthSeconds(settings, Mp3Soundtrack(), &seconds, &problem), 0) << FormatProblem(problem);
    EXPECT_EQ(seconds, MusicLengthSeconds(tone.c_str()));
    EXPECT_NEAR(seconds, 0.5, 0.06);
}

TEST_F(DemoStartup, OpeningResetsTheProgramStateAndClosingReleasesIt)
{
    WriteStartPicture();
    Write("script.txt", CleanScript);
    Write("Engine.ini", "[OPTIONS]\nStartImage = start.jpg\nDuration = 2\n[ZEB_SCRIPT]\nFileName = script.txt\n"
                        "[ZEB_ZIK]\nType = 0\nBPM = 120\n");
    // What a run before left behind.
    clock.Set(5000);
    MusicTempo = 99.0;
    MusicStartTick = 4000;
    BeatPattern = 7;

    ZEB_CheckProblem problem;
    ASSERT_EQ(OpenDemo(ZEB_DemoOpening(), &problem), 0) << FormatProblem(problem);
    EXPECT_EQ(clock.Ticks(), 0);
    EXPECT_EQ(MusicTempo, 140.0) << "the soundtrack's start sets the tempo, not the opening";
    EXPECT_EQ(MusicStartTick, 0);
    EXPECT_EQ(BeatPattern, 0);
    ASSERT_NE(DemoEngine, nullptr);
    ASSERT_NE(ScreenSurface, nullptr);
    EXPECT_EQ(ScreenSurface->width, 512);
    EXPECT_EQ(DemoEngine->BoxCount(), 1);
    EXPECT_EQ(DemoSettings().script.value, "script.txt");
    EXPECT_EQ(DemoSeconds(), 2.0);
    EXPECT_EQ(DemoLastTick(), 100);

    // The run: the stopwatch from the start, the end at the length.
    StartDemo();
    EXPECT_EQ(MusicTempo, 120.0);
    clock.Set(100);
    EXPECT_FALSE(DemoEnded());
    clock.Set(101);
    EXPECT_TRUE(DemoEnded());

    CloseDemo();
    EXPECT_EQ(DemoEngine, nullptr);
    EXPECT_EQ(ScreenSurface, nullptr);
    EXPECT_EQ(DemoSettings().script.value, "");
    CloseDemo(); // again: nothing left to release

    // An opening that keeps the clock and waits for the script.
    clock.Set(77);
    ZEB_DemoOpening kept;
    kept.restartClock = false;
    kept.loadScript = false;
    ASSERT_EQ(OpenDemo(kept, &problem), 0);
    EXPECT_EQ(clock.Ticks(), 77) << "a clock that counts on is left alone";
    EXPECT_EQ(DemoEngine, nullptr) << "the script waits for LoadDemoScript";

    // A Duration that is no length, or a folder that cannot be entered, open nothing.
    Write("Engine.ini", "[OPTIONS]\nDuration = soon\n[ZEB_SCRIPT]\nFileName = script.txt\n");
    EXPECT_EQ(OpenDemo(ZEB_DemoOpening(), &problem), 1);
    EXPECT_EQ(FormatProblem(problem).rfind("Engine.ini:2: error: [OPTIONS] Duration = soon", 0), 0u);
    EXPECT_EQ(ScreenSurface, nullptr);
    EXPECT_EQ(DemoEngine, nullptr);
    ZEB_DemoOpening elsewhere;
    elsewhere.folder = folder / "nowhere";
    EXPECT_EQ(OpenDemo(elsewhere, &problem), 1);
    EXPECT_EQ(FormatProblem(problem).rfind("error: cannot enter " + elsewhere.folder + ": ", 0), 0u)
        << FormatProblem(problem);
}

// Every loading error comes back to the opening as a value when it keeps them,
// with the message a plain run ends with, the demo closed and the process going
// on; a plain opening still ends with that message and status.
TEST_F(DemoStartup, LoadingErrorsComeBackToTheOpeningAsValues)
{
    const std::string ini = "[ZEB_SCRIPT]\nFileName = script.txt\n";
    const std::string objects = "[ZEB_FX_Generator]\nZEB_BoxObjet3D o none.lwo 0 0\n[/ZEB_FX_Generator]\n";
    const struct {
        const char* what;
        std::string engineIni, script, message;
    } cases[] = {
        {"no Engine.ini", "", "", "Fichier Engine.ini introuvable!!"},
        {"a line before any section", "Duration = 2\n", "",
         "Fichier Engine.ini non valide!! vérifier les noms de section"},
        {"no script named", "[OPTIONS]\nDuration = 2\n", "", "Script non trouvé!!"},
        {"a script that is missing", ini, "", "Script non trouvé!!"},
        {"a section never closed", ini, "[ZEB_FX_Generator]\n", "Script non valide!!"},
        {"an unknown box type", ini, "[ZEB_FX_Generator]\nZEB_BoxNone b\n[/ZEB_FX_Generator]\n",
         "[ZEB_FX_Generator] : Type de FXBOX inconnu!! : ZEB_BoxNone"},
        {"a box over its limit", ini, "[ZEB_FX_Generator]\nZEB_BoxParticules p 9999999\n[/ZEB_FX_Generator]\n",
         "ZEB_BoxParticules: 9999999 particles, over the limit of 5000"},
        {"an object that is missing", ini, objects, "ca chie! -> impossible d'ouvrir le fichier: none.lwo"},
        {"a picture that is missing", ini,
         "[ZEB_FX_Generator]\n[/ZEB_FX_Generator]\n[ZEB_Fonction]\n[/ZEB_Fonction]\n"
         "[ZEB_Surface]\nZEB_Picture p \"none.jpg\"\n[/ZEB_Surface]\n",
         "Impossible de charger le fichier none.jpg"},
        {"a keys file in a folder that is missing", ini,
         "[ZEB_FX_Generator]\n[/ZEB_FX_Generator]\n[ZEB_Fonction]\nZEB_FnctKeys k \"none/k.keys\"\n[/ZEB_Fonction]\n",
         "[ZEB_Fonction] : keys file not valid: none/k.keys"},
    };
    ZEB_DemoOpening keeping;
    keeping.keepLoadErrors = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("Engine.ini");
        std::remove("script.txt");
        if (!c.engineIni.empty()) Write("Engine.ini", c.engineIni);
        if (!c.script.empty()) Write("script.txt", c.script);
        ZEB_CheckProblem problem;
        testing::internal::CaptureStderr();
        EXPECT_EQ(OpenDemo(keeping, &problem), 1);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(problem.message.rfind(c.message, 0), 0u) << problem.message;
        EXPECT_EQ(DemoEngine, nullptr);
        EXPECT_EQ(ScreenSurface, nullptr);
        // The same failure beside a running demo: the loaded engine is released.
        ZEB_LoadedDemo loaded;
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadDemoBeside(&loaded, &problem), 1);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded.engine, nullptr);
    }
    // A plain opening ends as a run does.
    EXPECT_EXIT(
        {
            ZEB_CheckProblem problem;
            OpenDemo(ZEB_DemoOpening(), &problem);
        },
        testing::ExitedWithCode(1), "");
}

// One move of the demo's time reaches every clock: the functions' time, the run's
// end, the beat clock and (when asked) the sound, from the tick of the move on.
TEST_F(DemoStartup, SetDemoTimeMovesEveryClockAndTheSoundTogether)
{
    RecordingSoundtrack sound;
    InstallServices({.clock = &clock, .soundtrack = &sound});
    Write("script.txt", CleanScript);
    Write("Engine.ini", "[OPTIONS]\nDuration = 2\n[ZEB_SCRIPT]\nFileName = script.txt\n");
    ZEB_CheckProblem problem;
    ASSERT_EQ(OpenDemo(ZEB_DemoOpening(), &problem), 0) << FormatProblem(problem);
    StartDemo();
    MusicTempo = 120.0; // a row every 3.125 ticks
    clock.Set(5000);
    ASSERT_TRUE(DemoEnded());

    struct Case {
        int32_t ticks;
        bool play;  // the sound is heard from there
        bool ended; // a frame there is past the 2 s (100 ticks) of the demo
    };
    const Case cases[] = {{60, true, false}, {100, false, false}, {101, true, true}, {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        clock.Advance(37);
        sound.calls.clear();
        SetDemoTime(*DemoEngine, c.ticks, c.play ? &sound : nullptr);
        for (const int32_t later : {0, 1}) {
            const int32_t now = c.ticks + later;
            EXPECT_EQ(DemoEngine->TimeTicks(), now);
            EXPECT_EQ(TicksSince(MusicStartTick), static_cast<uint32_t>(now));
            UpdateBeatClock();
            const BeatPosition beat = BeatPositionAt(static_cast<uint32_t>(now));
            EXPECT_EQ(BeatPattern * 64 + BeatRow, beat.pattern * 64 + beat.row);
            EXPECT_EQ(DemoEnded(), c.ended || now == 101);
            clock.Advance(1);
        }
        EXPECT_EQ(sound.calls, c.play ? std::vector<std::string>{"PlayFrom " + std::to_string(c.ticks)}
                                      : std::vector<std::string>{});
    }
    CloseDemo(); // its engine stops the soundtrack, which ends here
}

TEST(SoundtrackSettings, TempoAndTypeThatCannotWorkAreNamed)
{
    struct Case {
        const char* zik;     // the [ZEB_ZIK] section's lines
        const char* problem; // the one problem as the check prints it, or empty for none
    };
    // nan, inf and 1e999 do read as numbers, the last overflowing to infinity, so they fail as
    // tempos that are not finite; fast fails earlier, as no number, and is quoted. 99999999999 is
    // whole but beyond a 32-bit integer, whose largest value is 2147483647, and gets the same
    // message as text.
    const Case cases[] = {
        {"Type = 0\nBPM = 140", ""},
        {"Type = 0\nBPM = 93.5", ""},
        {"Type = 0", ""}, // no BPM: the tempo keeps its default
        {"Type = 1\nFileName = a.mp3\nBPM = 120", ""},
        {"BPM = 0", "warning: [ZEB_ZIK] BPM = 0: the tempo must be a positive finite number"},
        {"BPM = -120", "warning: [ZEB_ZIK] BPM = -120: the tempo must be a positive finite number"},
        {"BPM = nan", "warning: [ZEB_ZIK] BPM = nan: the tempo must be a positive finite number"},
        {"BPM = inf", "warning: [ZEB_ZIK] BPM = inf: the tempo must be a positive finite number"},
        {"BPM = 1e999", "warning: [ZEB_ZIK] BPM = 1e999: the tempo must be a positive finite number"},
        {"BPM = fast", "warning: [ZEB_ZIK] BPM = \"fast\" is not a number"},
        {"Type = mp3", "warning: [ZEB_ZIK] Type = \"mp3\" is not a whole number; no soundtrack plays"},
        {"Type = 99999999999", "warning: [ZEB_ZIK] Type = \"99999999999\" is not a whole number; no soundtrack plays"},
        {"Type = 1\nBPM = 120", "error: [ZEB_ZIK] Type = 1 but no FileName names the MP3 file"},
    };
    // This test has no scratch folder, so it passes an explicit path; the process number keeps
    // test processes running at the same time from writing the same file.
    const std::string path = testing::TempDir() + "zeb-settings-" + std::to_string(getpid()) + ".ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zik);
        std::ofstream(path) << "[OPTIONS]\nStartImage = s.jpg\n[ZEB_ZIK]\n" << c.zik << "\n";
        const std::vector<ZEB_CheckProblem> problems = SoundtrackSettingProblems(ReadDemoSettings(path.c_str()));
        if (*c.problem == '\0') {
            EXPECT_TRUE(problems.empty()) << Lines(problems);
        } else {
            ASSERT_EQ(problems.size(), 1u);
            // Named at the setting's line: the section's first line, 4.
            EXPECT_EQ(FormatProblem(problems[0]).rfind(path + ":4: " + c.problem, 0), 0u) << Lines(problems);
        }
    }
    std::remove(path.c_str());
}

// A demo as an author gets it wrong: errors where a plain run stops or the script
// cannot work, warnings for what the run survives; each at its file and line.
TEST_F(DemoStartup, TheCheckTellsErrorsFromWarningsAtTheirPlaces)
{
    WriteStartPicture();
    const std::string wired = "[ZEB_FX_Generator]\n"        // 1
                              "ZEB_BoxClearSurface clear\n" // 2
                              "ZEB_BoxCopier idle\n"        // 3 never wired
                              "[/ZEB_FX_Generator]\n"       // 4
                              "[ZEB_Fonction]\n"            // 5
                              "ZEB_FnctSin on 0 0 0 1\n"    // 6
                              "[/ZEB_Fonction]\n"           // 7
                              "[ZEB_Surface]\n"             // 8
                              "[/ZEB_Surface]\n"            // 9
                              "[CABLAGE]\n"                 // 10
                              "clear OUT on on\n"           // 11
                              "ghost OUT on on\n"           // 12 ends a run
                              "[/CABLAGE]\n";
    struct Case {
        const char* what;
        std::string ini, script;
        std::vector<std::string> report; // the check's lines, in order
    };
    const std::string ini =
        "[OPTIONS]\nStartImage = start.jpg\n[ZEB_SCRIPT]\nFileName = demo.txt\n[ZEB_ZIK]\nType = 0\n";
    ScratchFolder outside;
    Write(outside / "height.keys", "0:0 1\n");
    ASSERT_EQ(symlink((outside / "height.keys").c_str(), "height.keys"), 0);
    char* resolved = realpath((outside / "height.keys").c_str(), nullptr);
    ASSERT_NE(resolved, nullptr);
    const std::string outsideFile = resolved;
    std::free(resolved);
    const Case cases[] = {
        {"clean", ini, CleanScript, {}},
        // A byte-order mark an editor saved before the first word is no part of it.
        {"a byte-order mark at the start", ini, std::string("\357\273\277") + CleanScript, {}},
        {"a wiring error and an idle box",
         ini,
         wired,
         {"demo.txt:3: warning: box 'idle' (ZEB_BoxCopier) is never wired",
          "demo.txt:12: error: undefined box 'ghost' (the run stops here)"}},
        {"warnings only: no start picture, a tempo of 0",
         "[OPTIONS]\nStartImage = none.jpg\n[ZEB_SCRIPT]\nFileName = demo.txt\n[ZEB_ZIK]\nBPM = 0\n",
         CleanScript,
         {"Engine.ini:2: warning: [OPTIONS] StartImage = none.jpg: cannot read: no such file (a 512 x 256 JPEG)",
          "Engine.ini:6: warning: [ZEB_ZIK] BPM = 0: the tempo must be a positive finite number of beats per minute; "
          "the tracker functions cannot follow it"}},
        {"a missing soundtrack and script",
         "[OPTIONS]\nStartImage = start.jpg\n[ZEB_SCRIPT]\nFileName = Demo.txt\n[ZEB_ZIK]\nType = 1\nFileName = "
         "zik.mp3\n",
         CleanScript,
         {"Engine.ini:4: error: [ZEB_SCRIPT] FileName = Demo.txt: cannot be read: no such file (there is demo.txt: "
          "names are case-sensitive)",
          "Engine.ini:7: error: [ZEB_ZIK] FileName = zik.mp3: cannot be read: no such file"}},
        // The engine's loading ends the checking child: its reason, then the message it ends with.
        {"an unknown keyword",
         ini,
         "[ZEB_FX_Generator]\nZEB_BoxNoSuch nope\n[/ZEB_FX_Generator]\n",
         {"demo.txt:2: error: box 'nope' (ZEB_BoxNoSuch): 'ZEB_BoxNoSuch' is no box type",
          "error: [ZEB_FX_Generator] : Type de FXBOX inconnu!! : ZEB_BoxNoSuch"}},
        {"a keys file linked out of the demo folder",
         ini,
         "[ZEB_FX_Generator]\nZEB_BoxClearSurface clear\n[/ZEB_FX_Generator]\n[ZEB_Fonction]\n"
         "ZEB_FnctKeys height \"height.keys\"\n[/ZEB_Fonction]\n",
         {"demo.txt:5: error: function 'height' (ZEB_FnctKeys): the keys file height.keys leads to " + outsideFile +
              ", outside the demo folder",
          "error: [ZEB_Fonction] : keys file not valid"}},
        // What a box prints as it loads stays out of the check's report, and off
        // standard output; it is listed only when the load fails.
        {"a box's complaint in a load that goes on",
         ini,
         "[ZEB_FX_Generator]\nZEB_BoxSprite s mul\n[/ZEB_FX_Generator]\n[ZEB_Fonction]\nZEB_FnctSin on 0 0 0 1\n"
         "[/ZEB_Fonction]\n[ZEB_Surface]\nZEB_Surface p 8 8\n[/ZEB_Surface]\n[CABLAGE]\ns OUT p on on on on on "
         "on\n[/CABLAGE]\n",
         {"demo.txt:2: warning: box 's' (ZEB_BoxSprite) has no mode 'mul'"}},
        {"a box's complaint in a load that fails",
         ini,
         "[ZEB_FX_Generator]\nZEB_BoxSprite s mul\nZEB_BoxNoSuch nope\n[/ZEB_FX_Generator]\n",
         {"demo.txt:3: error: box 'nope' (ZEB_BoxNoSuch): 'ZEB_BoxNoSuch' is no box type",
          "error: ZEB_BoxSprite unvalid MODE !! Error !!",
          "error: [ZEB_FX_Generator] : Type de FXBOX inconnu!! : ZEB_BoxNoSuch"}},
        {"a broken section",
         ini,
         "[ZEB_FX_Generator]\nZEB_BoxClearSurface clear\n",
         {"demo.txt:1: error: [ZEB_FX_Generator]: no closing word", "error: Script non valide!!"}},
        // What the settings hold is reported even when the script's loading ends the check.
        {"a broken section after warnings",
         "[OPTIONS]\n[ZEB_SCRIPT]\nFileName = demo.txt\n[ZEB_ZIK]\nBPM = 0\n",
         "[ZEB_Fonction]\n",
         {"Engine.ini:1: warning: [OPTIONS] StartImage is missing", "Engine.ini:5: warning: [ZEB_ZIK] BPM = 0",
          "demo.txt: error: no [ZEB_FX_Generator] section: its opening word is missing", "error: Script non valide!!"}},
    };
    // The same for the tools (zebrender --check, alone in the process) and for the
    // author mode (beside a playing demo).
    for (const bool alone : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (alone ? ", alone" : ", beside a demo"));
            Write("Engine.ini", c.ini);
            Write("demo.txt", c.script);
            testing::internal::CaptureStdout();
            const ZEB_DemoCheck check = alone ? CheckDemoFolder("") : CheckDemoInThisProcess(Services().soundtrack);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
            const std::string report = Lines(check.problems);
            ASSERT_EQ(check.problems.size(), c.report.size()) << report;
            int errors = 0;
            for (size_t i = 0; i < c.report.size(); ++i) {
                EXPECT_EQ(FormatProblem(check.problems[i]).rfind(c.report[i], 0), 0u) << report;
                errors += check.problems[i].severity == ZEB_Severity::Error;
            }
            EXPECT_EQ(check.errors, errors) << report;
            EXPECT_EQ(check.warnings, static_cast<int>(c.report.size()) - errors) << report;
        }
    }

    // The caller comes back to its folder, and a folder that is not there is an
    // error of its own.
    const ZEB_DemoCheck elsewhere = CheckDemoFolder(folder / "nowhere");
    ASSERT_EQ(elsewhere.errors, 1) << Lines(elsewhere.problems);
    EXPECT_NE(elsewhere.problems[0].message.find("cannot enter the folder"), std::string::npos);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(std::string(here), folder.path);
}

TEST_F(DemoStartup, TheCheckNamesKeysWhereNoLineReadingThemDraws)
{
    WriteStartPicture();
    // 120 BPM over 30 s: 16 rows a second, rows 0 to 479; 'early' opens patterns 1
    // and 2, rows 64 to 191.
    Write("Engine.ini", "[OPTIONS]\nStartImage = start.jpg\nDuration = 30\n[ZEB_SCRIPT]\nFileName = demo.txt\n"
                        "[ZEB_ZIK]\nType = 0\nBPM = 120\n");
    Write("demo.txt", "[ZEB_FX_Generator]\nZEB_BoxFader dim mul\nZEB_BoxFader flash add\n[/ZEB_FX_Generator]\n"
                      "[ZEB_Fonction]\nZEB_FnctSin on 0 0 0 1\nZEB_FnctIntervale early 1 2\n"
                      "ZEB_FnctKeys level \"level.keys\"\nZEB_FnctKeys gate \"gate.keys\"\n"
                      "ZEB_FnctKeys levelToo \"level.keys\"\n[/ZEB_Fonction]\n[ZEB_Surface]\n[/ZEB_Surface]\n"
                      "[CABLAGE]\n"
                      "dim OUT level early on\n"     // level counts only while early is open
                      "flash OUT levelToo gate on\n" // the same file, where gate opens the flash
                      "[/CABLAGE]\n");
    // Windows line ends number the lines alike.
    Write("level.keys", "# the level\r\n"
                        "0:0 1\r\n"  // 2: rows 0 to 31, before early opens and while gate is 0
                        "0:32 2\r\n" // 3: rows 32 to 79 reach into early's
                        "1:16 3\r\n" // 4: rows 80 to 191
                        "\r\n"
                        "3:0 4\r\n"   // 6: rows 192 to 255, after early closes
                        "4:0 5\r\n"   // 7: the flash draws from row 288 on
                        "9:0 6\r\n"); // 8: past the demo's end
    // A gate's keys always matter: they decide whether its line draws.
    Write("gate.keys", "0:0 0\n4:32 1\n");
    const ZEB_DemoCheck check = CheckDemoFolder("");
    EXPECT_EQ(Lines(check.problems), "level.keys:2: warning: key 0:0 lies where no line reading 'level' draws\n"
                                     "level.keys:6: warning: key 3:0 lies where no line reading 'level' draws\n"
                                     "level.keys:8: warning: key 9:0 lies where no line reading 'level' draws\n");
    EXPECT_EQ(check.errors, 0);
    // Without keys nothing is evaluated, and a script check alone places no keys.
    EXPECT_EQ(ScriptProblems("demo.txt").size(), 0u);
}

} // namespace
