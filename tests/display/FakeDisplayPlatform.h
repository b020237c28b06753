// A display platform for tests: windows are flags, events come from a queue the
// test fills, time is a counter that only sleeps move, and every presentation is
// recorded with its target rectangle.
#pragma once

#include "display/ZEB_Display.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class FakeDisplayPlatform : public ZEB_DisplayPlatform {
public:
    struct Shown {
        DisplayRect target;
        uint32_t firstPixel;
        uint64_t checksum; // of every pixel of the picture, see Checksum
    };

    static uint64_t Checksum(const uint32_t* pixels, size_t count)
    {
        uint64_t hash = 1469598103934665603ull;
        for (size_t i = 0; i < count; ++i) hash = (hash ^ pixels[i]) * 1099511628211ull;
        return hash;
    }

    // What the test can see after the display has deleted the platform.
    struct Record {
        std::vector<std::string> calls;
        std::vector<Shown> shown;
        std::vector<int64_t> sleeps;
        std::vector<int64_t> waits; // WaitForEvent timeouts
        bool deleted = false;
        std::function<void()> onDeleted; // called when the display deletes the platform
    };

    explicit FakeDisplayPlatform(Record* record) : record(record) {}
    ~FakeDisplayPlatform() override
    {
        record->deleted = true;
        if (record->onDeleted) record->onDeleted();
    }

    bool EnterFullScreen(int* width, int* height) override
    {
        record->calls.push_back("EnterFullScreen");
        if (failFullScreen) return false;
        *width = modeWidth;
        *height = modeHeight;
        return true;
    }
    void LeaveFullScreen() override { record->calls.push_back("LeaveFullScreen"); }
    bool OpenDesktopWindow(int width, int height) override
    {
        record->calls.push_back("OpenDesktopWindow " + std::to_string(width) + "x" + std::to_string(height));
        if (failDesktop) return false;
        innerWidth = width;
        innerHeight = height;
        return true;
    }
    void CloseDesktopWindow() override { record->calls.push_back("CloseDesktopWindow"); }
    void InnerSize(int* width, int* height) override
    {
        *width = innerWidth;
        *height = innerHeight;
    }
    void Show(const DisplayPicture& picture, const DisplayRect& target) override
    {
        const size_t count = static_cast<size_t>(picture.width & 0xFFFF) * (picture.height & 0xFFFF);
        record->shown.push_back({target, picture.pixels[0], Checksum(picture.pixels, count)});
        now += showNanoseconds;
        if (onShow) onShow();
    }
    bool NextEvent(DisplayEvent* event) override
    {
        if (onPoll) onPoll();
        if (events.empty()) return false;
        *event = events.front();
        events.pop_front();
        return true;
    }
    void WaitForEvent(int64_t timeout) override
    {
        record->waits.push_back(timeout);
        now += timeout;
        if (onWait) onWait();
    }
    int RefreshRate() override { return refreshRate; }
    int64_t Nanoseconds() override { return now; }
    void SleepNanoseconds(int64_t duration) override
    {
        record->sleeps.push_back(duration);
        now += duration;
    }

    Record* record;
    int modeWidth = 640;
    int modeHeight = 480;
    int innerWidth = 0;
    int innerHeight = 0;
    bool failFullScreen = false;
    bool failDesktop = false;
    int refreshRate = 0;
    int64_t now = 1000000000;
    int64_t showNanoseconds = 0; // how long a presentation takes (a vertical-blank wait)
    std::deque<DisplayEvent> events;
    std::function<void()> onPoll; // called at every NextEvent, before the queue is read
    std::function<void()> onShow;
    std::function<void()> onWait; // called at every WaitForEvent
};

inline DisplayEvent KeyPress(DisplayKey key, bool repeat = false)
{
    DisplayEvent event;
    event.kind = DisplayEventKind::KeyPress;
    event.key = key;
    event.repeat = repeat;
    return event;
}

inline DisplayEvent KeyRelease(DisplayKey key)
{
    DisplayEvent event;
    event.kind = DisplayEventKind::KeyRelease;
    event.key = key;
    return event;
}

inline DisplayEvent Button(DisplayEventKind kind, DisplayButton button)
{
    DisplayEvent event;
    event.kind = kind;
    event.button = button;
    return event;
}

inline DisplayEvent OfKind(DisplayEventKind kind)
{
    DisplayEvent event;
    event.kind = kind;
    return event;
}

// The factory hands out the platform a test prepared (once; null afterwards).
inline FakeDisplayPlatform* PreparedPlatform = nullptr;

inline ZEB_DisplayPlatform* TakePreparedPlatform()
{
    FakeDisplayPlatform* platform = PreparedPlatform;
    PreparedPlatform = nullptr;
    return platform;
}
