// The display's logic over a fake platform: scaling rectangles, opening, the key
// and button rules in both modes, failed switches, quits and pacing.
#include "display/FakeDisplayPlatform.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DisplayScaling, FullScreenTargetCoversWidthAndThreeQuartersOfTheHeight)
{
    struct Case {
        int modeWidth, modeHeight;
        uint32_t scale;
        int y, height;
    };
    const Case cases[] = {
        {640, 480, 0xC000, 60, 360},   // 640 x 360 at line 60
        {512, 256, 0xC000, 32, 192},   // a 256-line mode: 192 lines at 32
        {1920, 1080, 0xC000, 135, 810},
        {1366, 767, 0xC000, 96, 575},  // (767 * 0.75) truncated, the rest halved down
        {640, 480, 0x10000, 0, 480},   // a scale of 1 fills the screen
    };
    for (const Case& c : cases) {
        const DisplayRect target = FullScreenTarget(c.modeWidth, c.modeHeight, c.scale);
        EXPECT_EQ(target.x, 0) << c.modeWidth << "x" << c.modeHeight;
        EXPECT_EQ(target.width, c.modeWidth) << c.modeWidth << "x" << c.modeHeight;
        EXPECT_EQ(target.y, c.y) << c.modeWidth << "x" << c.modeHeight;
        EXPECT_EQ(target.height, c.height) << c.modeWidth << "x" << c.modeHeight;
    }
}

TEST(DisplayScaling, OffsetIsASigned16BitValue)
{
    // A scale above 1 makes the picture taller than the screen: the offset goes
    // negative instead of wrapping to a huge line number.
    const DisplayRect target = FullScreenTarget(640, 480, 0x14000);
    EXPECT_EQ(target.height, 600);
    EXPECT_EQ(target.y, -60);
}

class DisplayTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetDisplayBackend(TakePreparedPlatform);
        platform = new FakeDisplayPlatform(&record);
        PreparedPlatform = platform;
    }

    void TearDown() override
    {
        DisplayClose(display);
        display = nullptr;
        if (PreparedPlatform != nullptr) delete PreparedPlatform;
        PreparedPlatform = nullptr;
        SetDisplayBackend(nullptr);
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
    EXPECT_EQ(record.shown[0].target.y, 60);
    EXPECT_EQ(record.shown[0].target.width, 640);
    EXPECT_EQ(record.shown[0].target.height, 360);
    EXPECT_EQ(record.shown[0].firstPixel, 0x123456u);
}

TEST_F(DisplayTest, OpenFailsWithoutBackendPlatformOrFullScreen)
{
    SetDisplayBackend(nullptr);
    EXPECT_EQ(DisplayOpen(512, 256), nullptr);

    SetDisplayBackend([]() -> ZEB_DisplayPlatform* { return nullptr; });
    EXPECT_EQ(DisplayOpen(512, 256), nullptr);

    // A platform that cannot go full screen is released again.
    SetDisplayBackend(TakePreparedPlatform);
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
