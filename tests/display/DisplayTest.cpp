// The display's logic over a fake platform: the full-screen rectangle, opening, the key
// and button rules in both modes, failed switches, quits and pacing.
#include "display/FakeDisplayPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DisplayScaling, FullScreenShowsTheLargestCentredRectangleOfThePicturesShape)
{
    struct Case {
        int modeWidth, modeHeight;
        uint32_t scale;
        int x, y, width, height;
    };
    const Case cases[] = {
        // The player's 16:9 (0.75 of a 4:3 screen's height).
        {640, 480, 0xC000, 0, 60, 640, 360},       // 4:3: the whole width, 360 lines at line 60
        {800, 600, 0xC000, 0, 75, 800, 450},
        {1280, 1024, 0xC000, 0, 152, 1280, 720},   // 5:4: bands above and below
        {1280, 720, 0xC000, 0, 0, 1280, 720},      // 16:9 fills the screen
        {1920, 1080, 0xC000, 0, 0, 1920, 1080},
        {2560, 1080, 0xC000, 320, 0, 1920, 1080},  // 64:27: bands at the sides
        {512, 256, 0xC000, 28, 0, 455, 256},       // 2:1: 455.1 columns, rounded down
        {1366, 768, 0xC000, 0, 0, 1365, 768},      // a hair wider than 16:9: 1365.3 columns
        {1023, 767, 0xC000, 0, 96, 1023, 575},     // odd sizes: 575.4 lines, bands of 96 and 96
        {801, 601, 0xC000, 0, 75, 801, 450},       // an odd band: 75 above, 76 below
        {1, 1, 0xC000, 0, 0, 1, 0},
        {0, 0, 0xC000, 0, 0, 0, 0},
        // Other shapes follow the same rule.
        {640, 480, 0x10000, 0, 0, 640, 480},       // 4:3 fills a 4:3 screen
        {1920, 1080, 0x10000, 240, 0, 1440, 1080}, // and is centred on a wide one
        {640, 480, 0x14000, 64, 0, 512, 480},      // taller than 4:3: never taller than the screen
    };
    for (const Case& c : cases) {
        const DisplayRect target = FullScreenTarget(c.modeWidth, c.modeHeight, c.scale);
        const std::string mode = std::to_string(c.modeWidth) + "x" + std::to_string(c.modeHeight) + " at " +
                                 std::to_string(c.scale);
        EXPECT_EQ(target.x, c.x) << mode;
        EXPECT_EQ(target.y, c.y) << mode;
        EXPECT_EQ(target.width, c.width) << mode;
        EXPECT_EQ(target.height, c.height) << mode;
    }
}

class DisplayTest : public testing::Test {
protected:
    void SetUp() override
    {
        InstallServices({.display = TakePreparedPlatform});
        platform = new FakeDisplayPlatform(&record);
        PreparedPlatform = platform;
    }

    void TearDown() override
    {
        DisplayClose(display);
        display = nullptr;
        if (PreparedPlatform != nullptr) delete PreparedPlatform;
        PreparedPlatform = nullptr;
        InstallServices({});
    }

    void Open()
    {
        display = DisplayOpen(512, 256);
        ASSERT_NE(display, nullptr);
    }

    int Poll(const DisplayEvent& event)
    {
        platform->events.push_back(event);
        return DisplayPollEvent(display);
    }

    void Present()
    {
        DisplayPicture picture;
        picture.pixels = pixels.data();
        picture.width = 512;
        picture.height = 256;
        picture.bytesPerRow = 2048;
        picture.pixelFormat = 2;
        picture.verticalScale = 0xC000;
        DisplayPresent(display, &picture);
    }

    FakeDisplayPlatform::Record record;
    FakeDisplayPlatform* platform = nullptr; // owned by the display once opened
    DisplayContext* display = nullptr;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(512 * 256, 0x123456);
};

TEST_F(DisplayTest, OpensFullScreenOnTheModeSize)
{
    Open();
    EXPECT_EQ(display->mode, DisplayMode::FullScreen);
    EXPECT_EQ(display->requestedWidth, 512);
    EXPECT_EQ(display->requestedHeight, 256);
    Present();
    ASSERT_EQ(record.shown.size(), 1u);
    EXPECT_EQ(record.shown[0].target.x, 0);
    EXPECT_EQ(record.shown[0].target.y, 60);
    EXPECT_EQ(record.shown[0].target.width, 640);
    EXPECT_EQ(record.shown[0].target.height, 360);
    EXPECT_EQ(record.shown[0].firstPixel, 0x123456u);
}

TEST_F(DisplayTest, OpenFailsWithoutBackendPlatformOrFullScreen)
{
    InstallServices({});
    EXPECT_EQ(DisplayOpen(512, 256), nullptr);

    InstallServices({.display = []() -> ZEB_DisplayPlatform* { return nullptr; }});
    EXPECT_EQ(DisplayOpen(512, 256), nullptr);

    // A platform that cannot go full screen is released again.
    InstallServices({.display = TakePreparedPlatform});
    platform->failFullScreen = true;
    EXPECT_EQ(DisplayOpen(512, 256), nullptr);
    EXPECT_TRUE(record.deleted);
}

TEST_F(DisplayTest, EventsInFullScreen)
{
    struct Case {
        const char* name;
        DisplayEvent event;
        int result;
        DisplayMode modeAfter;
    };
    const Case cases[] = {
        {"Escape", KeyPress(DisplayKey::Escape), 0, DisplayMode::FullScreen},
        {"F", KeyPress(DisplayKey::F), -1, DisplayMode::Desktop},
        {"Space", KeyPress(DisplayKey::Space), -1, DisplayMode::Desktop},
        {"F repeat", KeyPress(DisplayKey::F, true), -1, DisplayMode::FullScreen},
        {"Escape repeat", KeyPress(DisplayKey::Escape, true), -1, DisplayMode::FullScreen},
        {"F release", KeyRelease(DisplayKey::F), -1, DisplayMode::FullScreen},
        {"Escape release", KeyRelease(DisplayKey::Escape), -1, DisplayMode::FullScreen},
        {"other key", KeyPress(DisplayKey::Other), -1, DisplayMode::FullScreen},
        {"left click", Button(DisplayEventKind::ButtonPress, DisplayButton::Left), 0, DisplayMode::FullScreen},
        {"left release", Button(DisplayEventKind::ButtonRelease, DisplayButton::Left), -1, DisplayMode::FullScreen},
        {"right click", Button(DisplayEventKind::ButtonPress, DisplayButton::Right), -1, DisplayMode::FullScreen},
        {"middle click", Button(DisplayEventKind::ButtonPress, DisplayButton::Middle), -1, DisplayMode::FullScreen},
        {"close", OfKind(DisplayEventKind::CloseWindow), 0, DisplayMode::FullScreen},
        {"other", OfKind(DisplayEventKind::Other), -1, DisplayMode::FullScreen},
    };
    for (const Case& c : cases) {
        TearDown();
        record = FakeDisplayPlatform::Record();
        SetUp();
        Open();
        EXPECT_EQ(Poll(c.event), c.result) << c.name;
        EXPECT_EQ(display->mode, c.modeAfter) << c.name;
    }
}

TEST_F(DisplayTest, EventsInTheDesktopWindow)
{
    struct Case {
        const char* name;
        DisplayEvent event;
        int result;
        DisplayMode modeAfter;
    };
    const Case cases[] = {
        {"Escape", KeyPress(DisplayKey::Escape), 0, DisplayMode::Desktop},
        {"F", KeyPress(DisplayKey::F), -1, DisplayMode::FullScreen},
        {"Space", KeyPress(DisplayKey::Space), -1, DisplayMode::FullScreen},
        {"Space release", KeyRelease(DisplayKey::Space), -1, DisplayMode::Desktop},
        {"left click", Button(DisplayEventKind::ButtonPress, DisplayButton::Left), -1, DisplayMode::Desktop},
        {"close", OfKind(DisplayEventKind::CloseWindow), 0, DisplayMode::Desktop},
    };
    for (const Case& c : cases) {
        TearDown();
        record = FakeDisplayPlatform::Record();
        SetUp();
        Open();
        ASSERT_EQ(Poll(KeyPress(DisplayKey::F)), -1);
        ASSERT_EQ(display->mode, DisplayMode::Desktop);
        EXPECT_EQ(Poll(c.event), c.result) << c.name;
        EXPECT_EQ(display->mode, c.modeAfter) << c.name;
    }
}

TEST_F(DisplayTest, ThePlayerTakesTheLeftButtonAndDragsInPicturePixels)
{
    // 640 x 480 full screen: the 512 x 256 picture shows at line 60, 640 x 360,
    // so a picture pixel is 1.25 x 1.40625 screen pixels.
    Open();
    display->pointerForPlayer = true;
    Present();
    const auto at = [](DisplayEventKind kind, int x, int y) {
        DisplayEvent event = Button(kind, DisplayButton::Left);
        event.x = x;
        event.y = y;
        return event;
    };
    DisplayEvent move = at(DisplayEventKind::PointerMove, 0, 0);
    move.button = DisplayButton::Other;
    EXPECT_EQ(Poll(at(DisplayEventKind::ButtonPress, 320, 240)), -1); // a click no longer ends the run
    for (const int x : {100, 200, 639}) {
        move.x = x;
        move.y = 419;
        EXPECT_EQ(Poll(move), -1);
    }
    EXPECT_EQ(Poll(at(DisplayEventKind::ButtonRelease, 0, 59)), -1);
    EXPECT_EQ(Poll(Button(DisplayEventKind::ButtonPress, DisplayButton::Right)), -1);
    struct Want {
        DisplayPointer::Kind kind;
        int x, y;
    } wants[] = {
        {DisplayPointer::Press, 256, 128},
        {DisplayPointer::Move, 511, 255}, // three moves in a row: the last
        {DisplayPointer::Release, 0, -1}, // above the picture
    };
    for (const Want& want : wants) {
        DisplayPointer pointer;
        ASSERT_TRUE(DisplayTakePointer(display, &pointer));
        EXPECT_EQ(pointer.kind, want.kind);
        EXPECT_EQ(pointer.x, want.x);
        EXPECT_EQ(pointer.y, want.y);
    }
    DisplayPointer none;
    EXPECT_FALSE(DisplayTakePointer(display, &none));

    // A run of presses keeps the newest ones.
    for (int i = 0; i < DisplayContext::MaxPointers + 5; ++i) Poll(at(DisplayEventKind::ButtonPress, 320 + i, 240));
    int taken = 0, lastX = 0;
    for (DisplayPointer pointer; DisplayTakePointer(display, &pointer); ++taken) lastX = pointer.x;
    EXPECT_EQ(taken, DisplayContext::MaxPointers);
    EXPECT_EQ(lastX, (DisplayContext::MaxPointers + 4) * 512 / 640 + 256);

    // Without the author mode nothing is kept, and a left click ends a full-screen run.
    display->pointerForPlayer = false;
    EXPECT_EQ(Poll(move), -1);
    EXPECT_FALSE(DisplayTakePointer(display, &none));
    EXPECT_EQ(Poll(at(DisplayEventKind::ButtonPress, 320, 240)), 0);
}

TEST_F(DisplayTest, NoPendingEventGoesOn)
{
    Open();
    EXPECT_EQ(DisplayPollEvent(display), -1);
    EXPECT_EQ(DisplayPollEvent(nullptr), 0);
}

TEST_F(DisplayTest, SwitchingClosesOneSideBeforeOpeningTheOther)
{
    Open();
    Poll(KeyPress(DisplayKey::F));
    Poll(KeyPress(DisplayKey::Space));
    const std::vector<std::string> expected = {"EnterFullScreen", "LeaveFullScreen", "OpenDesktopWindow 512x256",
                                               "CloseDesktopWindow", "EnterFullScreen"};
    EXPECT_EQ(record.calls, expected);
    DisplayClose(display);
    display = nullptr;
    EXPECT_EQ(record.calls.back(), "LeaveFullScreen");
    EXPECT_TRUE(record.deleted);
    DisplayClose(nullptr);
}

TEST_F(DisplayTest, WindowFramesFollowTheCurrentInnerSize)
{
    Open();
    Poll(KeyPress(DisplayKey::F));
    Present();
    platform->innerWidth = 300; // the user resized the window
    platform->innerHeight = 77;
    Present();
    ASSERT_EQ(record.shown.size(), 2u);
    const DisplayRect first = record.shown[0].target;
    const DisplayRect second = record.shown[1].target;
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(first.y, 0);
    EXPECT_EQ(first.width, 512);
    EXPECT_EQ(first.height, 256);
    EXPECT_EQ(second.x, 0);
    EXPECT_EQ(second.y, 0);
    EXPECT_EQ(second.width, 300);
    EXPECT_EQ(second.height, 77);
}

TEST_F(DisplayTest, AFailedSwitchEndsTheRunAtTheNextPoll)
{
    Open();
    platform->failDesktop = true;
    EXPECT_EQ(Poll(KeyPress(DisplayKey::F)), -1);
    EXPECT_EQ(display->mode, DisplayMode::None);
    Present();
    EXPECT_TRUE(record.shown.empty());
    EXPECT_EQ(DisplayPollEvent(display), 0);

    // Back from the window into a full screen that is gone.
    TearDown();
    record = FakeDisplayPlatform::Record();
    SetUp();
    Open();
    Poll(KeyPress(DisplayKey::F));
    platform->failFullScreen = true;
    EXPECT_EQ(Poll(KeyPress(DisplayKey::F)), -1);
    EXPECT_EQ(DisplayPollEvent(display), 0);
}

TEST_F(DisplayTest, AQuitEndsEveryLaterPoll)
{
    // A signal arriving during the fade ends the fade and then the run, where an
    // Escape ends only the fade.
    Open();
    EXPECT_EQ(Poll(KeyPress(DisplayKey::Escape)), 0);
    EXPECT_EQ(DisplayPollEvent(display), -1);
    EXPECT_EQ(Poll(OfKind(DisplayEventKind::Quit)), 0);
    EXPECT_EQ(DisplayPollEvent(display), 0);
    EXPECT_EQ(DisplayPollEvent(display), 0);
}

TEST_F(DisplayTest, PresentationsArePacedToTheRefreshRate)
{
    struct Case {
        int refreshRate;
        int64_t showNanoseconds; // a presentation that waits for the vertical blank takes a period
        int64_t period;
        bool sleeps;
    };
    const Case cases[] = {
        {0, 0, 16666666, true},          // unknown rate: 60 Hz
        {50, 0, 20000000, true},
        {60, 16666666, 16666666, false}, // the wait works: no extra sleep
    };
    for (const Case& c : cases) {
        TearDown();
        record = FakeDisplayPlatform::Record();
        SetUp();
        platform->refreshRate = c.refreshRate;
        platform->showNanoseconds = c.showNanoseconds;
        Open();
        const int64_t start = platform->now;
        for (int i = 0; i < 5; ++i) Present();
        EXPECT_EQ(display->pacer.Period(), c.period) << c.refreshRate;
        EXPECT_EQ(record.sleeps.empty(), !c.sleeps) << c.refreshRate;
        // Five presentations span at least four periods, and no more than needed.
        EXPECT_EQ(platform->now - start, 4 * c.period + c.showNanoseconds) << c.refreshRate;
    }
}

} // namespace
