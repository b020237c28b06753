// Picture and sound kept together over a fake audio device that plays at its own
// pace on the virtual clock: a device in step, one that starts late, one that
// stops for a moment (a dropout) once or twice, and one that plays 3% fast. Every
// frame shown must be within a tick of the sound heard, in a plain run and in the
// author mode, which also says on standard error each dropout once.
#include "player/PlayerFixture.h"

#include "base/ZEB_Services.h"
#include "engine/ZEB_DemoEngine.h"
#include "player/ZEB_Transport.h"
#include "startup/ZEB_Demo.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace {

constexpr int FramesPerTick = 882;

// A time the device stands still: from its tick at on (counted from its opening),
// for frames' worth of time.
struct Dropout {
    int32_t at;
    int64_t frames;
};

// The fake device's pace: frames it has played by device tick now, at rate times
// real speed, silent for its first startDelay ticks, standing still in each dropout.
struct PacedDeviceState {
    std::mutex lock;
    std::condition_variable moved; // a write, a drop, or the clock moving on
    double rate = 1.0;
    int32_t startDelay = 0;
    std::vector<Dropout> dropouts;
    int32_t now = 0;
    int32_t openedAt = -1;
    uint64_t written = 0;
    bool finished = false; // the run is over: waits end at once

    // Frames the device could have played by now, had it been given them.
    int64_t Budget() const
    {
        if (openedAt < 0) return 0;
        const int32_t since = now - openedAt;
        if (since <= startDelay) return 0;
        int64_t frames = static_cast<int64_t>(rate * FramesPerTick * (since - startDelay));
        for (const Dropout& dropout : dropouts) {
            if (since > dropout.at)
                frames -= std::min(static_cast<int64_t>(rate * FramesPerTick * (since - dropout.at)), dropout.frames);
        }
        return frames;
    }
    uint64_t Played() const { return std::min<uint64_t>(written, static_cast<uint64_t>(Budget())); }
};

inline PacedDeviceState Paced;

class PacedDevice : public ZEB_AudioDevice {
public:
    int Open(int) override
    {
        std::lock_guard<std::mutex> hold(Paced.lock);
        Paced.openedAt = Paced.now;
        return 0;
    }
    void Write(const int16_t*, int frames) override
    {
        std::lock_guard<std::mutex> hold(Paced.lock);
        Paced.written += static_cast<uint64_t>(frames);
        Paced.moved.notify_all();
    }
    void WaitQueuedAtMost(int frames) override
    {
        std::unique_lock<std::mutex> hold(Paced.lock);
        Paced.moved.wait(hold, [&] {
            return Paced.finished || Paced.written - Paced.Played() <= static_cast<uint64_t>(frames);
        });
    }
    void Close() override {}
    void Drop() override
    {
        std::lock_guard<std::mutex> hold(Paced.lock);
        Paced.written = Paced.Played();
        Paced.moved.notify_all();
    }
    int64_t QueuedFrames() override
    {
        std::lock_guard<std::mutex> hold(Paced.lock);
        return static_cast<int64_t>(Paced.written - Paced.Played());
    }
};

ZEB_AudioDevice* MakePacedDevice()
{
    return new PacedDevice;
}

class SoundSyncTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        const std::string tone = MakeToneMp3(folder / "tone", 44100, 2, 10.0, 330.0);
        std::ofstream("Engine.ini")
            << "[OPTIONS]\n[ZEB_SCRIPT]\nFileName = script.txt\n[ZEB_ZIK]\nType = 1\nFileName = " << tone
            << "\nBPM = 120\n";
        InstallServices({.clock = &clock,
                         .soundtrack = Mp3Soundtrack(),
                         .display = TakePreparedPlatform,
                         .audio = MakePacedDevice});
        // The device's clock is the virtual one; each poll also waits until the
        // audio thread has given the device what it plays by then, so that the
        // device never runs dry whatever the machine's load.
        auto advance = platform->onPoll;
        platform->onPoll = [this, advance] {
            advance();
            std::unique_lock<std::mutex> hold(Paced.lock);
            Paced.now = clock.Ticks();
            Paced.moved.notify_all();
            Paced.moved.wait_for(hold, std::chrono::seconds(20), [] {
                return Paced.openedAt < 0 || Paced.written >= static_cast<uint64_t>(Paced.Budget()) + 1;
            });
        };
    }
    void TearDown() override
    {
        {
            std::lock_guard<std::mutex> hold(Paced.lock);
            Paced.finished = true;
            Paced.moved.notify_all();
        }
        PlayerTest::TearDown();
    }
};

struct SyncCase {
    const char* name;
    bool edit;
    double rate;
    int32_t startDelay; // device ticks after it opened before it plays
    std::vector<Dropout> dropouts;
    // The author mode's lines about following the sound, each "N ms behind the
    // picture" with N one of the allowed (a tick either way).
    std::vector<std::vector<int>> lines;
};

// 162 ms: 7144 frames; 300 ms: 13230.
const std::vector<Dropout> OneDropout{{100, 7144}};
const std::vector<Dropout> TwoStalls{{100, 13230}, {150, 13230}};

void PrintTo(const SyncCase& c, std::ostream* out)
{
    *out << c.name;
}

class SoundSyncCases : public SoundSyncTest, public testing::WithParamInterface<SyncCase> {};

INSTANTIATE_TEST_SUITE_P(
    Devices, SoundSyncCases,
    testing::Values(SyncCase{"InStep", false, 1.0, 0, {}, {}}, SyncCase{"InStepAuthorMode", true, 1.0, 0, {}, {}},
                    SyncCase{"LateStartAuthorMode", true, 1.0, 40, {}, {}},
                    SyncCase{"Dropout", false, 1.0, 0, OneDropout, {}},
                    SyncCase{"DropoutAuthorMode", true, 1.0, 0, OneDropout, {{140, 160, 180}}},
                    SyncCase{"TwoStallsAuthorMode", true, 1.0, 0, TwoStalls, {{280, 300, 320}, {280, 300, 320}}},
                    SyncCase{"ThreePercentFast", false, 1.03, 0, {}, {}},
                    SyncCase{"ThreePercentFastAuthorMode", true, 1.03, 0, {}, {}}),
    [](const testing::TestParamInfo<SyncCase>& info) { return std::string(info.param.name); });

TEST_P(SoundSyncCases, EveryFrameIsWithinATickOfTheSoundHeard)
{
    const SyncCase& c = GetParam();
    {
        std::lock_guard<std::mutex> hold(Paced.lock);
        Paced.rate = c.rate;
        Paced.startDelay = c.startDelay;
        Paced.dropouts = c.dropouts;
        Paced.openedAt = -1;
        Paced.written = 0;
        Paced.finished = false;
        Paced.now = clock.Ticks();
    }
    eventsAtPoll[330] = OfKind(DisplayEventKind::CloseWindow);
    int frames = 0, farApart = 0, jumps = 0;
    int32_t firstApart = 0, previous = -1;
    int32_t lastPicture = 0, lastHeard = 0;
    platform->onShow = [&] {
        const int32_t picture = DemoEngine->TimeTicks();
        int32_t heard = 0;
        {
            std::lock_guard<std::mutex> hold(Paced.lock);
            heard = static_cast<int32_t>(Paced.Played() / FramesPerTick);
        }
        // The first frames come before the device has played a whole tick.
        if (frames > 2 && std::abs(picture - heard) > MaxSoundDriftTicks && farApart++ == 0) firstApart = frames;
        // Held at one tick (waiting for the first sound) is no jump; back or ahead is.
        if (previous >= 0 && picture != previous && picture != previous + 1) ++jumps;
        previous = picture;
        lastPicture = picture;
        lastHeard = heard;
        ++frames;
    };
    ZEB_PlayerOptions options;
    options.noIntro = true;
    options.window = true;
    options.edit = c.edit;
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlayerMain(options), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_GT(frames, 300);
    EXPECT_EQ(farApart, 0) << "from frame " << firstApart
                           << " the picture is more than a tick off the sound; at the end " << lastPicture
                           << " against " << lastHeard;
    if (c.rate == 1.0 && c.dropouts.empty())
        EXPECT_EQ(jumps, 0) << "a device in step never moves the picture, nor one that starts late";
    else
        EXPECT_GT(jumps, 0);

    std::vector<std::string> lines;
    for (size_t at = said.find("zebplayer: at "); at != std::string::npos; at = said.find("zebplayer: at ", at + 1))
        lines.push_back(said.substr(at, said.find('\n', at) - at));
    ASSERT_EQ(lines.size(), c.lines.size()) << said;
    for (size_t i = 0; i < lines.size(); ++i) {
        bool named = false;
        for (const int ms : c.lines[i])
            named = named || lines[i].find(" the sound was " + std::to_string(ms) +
                                           " ms behind the picture; the picture follows it") != std::string::npos;
        EXPECT_TRUE(named) << "the dropout's whole length, once: " << lines[i];
    }
}

} // namespace
