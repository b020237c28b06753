// The author mode's flow over the fake display: Escape drops what is typed before
// it quits, and quits only when pressed twice; a paused frame is drawn again after
// a mute, a solo and an exposure; a reload's error stays in sight above the
// timeline; a keys file saved from outside is named in the reload's line.
#include "player/PlayerFixture.h"

#include "player/ZEB_Overlay.h"
#include "player/ZEB_TimelineView.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr const char* PictureThenClear = "[ZEB_FX_Generator]\nZEB_BoxCopier copy\nZEB_BoxClearSurface clear\n"
                                         "[/ZEB_FX_Generator]\n[ZEB_Fonction]\nZEB_FnctSin on 0 0 0 1\n"
                                         "[/ZEB_Fonction]\n[ZEB_Surface]\nZEB_Picture pic \"start.jpg\"\n"
                                         "[/ZEB_Surface]\n[CABLAGE]\ncopy OUT pic on on\nclear OUT on on\n"
                                         "[/CABLAGE]\n";

// Whether rows top to bottom (exclusive) of the presented picture hold ink.
bool Inked(int top, int bottom, uint32_t ink)
{
    const int width = static_cast<int>(FramePicture.width);
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < width; ++x)
            if (FramePicture.pixels[static_cast<size_t>(y) * width + x] == ink) return true;
    return false;
}

bool LastLineSaysEscapeAgain()
{
    const int height = static_cast<int>(FramePicture.height);
    return Inked(height - OverlayRowHeight, height, OverlayErrorInk);
}

} // namespace

// Keys at polls; what the last picture presented after each poll showed.
TEST_F(AuthorModeTest, EscapeDropsTheTypingClosesTheEditorAndQuitsOnlyWhenPressedTwice)
{
    const std::pair<int, DisplayKey> keys[] = {
        {1, DisplayKey::K},      {2, DisplayKey::Digit1}, {3, DisplayKey::Escape}, // the typing goes
        {4, DisplayKey::Escape},                                                   // the editor closes
        {5, DisplayKey::Escape},                                                   // "Escape again"
        {6, DisplayKey::P},                                                        // not quitting after all
        {7, DisplayKey::Tab},    {8, DisplayKey::Escape},                          // said with the overlay off
        {9, DisplayKey::Escape},                                                   // quits
    };
    for (const auto& [poll, key] : keys) eventsAtPoll[poll] = KeyPress(key);
    std::map<int, bool> armed;
    platform->onShow = [&] { armed[polls - 1] = LastLineSaysEscapeAgain(); };
    EXPECT_EQ(PlayerMain(EditOptions()), 0);
    EXPECT_EQ(polls, 10) << "the second Escape in a row ended the run, and no other";
    for (int poll = 1; poll <= 7; ++poll) EXPECT_EQ(armed[poll], poll == 5) << "after poll " << poll;
    EXPECT_TRUE(armed[8]) << "the line shows with the overlay hidden too";
}

TEST_F(AuthorModeTest, MuteSoloAndAnExposureDrawThePausedFrameAgain)
{
    std::ofstream("script.txt") << PictureThenClear;
    const std::vector<uint32_t> picture = StartPixels();
    const std::vector<uint32_t> black(512 * 256, 0);
    // P pauses; ] ] select the clear line (script line 12); M mutes and unmutes it;
    // [ selects the copy line, S solos it; an exposure with nothing changed.
    const std::pair<int, DisplayEvent> events[] = {
        {1, KeyPress(DisplayKey::P)},
        {2, KeyPress(DisplayKey::RightBracket)},
        {3, KeyPress(DisplayKey::RightBracket)},
        {4, KeyPress(DisplayKey::M)},
        {5, KeyPress(DisplayKey::M)},
        {6, KeyPress(DisplayKey::LeftBracket)},
        {7, KeyPress(DisplayKey::S)},
        {9, OfKind(DisplayEventKind::Exposed)},
        {12, OfKind(DisplayEventKind::CloseWindow)},
    };
    for (const auto& [poll, event] : events) eventsAtPoll[poll] = event;
    std::map<int, std::string> shown;
    platform->onShow = [&] {
        const bool isPicture = std::equal(picture.begin(), picture.end(), ScreenSurface->pixels);
        const bool isBlack = std::equal(black.begin(), black.end(), ScreenSurface->pixels);
        shown[polls - 1] = isPicture ? "picture" : isBlack ? "black" : "other";
    };
    EXPECT_EQ(PlayerMain(EditOptions()), 0);
    EXPECT_EQ(shown[1], "black");
    EXPECT_EQ(shown[4], "picture") << "muting the clear line shows the picture under it";
    EXPECT_EQ(shown[5], "black");
    EXPECT_EQ(shown[7], "picture") << "soloing the copy line";
    EXPECT_EQ(shown.count(8), 0u) << "paused, nothing new";
    EXPECT_EQ(shown[9], "picture") << "the exposed window is given the picture again";
}

// A demo broken at the start with the timeline up: its error stands above the
// lanes, with the overlay's last line.
TEST_F(AuthorModeTest, TheErrorStaysInSightAboveTheTimeline)
{
    std::ofstream("script.txt") << "[ZEB_FX_Generator]\nZEB_BoxDeformaton d\n[/ZEB_FX_Generator]\n"
                                   "[ZEB_Fonction]\n[/ZEB_Fonction]\n[ZEB_Surface]\n[/ZEB_Surface]\n"
                                   "[CABLAGE]\nd OUT\n[/CABLAGE]\n";
    const int lanesTop = ZEB_TimelineView::AreaFor(512, 256).y;
    eventsAtPoll[1] = KeyPress(DisplayKey::T);
    eventsAtPoll[3] = OfKind(DisplayEventKind::CloseWindow);
    std::map<int, std::pair<bool, bool>> shown; // error above the lanes, the help line above them
    platform->onShow = [&] {
        shown[polls - 1] = {Inked(0, lanesTop, OverlayErrorInk),
                            Inked(lanesTop - OverlayRowHeight, lanesTop, OverlayInk)};
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlayerMain(EditOptions()), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("ZEB_BoxDeformaton"), std::string::npos) << errors;
    EXPECT_EQ(shown[0], std::make_pair(false, false)) << "without the timeline, at the bottom";
    EXPECT_EQ(shown[1], std::make_pair(true, true)) << "with the timeline, above it";
}

// A keys file saved in a text editor: the reload's line names it.
TEST_F(AuthorModeTest, TheReloadsLineNamesTheFileThatChanged)
{
    std::string script = PictureThenClear;
    script.replace(script.find("ZEB_FnctSin on 0 0 0 1\n"), 0, "ZEB_FnctKeys level \"level.keys\"\n");
    std::ofstream("script.txt") << script;
    std::ofstream("level.keys") << "0:0 1\n";
    const ZEB_DemoEngine* first = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    platform->onShow = [&] {
        if (first == nullptr) {
            first = DemoEngine;
            std::ofstream("level.keys") << "0:0 0.5\n";
            const timespec later[2] = {{2000000000, 0}, {2000000000, 0}};
            utimensat(AT_FDCWD, "level.keys", later, 0);
        }
        CloseWhen(DemoEngine != first, deadline);
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlayerMain(EditOptions()), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("zebplayer: reloaded level.keys in"), std::string::npos) << errors;
}
