// The key editor over the virtual clock and a demo folder with keys files: the
// cursor's row and time, setting, changing, removing and cycling keys, copying and
// pasting a pattern, each change in the file at once with its comments and one line
// on standard error, and the author mode's run taking the change without a reload.
#include "player/ZEB_KeyEditor.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_Files.h"
#include "engine/ZEB_DemoEngine.h"
#include "functions/ZEB_FnctKeys.h"
#include "music/Mp3Fixture.h"
#include "player/PlayerFixture.h"
#include "player/ZEB_KeyCurves.h"
#include "player/ZEB_LiveReload.h"
#include "player/ZEB_Overlay.h"
#include "player/ZEB_TimelineView.h"
#include "player/ZEB_Transport.h"
#include "startup/ZEB_Demo.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Two keys files read by three functions (two of them the same file).
constexpr const char* KeysScript = "[ZEB_FX_Generator]\nZEB_BoxClearSurface clear\n[/ZEB_FX_Generator]\n"
                                   "[ZEB_Fonction]\n"
                                   "ZEB_FnctSin on 0 0 0 1\n"
                                   "ZEB_FnctKeys cam \"cam.keys\"\n"
                                   "ZEB_FnctKeys glow \"glow.keys\"\n"
                                   "ZEB_FnctKeys camToo \"cam.keys\"\n"
                                   "[/ZEB_Fonction]\n"
                                   "[ZEB_Surface]\n[/ZEB_Surface]\n"
                                   "[CABLAGE]\nclear OUT on on cam glow camToo\n[/CABLAGE]\n";
constexpr const char* CamKeys = "# the camera's height\n"
                                "0:0 1\n"
                                "\n"
                                "# the drop\n"
                                "3:0 4 linear\n";

// A demo folder as the current directory, 120 beats a minute (a row is 3.125
// ticks, a pattern 200), the engine paused at tick 0 of a 10000-tick demo.
class KeyEditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        InstallServices({.clock = &clock});
        clock.Set(5000);
        MusicTempo = 120.0;
        MusicStartTick = 0;
        std::ofstream("script.txt") << KeysScript;
        std::ofstream("cam.keys") << CamKeys;
        std::ofstream("glow.keys") << "";
        ASSERT_EQ(engine.LoadScript("script.txt"), 0);
        engine.SetTimeTicks(0);
        transport = new ZEB_Transport(&engine, nullptr, 10000);
        transport->Pause();
        editor = new ZEB_KeyEditor(&engine);
    }
    void TearDown() override
    {
        delete editor;
        delete transport;
        CloseDemo();
        InstallServices({});
        ResetProgramState(false);
    }

    // Presses keys, "^C" for Control with C; returns what went to standard error.
    std::string Press(const std::vector<std::string>& keys)
    {
        testing::internal::CaptureStderr();
        for (const std::string& name : keys) {
            const bool control = name.size() == 2 && name[0] == '^';
            const DisplayKey key = KeyNamed(control ? name.substr(1) : name);
            EXPECT_TRUE(editor->HandleKey(key, control, *transport)) << name;
        }
        return testing::internal::GetCapturedStderr();
    }
    static DisplayKey KeyNamed(const std::string& name)
    {
        if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
            return static_cast<DisplayKey>(static_cast<int>(DisplayKey::Digit0) + (name[0] - '0'));
        const std::pair<const char*, DisplayKey> named[] = {
            {".", DisplayKey::Period},      {"-", DisplayKey::Minus},
            {"K", DisplayKey::K},           {"J", DisplayKey::J},
            {"C", DisplayKey::C},           {"V", DisplayKey::V},
            {"Enter", DisplayKey::Enter},   {"Back", DisplayKey::Backspace},
            {"Del", DisplayKey::Delete},    {"Up", DisplayKey::Up},
            {"Down", DisplayKey::Down},     {"PgUp", DisplayKey::PageUp},
            {"PgDn", DisplayKey::PageDown}, {"Left", DisplayKey::Left},
            {"Right", DisplayKey::Right},   {"Z", DisplayKey::Z},
            {"Y", DisplayKey::Y},
        };
        for (const auto& [text, key] : named)
            if (name == text) return key;
        ADD_FAILURE() << "no key " << name;
        return DisplayKey::Other;
    }
    // A frame at the transport's time, then the value of the named function.
    float ValueOf(const char* name)
    {
        transport->BeforeFrame();
        ZEB_Surface screen(512, 256);
        shown->RenderFrame(&screen);
        return shown->Function(shown->FindFunction(name))->GetValue();
    }
    void SeekToRow(int64_t row) { transport->Seek(FirstTickOfRow(row, MusicTempo)); }
    // The script loaded again into reloaded, which takes over as a reload's engine does.
    void TakeOver(ZEB_DemoEngine& reloaded)
    {
        ASSERT_EQ(reloaded.LoadScript("script.txt"), 0);
        reloaded.SetTimeTicks(transport->Now());
        transport->SetEngine(&reloaded);
        editor->SetEngine(&reloaded);
        shown = &reloaded;
    }

    CurrentScratchFolder folder;
    ZEB_VirtualClock clock;
    ZEB_DemoEngine engine;
    ZEB_DemoEngine* shown = &engine; // the engine whose values ValueOf reads
    ZEB_Transport* transport = nullptr;
    ZEB_KeyEditor* editor = nullptr;
};

TEST_F(KeyEditorTest, KOpensTheEditorAndItsKeysLeaveTheRestToTheTransport)
{
    EXPECT_FALSE(editor->HandleKey(DisplayKey::Down, false, *transport)) << "closed, the transport's";
    EXPECT_FALSE(editor->HandleKey(DisplayKey::Digit5, false, *transport));
    EXPECT_TRUE(editor->HandleKey(DisplayKey::K, false, *transport));
    EXPECT_TRUE(editor->Open());
    EXPECT_FALSE(editor->HandleKey(DisplayKey::P, false, *transport));
    EXPECT_FALSE(editor->HandleKey(DisplayKey::C, false, *transport)) << "C alone copies nothing";
    EXPECT_EQ(editor->Columns(), 3);

    // Columns wrap; the row keys move time, by rows and patterns, never before 0.
    struct Move {
        const char* key;
        int column;
        int64_t row;
    };
    const Move moves[] = {
        {"Right", 1, 0}, {"Right", 2, 0}, {"Right", 0, 0}, {"Left", 2, 0}, {"Left", 1, 0},
        {"Up", 1, 0},    {"Down", 1, 1},  {"Down", 1, 2},  {"PgDn", 1, 66}, {"Up", 1, 65},
        {"PgUp", 1, 1},  {"PgUp", 1, 0},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.key);
        Press({move.key});
        EXPECT_EQ(editor->Column(), move.column);
        EXPECT_EQ(ZEB_KeyEditor::CursorRowAt(transport->Now()), move.row);
        EXPECT_EQ(transport->Now(), FirstTickOfRow(move.row, MusicTempo));
        EXPECT_EQ(engine.TimeTicks(), transport->Now()) << "time follows the cursor";
    }
    EXPECT_TRUE(transport->Paused());
    Press({"K"});
    EXPECT_FALSE(editor->Open());
}

// Each change: the file at once, comments kept; one line on standard error; the
// value on the next frame, in every function reading the file.
TEST_F(KeyEditorTest, SetChangeCycleAndRemoveAKeyAtTheCurrentRow)
{
    Press({"K"});
    SeekToRow(2 * 64);
    ASSERT_EQ(ValueOf("cam"), 1.0f);
    struct Step {
        std::vector<std::string> keys;
        std::string file;
        std::string stderrText;
        float value;
    };
    const Step steps[] = {
        {{"0", ".", "7", "5", "Enter"},
         "# the camera's height\n0:0 1\n2:0 0.75\n\n# the drop\n3:0 4 linear\n",
         "zebplayer: cam.keys: 2:0 0.75 step\n", 0.75f},
        {{"-", "2", "Back", "3", ".", "5", "Enter"},
         "# the camera's height\n0:0 1\n2:0 -3.5\n\n# the drop\n3:0 4 linear\n",
         "zebplayer: cam.keys: 2:0 -3.5 step\n", -3.5f},
        {{"J"}, "# the camera's height\n0:0 1\n2:0 -3.5 linear\n\n# the drop\n3:0 4 linear\n",
         "zebplayer: cam.keys: 2:0 -3.5 linear\n", -3.5f},
        {{"J", "J", "J"}, "# the camera's height\n0:0 1\n2:0 -3.5\n\n# the drop\n3:0 4 linear\n",
         "zebplayer: cam.keys: 2:0 -3.5 smooth\nzebplayer: cam.keys: 2:0 -3.5 ramp\n"
         "zebplayer: cam.keys: 2:0 -3.5 step\n",
         -3.5f},
        {{"Del"}, CamKeys, "zebplayer: cam.keys: 2:0 removed\n", 1.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.stderrText);
        EXPECT_EQ(Press(step.keys), step.stderrText);
        EXPECT_EQ(ReadText("cam.keys"), step.file);
        EXPECT_EQ(ValueOf("cam"), step.value);
        EXPECT_EQ(ValueOf("camToo"), step.value) << "the other function of the file";
        EXPECT_EQ(ReadText("glow.keys"), "");
    }
    // A paused transport draws the frame of a change.
    Press({"1", "Enter"});
    EXPECT_TRUE(transport->BeforeFrame());
    const std::vector<ZEB_KeyEditor::Written> written = editor->TakeWritten();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].file, "cam.keys");
    EXPECT_EQ(written[0].keys->Text(), ReadText("cam.keys"));
    EXPECT_TRUE(editor->TakeWritten().empty());

    // Another column writes its own file.
    EXPECT_EQ(Press({"Right", "2", "Enter"}), "zebplayer: glow.keys: 2:0 2 step\n");
    EXPECT_EQ(ReadText("glow.keys"), "2:0 2\n");
    EXPECT_EQ(ValueOf("glow"), 2.0f);
}

TEST_F(KeyEditorTest, WhatCannotBeDoneChangesNothing)
{
    Press({"K"});
    SeekToRow(5);
    struct Case {
        std::vector<std::string> keys;
        std::string status;
    };
    const Case cases[] = {
        {{"Enter"}, "type a number, then Enter"},
        {{"1", ".", ".", "2", "Enter"}, "'1..2' is no number"},
        {{"-", "Enter"}, "'-' is no number"},
        {{"Del"}, "no key at 0:5"},
        {{"J"}, "no key at 0:5"},
        {{"^V"}, "nothing copied yet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(Press(c.keys), "");
        EXPECT_NE(editor->Status().find(c.status), std::string::npos) << editor->Status();
        EXPECT_EQ(ReadText("cam.keys"), CamKeys);
        EXPECT_EQ(editor->Typed(), "") << "a number that is none is dropped, for the next one";
    }
    // Typing stops at its limit, and says so.
    Press(std::vector<std::string>(40, "9"));
    EXPECT_EQ(editor->Typed(), std::string(ZEB_KeyEditor::MaxTyped, '9'));
    EXPECT_EQ(editor->Status(), "a value has at most 24 characters");
    while (editor->Typed().size() > 1) Press({"Back"});

    // A file that cannot be replaced keeps the keys as they were, in play.
    ASSERT_EQ(std::remove("cam.keys"), 0);
    ASSERT_EQ(mkdir("cam.keys", 0755), 0);
    const std::string said = Press({"Enter"});
    EXPECT_NE(said.find("zebplayer: cam.keys: not saved, the keys stay as they were: it is no regular file"),
              std::string::npos)
        << said;
    EXPECT_EQ(ValueOf("cam"), 1.0f);
    EXPECT_TRUE(editor->TakeWritten().empty());
}

// A refused value is dropped, so the next one typed is read alone; a move leaves
// what was typed behind.
TEST_F(KeyEditorTest, TypingIsDroppedWhenRefusedOrLeftBehind)
{
    Press({"K"});
    SeekToRow(5);
    EXPECT_EQ(Press({"1", "-", "2", "Enter", "0", ".", "5", "Enter"}), "zebplayer: cam.keys: 0:5 0.5 step\n");
    for (const char* move : {"Down", "Up", "PgDn", "PgUp", "Left", "Right"}) {
        Press({"7", move});
        EXPECT_EQ(editor->Typed(), "") << move;
    }
}

TEST_F(KeyEditorTest, CopyAndPasteAPatternsKeysInTheColumn)
{
    std::ofstream("cam.keys") << "# cam\n1:0 5\n1:8 6 smooth\n2:0 7\n3:4 9\n3:63 8\n";
    ZEB_DemoEngine reloaded;
    TakeOver(reloaded);
    Press({"K"});
    SeekToRow(64 + 20);
    Press({"^C"});
    EXPECT_EQ(editor->Status(), "copied 2 keys of pattern 1");
    // Into pattern 3: its keys go, the copied ones come at the same rows.
    SeekToRow(3 * 64 + 40);
    EXPECT_EQ(Press({"^V"}), "zebplayer: cam.keys: 3:4 removed\n"
                             "zebplayer: cam.keys: 3:63 removed\n"
                             "zebplayer: cam.keys: 3:0 5 step\n"
                             "zebplayer: cam.keys: 3:8 6 smooth\n");
    EXPECT_EQ(ReadText("cam.keys"), "# cam\n1:0 5\n1:8 6 smooth\n2:0 7\n3:0 5\n3:8 6 smooth\n");
    // Pasting where the same keys are changes nothing but the keys replaced: none.
    EXPECT_EQ(Press({"^V"}), "zebplayer: cam.keys: 3:0 5 step\nzebplayer: cam.keys: 3:8 6 smooth\n");
    // A copied pattern without keys clears the one it is pasted into.
    SeekToRow(5 * 64);
    Press({"^C"});
    SeekToRow(1 * 64 + 63);
    EXPECT_EQ(Press({"^V"}), "zebplayer: cam.keys: 1:0 removed\nzebplayer: cam.keys: 1:8 removed\n");
    EXPECT_EQ(ReadText("cam.keys"), "# cam\n2:0 7\n3:0 5\n3:8 6 smooth\n");
    SeekToRow(3 * 64 + 8);
    EXPECT_EQ(ValueOf("cam"), 6.0f);
}

TEST_F(KeyEditorTest, TheViewShowsTheColumnsAndTheCurrentRow)
{
    std::vector<uint32_t> pixels(512 * 256, 0x808080);
    editor->Draw(pixels.data(), 512, 256, transport->Now());
    EXPECT_EQ(pixels, std::vector<uint32_t>(512 * 256, 0x808080)) << "closed, it draws nothing";
    Press({"K"});
    SeekToRow(3 * 64);
    Press({"2"});
    editor->Draw(pixels.data(), 512, 256, transport->Now());
    // The current row in its own ink, the view on the right, below the overlay's
    // first rows and above the timeline's quarter.
    int leftmost = 512, top = 256, bottom = 0, current = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) {
            const uint32_t p = pixels[y * 512 + x];
            if (p == 0x808080) continue;
            leftmost = std::min(leftmost, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            current += p == ZEB_KeyEditor::CurrentInk;
        }
    EXPECT_GT(leftmost, 512 / 4);
    EXPECT_GE(top, 4 * OverlayRowHeight);
    EXPECT_LT(bottom, 256 - 256 / 4) << "above the timeline";
    EXPECT_GT(current, 50);
    // The rows between keys show what the track holds there, dimmer than a key.
    EXPECT_GT(std::count(pixels.begin(), pixels.end(), ZEB_KeyEditor::HeldInk), 50);
    // With the timeline up the overlay's last line stands above it: the view keeps
    // above that line.
    std::fill(pixels.begin(), pixels.end(), 0x808080);
    editor->Draw(pixels.data(), 512, 256, transport->Now(), 192 - OverlayRowHeight);
    for (int y = 192 - OverlayRowHeight; y < 256; ++y)
        EXPECT_EQ(std::count(pixels.begin() + y * 512, pixels.begin() + (y + 1) * 512, 0x808080), 512) << "row " << y;
}

// A keys file not made yet: the track holds 0, and the first key set writes it.
TEST_F(KeyEditorTest, TheFirstKeySetMakesAFileNotMadeYet)
{
    ASSERT_EQ(std::remove("glow.keys"), 0);
    ZEB_DemoEngine fresh;
    TakeOver(fresh);
    EXPECT_EQ(ValueOf("glow"), 0.0f);
    Press({"K", "Right"});
    SeekToRow(64);
    EXPECT_EQ(Press({"2", "Enter"}), "zebplayer: glow.keys: 1:0 2 step\n");
    EXPECT_EQ(ReadText("glow.keys"), "1:0 2\n");
    EXPECT_EQ(ValueOf("glow"), 2.0f);
    EXPECT_EQ(Press({"3", "Enter"}), "zebplayer: glow.keys: 1:0 3 step\n") << "then changed as any other";
    EXPECT_EQ(ReadText("glow.keys"), "1:0 3\n");
}

TEST_F(KeyEditorTest, TheLevelColumnShowsTheLoudestTickOfEachRow)
{
    // Full scale during row 3:0 (ticks 600 to 603), silence elsewhere.
    std::vector<float> peaks(10000, 0.0f);
    for (int32_t tick = FirstTickOfRow(3 * 64, MusicTempo); tick < FirstTickOfRow(3 * 64 + 1, MusicTempo); ++tick)
        peaks[static_cast<size_t>(tick)] = 1.0f;
    editor->SetSoundPeaks(&peaks);
    Press({"K"});
    SeekToRow(3 * 64);
    std::vector<uint32_t> pixels(512 * 256, 0x808080);
    editor->Draw(pixels.data(), 512, 256, transport->Now());
    // One bar, 12 pixels wide, on the current row's text rows, left of the rows.
    int inked = 0, inkTop = 256, inkBottom = 0, currentTop = 256, currentBottom = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) {
            const uint32_t p = pixels[y * 512 + x];
            if (p == ZEB_KeyEditor::LevelInk) {
                ++inked;
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            } else if (p == ZEB_KeyEditor::CurrentInk) {
                currentTop = std::min(currentTop, y);
                currentBottom = std::max(currentBottom, y);
            }
        }
    EXPECT_EQ(inked % 12, 0);
    EXPECT_GT(inked, 0);
    EXPECT_GE(inkTop, currentTop - 2);
    EXPECT_LE(inkBottom, currentBottom + 2);
    // No level where the sound is silent: moving a row on leaves no bar.
    Press({"Down"});
    std::vector<uint32_t> later(512 * 256, 0x808080);
    editor->Draw(later.data(), 512, 256, transport->Now());
    int laterInk = 0, laterTop = 256;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x)
            if (later[y * 512 + x] == ZEB_KeyEditor::LevelInk) {
                ++laterInk;
                laterTop = std::min(laterTop, y);
            }
    EXPECT_EQ(laterInk, inked);
    EXPECT_EQ(laterTop, inkTop - OverlayRowHeight) << "the loud row moved up one row";
}

// What another program did to a keys file since the editor read it is never
// written over: the editor reads the file again before each change, makes the
// change to what is there and says so, and refuses to write a file that does not
// read as keys, that is read-only, or that a link leads out of the demo folder to.
TEST_F(KeyEditorTest, ChangesMadeElsewhereAreNeverWrittenOver)
{
    ScratchFolder elsewhere;
    struct Case {
        const char* what;
        std::function<void()> before; // after the editor read the files, before Enter
        std::string file;             // cam.keys after Enter
        std::string said;             // part of standard error
        std::string status;           // part of the bottom line
        float value;                  // cam at 2:0 after Enter
    };
    const std::string outside = "# the camera's height\n0:0 1\n1:0 6\n";
    const std::string broken = "# the camera's height\n0:0 1\n1:0 x\n2:0 7 bounce\n";
    const Case cases[] = {
        {"saved elsewhere just before Enter: read again, the key set in what is there",
         [&] { std::ofstream("cam.keys") << outside; }, outside + "2:0 0.75\n",
         "zebplayer: cam.keys: changed on disk since the editor read it: read again\n"
         "zebplayer: cam.keys: 2:0 0.75 step\n",
         "cam.keys changed on disk: read again, then 2:0 0.75 step", 0.75f},
        {"saved elsewhere with errors: refused, the reasons and their lines said",
         [&] { std::ofstream("cam.keys") << broken; }, broken,
         "zebplayer: cam.keys: not saved, the file on disk has errors; mend them first:\n"
         "cam.keys:3: 'x' is no number\ncam.keys:4: unknown interpolation 'bounce'",
         "the file on disk has errors: cam.keys:3: 'x' is no number (and 1 more)", 1.0f},
        {"read-only", [] { chmod("cam.keys", 0444); }, CamKeys,
         "zebplayer: cam.keys: not saved, the keys stay as they were: it is read-only\n", "it is read-only", 1.0f},
        {"a link out of the demo folder",
         [&] {
             std::ofstream(elsewhere / "cam.keys") << CamKeys;
             std::remove("cam.keys");
             symlink((elsewhere / "cam.keys").c_str(), "cam.keys");
         },
         CamKeys, "outside the demo folder", "outside the demo folder", 1.0f},
        {"gone", [] { std::remove("cam.keys"); }, "",
         "not saved, the keys stay as they were: cannot read the keys file: no such file", "no such file", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("cam.keys");
        std::ofstream("cam.keys") << CamKeys;
        ZEB_DemoEngine loaded;
        ASSERT_EQ(loaded.LoadScript("script.txt"), 0);
        transport->SetEngine(&loaded);
        editor->SetEngine(&loaded);
        shown = &loaded;
        if (!editor->Open()) Press({"K"});
        SeekToRow(2 * 64);
        c.before();
        const std::string said = Press({"0", ".", "7", "5", "Enter"});
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(editor->Status().find(c.status), std::string::npos) << editor->Status();
        EXPECT_EQ(ReadText("cam.keys"), c.file);
        EXPECT_EQ(ValueOf("cam"), c.value);
        EXPECT_EQ(ValueOf("camToo"), c.value);
        chmod("cam.keys", 0644);
        transport->SetEngine(&engine);
        editor->SetEngine(&engine);
        shown = &engine;
    }
    EXPECT_EQ(ReadText(elsewhere / "cam.keys"), CamKeys);
}

// Another program's save that lands while the editor writes (its new bytes on the
// disk, not yet renamed over the file) is kept: the editor reads again, sets its
// key in what is there and says so.
TEST_F(KeyEditorTest, ASaveLandingDuringTheEditorsWriteIsKept)
{
    // Opens files as they are; the second open of cam.keys in a commit is the
    // compare before the rename, and the outside save lands just before it.
    struct SaveDuringTheWrite : ZEB_FileService {
        std::string outside;
        int opens = 0;
        std::FILE* Open(const char* path, ZEB_OpenFailure* failure) override
        {
            const std::string name = path;
            if (name.size() >= 8 && name.compare(name.size() - 8, 8, "cam.keys") == 0 && ++opens == 2)
                std::ofstream(path, std::ios::binary) << outside;
            return OpenRegularFileForReading(path, failure);
        }
    } files;
    files.outside = "# the camera's height\n0:0 1\n1:0 6\n";
    InstallServices({.clock = &clock, .files = &files});
    Press({"K"});
    SeekToRow(2 * 64);
    const std::string said = Press({"0", ".", "7", "5", "Enter"});
    EXPECT_EQ(files.opens, 4); // read, compared; read again, compared
    EXPECT_EQ(said, "zebplayer: cam.keys: changed on disk since the editor read it: read again\n"
                    "zebplayer: cam.keys: 2:0 0.75 step\n");
    EXPECT_EQ(editor->Status(), "cam.keys changed on disk: read again, then 2:0 0.75 step");
    EXPECT_EQ(ReadText("cam.keys"), files.outside + "2:0 0.75\n");
    SeekToRow(64);
    EXPECT_EQ(ValueOf("cam"), 6.0f);
    EXPECT_EQ(ValueOf("camToo"), 6.0f);
    SeekToRow(2 * 64);
    EXPECT_EQ(ValueOf("cam"), 0.75f);
    DIR* listing = opendir(".");
    while (const dirent* entry = readdir(listing))
        EXPECT_TRUE(std::string(entry->d_name).rfind(".cam.keys.", 0) != 0) << entry->d_name << " left behind";
    closedir(listing);
}

// A keys file that is a link inside the demo folder is written through: its
// target gets the key, in one step beside it, and the link stays a link.
TEST_F(KeyEditorTest, ALinkIsWrittenThroughToItsTarget)
{
    ASSERT_EQ(mkdir("store", 0755), 0);
    std::ofstream("store/cam.keys") << CamKeys;
    ASSERT_EQ(std::remove("cam.keys"), 0);
    ASSERT_EQ(symlink("store/cam.keys", "cam.keys"), 0);
    ZEB_DemoEngine linked;
    ASSERT_EQ(linked.LoadScript("script.txt"), 0);
    transport->SetEngine(&linked);
    editor->SetEngine(&linked);
    shown = &linked;
    Press({"K"});
    SeekToRow(2 * 64);
    EXPECT_EQ(Press({"5", "Enter"}), "zebplayer: cam.keys: 2:0 5 step\n");
    struct stat status;
    ASSERT_EQ(lstat("cam.keys", &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(ReadText("store/cam.keys"), "# the camera's height\n0:0 1\n2:0 5\n\n# the drop\n3:0 4 linear\n");
    EXPECT_EQ(ValueOf("cam"), 5.0f);
}

// The bottom line wraps over rows of its own: a long reason is read whole.
TEST_F(KeyEditorTest, ALongStatusWrapsOverRows)
{
    Press({"K"});
    const auto lowestRow = [&] {
        std::vector<uint32_t> pixels(512 * 256, 0x808080);
        editor->Draw(pixels.data(), 512, 256, transport->Now());
        int lowest = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 512; ++x)
                if (pixels[y * 512 + x] != 0x808080) lowest = y;
        return lowest;
    };
    Press({"Del"});
    const int shortStatus = lowestRow();
    std::ofstream("cam.keys") << "0:0 x\n";
    Press({"1", "Enter"});
    ASSERT_GT(editor->Status().size(), 60u) << editor->Status();
    EXPECT_GE(lowestRow() - shortStatus, OverlayRowHeight) << editor->Status();
}

// The editor's writes are the player's own: they start no check of the demo, and
// a check running meanwhile still loads; the same file saved by another program is
// checked as any change is.
TEST_F(KeyEditorTest, ItsWritesStartNoReloadButOtherWritesDo)
{
    std::ofstream("Engine.ini") << "[OPTIONS]\n[ZEB_SCRIPT]\nFileName = script.txt\n";
    OpenDemoSettings();
    ZEB_LiveReload reload(CheckingSoundtrack());
    reload.Watch();
    const auto next = [&] { return NextCheck(reload, clock); };
    Press({"K"});
    SeekToRow(64);
    Press({"2", "Enter"});
    for (const ZEB_KeyEditor::Written& file : editor->TakeWritten()) reload.Accept(file.file, file.keys->Text());
    EXPECT_EQ(next(), ZEB_LiveReload::Step::Nothing);

    std::ofstream("cam.keys") << "# edited elsewhere\n0:0 3\n";
    clock.Advance(ZEB_LiveReload::PollTicks);
    EXPECT_EQ(reload.Poll(), ZEB_LiveReload::Step::Nothing);
    ASSERT_TRUE(reload.Checking()) << "the outside change is being checked";
    Press({"5", "Enter"});
    for (const ZEB_KeyEditor::Written& file : editor->TakeWritten()) reload.Accept(file.file, file.keys->Text());
    EXPECT_EQ(next(), ZEB_LiveReload::Step::Clean) << reload.Report();
    EXPECT_TRUE(reload.StillAsChecked()) << "the editor's write does not hold the checked change back";
    EXPECT_EQ(ReadText("cam.keys"), "# edited elsewhere\n0:0 3\n1:0 5\n") << "the change made to what is there";

    // Saved elsewhere between the editor's write and its acceptance: checked, not
    // taken for the editor's.
    Press({"6", "Enter"});
    std::ofstream("cam.keys") << "# edited elsewhere again\n0:0 4\n";
    for (const ZEB_KeyEditor::Written& file : editor->TakeWritten()) reload.Accept(file.file, file.keys->Text());
    EXPECT_EQ(next(), ZEB_LiveReload::Step::Clean) << reload.Report();
}

// A reload that read a keys file before a key was set there takes over with the
// key: the editor reads the files it wrote again for the new engine.
TEST_F(KeyEditorTest, AReloadLoadedBeforeAKeyWasSetKeepsTheKey)
{
    ZEB_DemoEngine reloaded;
    ASSERT_EQ(reloaded.LoadScript("script.txt"), 0);
    Press({"K"});
    SeekToRow(2 * 64);
    Press({"0", ".", "5", "Enter"});
    reloaded.SetTimeTicks(transport->Now());
    transport->SetEngine(&reloaded);
    editor->SetEngine(&reloaded);
    shown = &reloaded;
    EXPECT_EQ(ValueOf("cam"), 0.5f);
    EXPECT_EQ(ValueOf("camToo"), 0.5f);
    // The next key keeps it in the file.
    Press({"Down", "2", "Enter"});
    EXPECT_EQ(ReadText("cam.keys"), "# the camera's height\n0:0 1\n2:0 0.5\n2:1 2\n\n# the drop\n3:0 4 linear\n");
}

// A keys file is watched like every file the script names, a quoted name with
// spaces too.
TEST_F(KeyEditorTest, QuotedNamesWithSpacesAreWatched)
{
    std::ofstream("Engine.ini") << "[OPTIONS]\n[ZEB_SCRIPT]\nFileName = script.txt\n";
    std::string script = KeysScript;
    script.replace(script.find("\"glow.keys\""), 11, "\"my glow.keys\"");
    std::ofstream("script.txt") << script;
    std::ofstream("my glow.keys") << "0:0 1\n";
    OpenDemoSettings();
    ZEB_LiveReload reload(CheckingSoundtrack());
    reload.Watch();
    const std::vector<std::string>& paths = reload.WatchedPaths();
    EXPECT_NE(std::find(paths.begin(), paths.end(), "my glow.keys"), paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), "cam.keys"), paths.end());
    EXPECT_EQ(NextCheck(reload, clock), ZEB_LiveReload::Step::Nothing);
    std::ofstream("my glow.keys") << "0:0 2 linear\n1:0 3\n";
    EXPECT_EQ(NextCheck(reload, clock), ZEB_LiveReload::Step::Clean) << reload.Report();
}

// In the timeline, the lane of a line that uses a keys function shows its curve:
// cam.keys steps from 1 to 4 at 3:0 (12 s at 120 BPM), so the curve runs along the
// lane's bottom row to there and along its top row after.
TEST_F(KeyEditorTest, TimelineLanesShowTheCurvesOfTheirKeys)
{
    std::ofstream("lanes.txt") << "[ZEB_FX_Generator]\nZEB_BoxClearSurface clear\n[/ZEB_FX_Generator]\n"
                                  "[ZEB_Fonction]\nZEB_FnctSin on 0 0 0 1\nZEB_FnctKeys cam \"cam.keys\"\n"
                                  "[/ZEB_Fonction]\n[ZEB_Surface]\n[/ZEB_Surface]\n"
                                  "[CABLAGE]\nclear OUT on on\nclear OUT on on cam\n[/CABLAGE]\n";
    ZEB_DemoEngine lanes;
    ASSERT_EQ(lanes.LoadScript("lanes.txt"), 0);
    const ZEB_Timeline timeline = EvaluateTimeline(lanes, 20.0);
    ASSERT_EQ(timeline.lanes.size(), 2u);
    const ZEB_TimelineArea area{0, 128, 512, 128};
    const ZEB_TimelineLook look;
    std::vector<uint32_t> pixels(512 * 256, 0);
    DrawKeyCurves(pixels.data(), 512, 256, area, timeline, look, lanes, 1);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), KeyCurveInk), 0)
        << "its lane left to the selected line's curves";

    DrawKeyCurves(pixels.data(), 512, 256, area, timeline, look, lanes, -1);
    int top = 0, bottom = 0;
    ASSERT_TRUE(TimelineLaneRows(area, timeline, look, 1, &top, &bottom));
    int low = 0, high = 0;
    for (int x = 0; x < 512; ++x) {
        int drawn = -1, count = 0;
        for (int y = 0; y < 256; ++y) {
            if (pixels[y * 512 + x] != KeyCurveInk) continue;
            drawn = y;
            ++count;
        }
        ASSERT_EQ(count, 1) << "column " << x;
        const bool after = TimelineTickAt(area, timeline, look, x) >= 12 * TicksPerSecond;
        EXPECT_EQ(drawn, after ? top : bottom - 1) << "column " << x;
        (after ? high : low) += 1;
    }
    EXPECT_GT(low, 0);
    EXPECT_GT(high, 0);

    // Where no line reading cam draws (here: after 6 s), its curve is dimmed.
    std::vector<std::vector<ZEB_OpenSpan>> matter(static_cast<size_t>(lanes.FunctionCount()));
    matter[static_cast<size_t>(lanes.FindFunction("cam"))] = {{0, 6 * TicksPerSecond}};
    std::fill(pixels.begin(), pixels.end(), 0u);
    DrawKeyCurves(pixels.data(), 512, 256, area, timeline, look, lanes, -1, &matter);
    for (int x = 0; x < 512; ++x) {
        int bright = 0, dim = 0;
        for (int y = 0; y < 256; ++y) {
            bright += pixels[y * 512 + x] == KeyCurveInk;
            dim += pixels[y * 512 + x] == KeyCurveDimInk;
        }
        const bool matters = TimelineTickAt(area, timeline, look, x) < 6 * TicksPerSecond;
        EXPECT_EQ(bright, matters ? 1 : 0) << "column " << x;
        EXPECT_EQ(dim, matters ? 0 : 1) << "column " << x;
    }
}

TEST_F(KeyEditorTest, UndoAndRedoWriteEachFileBackByteForByte)
{
    // Windows line ends and a comment, kept through every step.
    const std::string original = "# glow\r\n0:0 0\r\n";
    std::ofstream("glow.keys") << original;
    editor->SetEngine(&engine); // glow's column reads the file anew
    Press({"K"});
    SeekToRow(64);
    Press({"2", "Enter"}); // cam.keys
    const std::string camSet = ReadText("cam.keys");
    Press({"Right", "5", "Enter", "J"}); // glow.keys, twice
    const std::string glowSet = ReadText("glow.keys");
    Press({"Left"});
    // Undone in order, whichever column is chosen, each logged like the change.
    EXPECT_EQ(Press({"^Z"}), "zebplayer: glow.keys: undo: 1:0 5 linear\n");
    EXPECT_EQ(Press({"^Z"}), "zebplayer: glow.keys: undo: 1:0 5 step\n");
    EXPECT_EQ(ReadText("glow.keys"), original);
    EXPECT_EQ(Press({"^Z"}), "zebplayer: cam.keys: undo: 1:0 2 step\n");
    EXPECT_EQ(ReadText("cam.keys"), CamKeys);
    EXPECT_EQ(ValueOf("cam"), 1.0f);
    EXPECT_EQ(Press({"^Z"}), "");
    EXPECT_EQ(editor->Status(), "nothing to undo");
    // Made again in order.
    EXPECT_EQ(Press({"^Y", "^Y", "^Y"}), "zebplayer: cam.keys: redo: 1:0 2 step\n"
                                         "zebplayer: glow.keys: redo: 1:0 5 step\n"
                                         "zebplayer: glow.keys: redo: 1:0 5 linear\n");
    EXPECT_EQ(ReadText("cam.keys"), camSet);
    EXPECT_EQ(ReadText("glow.keys"), glowSet);
    EXPECT_EQ(Press({"^Y"}), "");
    EXPECT_EQ(editor->Status(), "nothing to redo");
    // A new change after an undo drops what could be made again.
    Press({"^Z", "3", "Enter", "^Y"});
    EXPECT_EQ(editor->Status(), "nothing to redo");

    // A file saved elsewhere starts a new history for it, and only for it.
    std::ofstream("glow.keys") << "# saved elsewhere\n0:0 9\n";
    EXPECT_EQ(Press({"^Z"}), "zebplayer: cam.keys: undo: 1:0 3 step\n") << "cam's own step";
    EXPECT_EQ(Press({"^Z"}), "zebplayer: glow.keys: changed on disk since the editor read it: read again\n");
    EXPECT_EQ(ReadText("glow.keys"), "# saved elsewhere\n0:0 9\n");
    EXPECT_NE(editor->Status().find("glow.keys changed on disk since: its history starts anew"), std::string::npos)
        << editor->Status();
}

TEST_F(KeyEditorTest, UndoKeepsAtLeastAHundredSteps)
{
    Press({"K"});
    for (int i = 0; i < 150; ++i) {
        SeekToRow(4 * 64 + i);
        Press({"1", "Enter"});
    }
    for (int i = 0; i < 150; ++i) Press({"^Z"});
    // 200 kept: all of them.
    EXPECT_EQ(ReadText("cam.keys"), CamKeys);
}

TEST_F(KeyEditorTest, RowsWhereNoLineReadingTheColumnDrawsAreDimmed)
{
    Press({"K"});
    SeekToRow(128); // tick 400
    const auto dimmedRows = [&] {
        std::vector<uint32_t> pixels(512 * 256, 0x808080);
        editor->Draw(pixels.data(), 512, 256, transport->Now());
        int first = 256, current = 256;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 512; ++x) {
                if (pixels[y * 512 + x] == ZEB_KeyEditor::DimmedInk) first = std::min(first, y);
                if (pixels[y * 512 + x] == ZEB_KeyEditor::CurrentInk) current = std::min(current, y);
            }
        return std::pair<int, int>{first, current};
    };
    EXPECT_EQ(dimmedRows().first, 256) << "nothing known, nothing dimmed";
    // Every function matters up to tick 400 only: the rows after the current one are dimmed.
    std::vector<std::vector<ZEB_OpenSpan>> matter(static_cast<size_t>(engine.FunctionCount()),
                                                  std::vector<ZEB_OpenSpan>{{0, 400}});
    editor->SetMatterSpans(&matter);
    const auto [firstDimmed, current] = dimmedRows();
    EXPECT_LT(firstDimmed, 256);
    EXPECT_GT(firstDimmed, current) << "the rows above draw as before";
    // A reload's engine drops what the earlier one's timeline said.
    editor->SetEngine(&engine);
    EXPECT_EQ(dimmedRows().first, 256);
}

// The whole author mode: paused at pattern 2, K, 0.75 and Enter; the file holds
// the key with its comment, standard error says so, and the next frame shows the
// value (a fader darkens by it). The key also opens the fader's gates from 2:0 on,
// and the timeline, shown, gets the bars of that at once.
TEST_F(PlayerTest, TheAuthorModesEditorSetsAKeySeenOnTheNextFrame)
{
    std::ofstream("script.txt") << "[ZEB_FX_Generator]\nZEB_BoxCopier copy\nZEB_BoxFader dim sub\n"
                                   "[/ZEB_FX_Generator]\n"
                                   "[ZEB_Fonction]\nZEB_FnctSin on 0 0 0 1\nZEB_FnctKeys level \"level.keys\"\n"
                                   "[/ZEB_Fonction]\n"
                                   "[ZEB_Surface]\nZEB_Picture pic \"start.jpg\"\n[/ZEB_Surface]\n"
                                   "[CABLAGE]\ncopy OUT pic on on\ndim OUT level level level\n[/CABLAGE]\n";
    std::ofstream("level.keys") << "# how dark\n0:0 0\n";
    const std::vector<uint32_t> picture = StartPixels();
    std::vector<uint32_t> darkened = picture;
    for (uint32_t& pixel : darkened) {
        uint32_t result = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int c = static_cast<int>(pixel >> shift & 0xFF) - 191; // 0.75 x 255, truncated
            result |= static_cast<uint32_t>(c < 0 ? 0 : c) << shift;
        }
        pixel = result;
    }
    // A pixel in the middle rows of the fader's lane, late in the demo, away from
    // the playhead and the curves along the lane's edges.
    ZEB_DemoEngine lanes;
    ASSERT_EQ(lanes.LoadScript("script.txt"), 0);
    const ZEB_Timeline timeline = EvaluateTimeline(lanes, DefaultDemoSeconds);
    int top = 0, bottom = 0;
    ASSERT_TRUE(TimelineLaneRows(ZEB_TimelineView::AreaFor(512, 256), timeline, ZEB_TimelineLook{}, 1, &top, &bottom));
    const size_t lanePixel = static_cast<size_t>((top + bottom) / 2) * 512 + 400;

    enum class Step { Start, TimelineShown, Typed, Done };
    Step step = Step::Start;
    bool sawPicture = false, sawDarkened = false;
    uint32_t laneBefore = 0, laneAfter = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    platform->onShow = [&] {
        const bool isPicture = std::equal(picture.begin(), picture.end(), ScreenSurface->pixels);
        if (step == Step::Start && isPicture) {
            sawPicture = true;
            platform->events.push_back(KeyPress(DisplayKey::T));
            step = Step::TimelineShown;
        } else if (step == Step::TimelineShown) {
            laneBefore = FramePicture.pixels[lanePixel];
            // Paused, then to row 0 of pattern 2 by the transport's keys.
            for (DisplayKey key : {DisplayKey::P, DisplayKey::PageDown, DisplayKey::PageUp, DisplayKey::K,
                                   DisplayKey::Digit0, DisplayKey::Period, DisplayKey::Digit7, DisplayKey::Digit5,
                                   DisplayKey::Enter})
                platform->events.push_back(KeyPress(key));
            step = Step::Typed;
        } else if (step == Step::Typed && std::equal(darkened.begin(), darkened.end(), ScreenSurface->pixels)) {
            sawDarkened = true;
            laneAfter = FramePicture.pixels[lanePixel];
            platform->events.push_back(OfKind(DisplayEventKind::CloseWindow));
            step = Step::Done;
        }
        if (std::chrono::steady_clock::now() > deadline)
            platform->events.push_back(OfKind(DisplayEventKind::CloseWindow));
    };
    ZEB_PlayerOptions options;
    options.edit = true;
    options.noIntro = true;
    options.window = true;
    options.fromPattern = true;
    options.pattern = 2;
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlayerMain(options), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(sawPicture) << errors;
    EXPECT_TRUE(sawDarkened) << errors;
    EXPECT_EQ(ReadText("level.keys"), "# how dark\n0:0 0\n2:0 0.75\n");
    EXPECT_NE(errors.find("zebplayer: level.keys: 2:0 0.75 step\n"), std::string::npos) << errors;
    EXPECT_NE(laneBefore, laneAfter) << "the fader's lane has no bars for the new key";
}

// A hang-up ends the author mode as a quit does: once the save under way is done,
// the key in the file and no part file left beside it.
TEST_F(PlayerTest, AHangUpEndsTheAuthorModeAfterTheSaveUnderWay)
{
    std::ofstream("script.txt") << "[ZEB_FX_Generator]\nZEB_BoxClearSurface clear\n[/ZEB_FX_Generator]\n"
                                   "[ZEB_Fonction]\nZEB_FnctSin on 0 0 0 1\nZEB_FnctKeys level \"level.keys\"\n"
                                   "[/ZEB_Fonction]\n[ZEB_Surface]\n[/ZEB_Surface]\n"
                                   "[CABLAGE]\nclear OUT on on level\n[/CABLAGE]\n";
    std::ofstream("level.keys") << "# how dark\n";
    bool sent = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    platform->onShow = [&] {
        if (!sent) {
            for (DisplayKey key : {DisplayKey::P, DisplayKey::K, DisplayKey::Digit5, DisplayKey::Enter})
                platform->events.push_back(KeyPress(key));
            raise(SIGHUP);
            sent = true;
        }
        if (std::chrono::steady_clock::now() > deadline)
            platform->events.push_back(OfKind(DisplayEventKind::CloseWindow));
    };
    ZEB_PlayerOptions options;
    options.edit = true;
    options.noIntro = true;
    options.window = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlayerMain(options), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(sent);
    EXPECT_NE(errors.find("zebplayer: level.keys: 0:"), std::string::npos) << errors;
    const std::string keys = ReadText("level.keys");
    EXPECT_EQ(keys.rfind("# how dark\n0:", 0), 0u) << keys;
    EXPECT_NE(keys.find(" 5\n"), std::string::npos) << keys;
    DIR* listing = opendir(".");
    while (const dirent* entry = readdir(listing))
        EXPECT_NE(std::string(entry->d_name).rfind(".level.keys.", 0), 0u) << entry->d_name;
    closedir(listing);
}

} // namespace
