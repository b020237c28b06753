// The author mode's waveform: measured on its own thread, once per soundtrack file,
// none for a demo without one.
#include "player/ZEB_SoundPeaks.h"

#include "base/ZEB_SoundLevels.h"
#include "support/GivenSoundtrack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// The peaks once measured, waiting for them as long as a loaded machine may need.
const std::vector<float>* AwaitPeaks(const ZEB_SoundPeaks& peaks)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (peaks.Peaks() == nullptr && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return peaks.Peaks();
}

} // namespace

TEST(SoundPeaks, MeasuredOncePerFileBesideTheCaller)
{
    GivenSoundtrack soundtrack;
    std::vector<int16_t> quietSound(SamplesPerLevel * 3, 0), loudSound = quietSound;
    quietSound[SamplesPerLevel + 1] = 16384;
    loudSound[SamplesPerLevel + 1] = -32768;
    soundtrack.Give("quiet.mp3", quietSound);
    soundtrack.Give("loud.mp3", loudSound);
    ZEB_SoundPeaks peaks;
    EXPECT_TRUE(peaks.Follow(&soundtrack, Mp3Choice("quiet.mp3")));
    const std::vector<float>* quiet = AwaitPeaks(peaks);
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(*quiet, (std::vector<float>{0.0f, 0.5f, 0.0f}));
    // Asked every frame: the same file is not measured again.
    EXPECT_FALSE(peaks.Follow(&soundtrack, Mp3Choice("quiet.mp3")));
    EXPECT_EQ(soundtrack.decoded, 1);
    // Another file starts anew.
    EXPECT_TRUE(peaks.Follow(&soundtrack, Mp3Choice("loud.mp3")));
    const std::vector<float>* loud = AwaitPeaks(peaks);
    ASSERT_NE(loud, nullptr);
    EXPECT_EQ((*loud)[1], 1.0f);
    // No MP3, or one that does not decode: no peaks.
    ZEB_SoundtrackChoice silent;
    EXPECT_TRUE(peaks.Follow(&soundtrack, silent));
    EXPECT_EQ(peaks.Peaks(), nullptr);
    EXPECT_FALSE(peaks.Follow(&soundtrack, silent));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(peaks.Follow(&soundtrack, Mp3Choice("broken.mp3")));
    EXPECT_TRUE(peaks.Follow(nullptr, silent)); // waits for the broken one's thread
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "zebplayer: the timeline shows no waveform: broken.mp3: not MPEG audio the decoder can open\n");
    EXPECT_EQ(peaks.Peaks(), nullptr);
}
