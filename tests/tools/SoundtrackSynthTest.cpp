// The example demo's soundtrack marks the scene cuts: a snare fill in the last beat
// before a cut and a crash on it, where the same beats elsewhere hold only the kick,
// the bass, the pad and the hats.
#include "tools/assets/ZEB_SoundtrackSynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Brightness (root mean square of the steps, both channels) of one beat: rows row to row + 7 of
// pattern, at 120 beats a minute (a row is 1/16 s, 2756.25 samples).
double BeatBrightness(const std::vector<int16_t>& samples, int pattern, int row)
{
    const int64_t first = (static_cast<int64_t>(pattern) * 64 + row) * 44100 / 16;
    const int64_t last = (static_cast<int64_t>(pattern) * 64 + row + 8) * 44100 / 16;
    // Sample-to-sample differences: the snare and the cymbals, not the kick and the bass.
    double sum = 0.0;
    for (int64_t i = first * 2; i < last * 2; ++i) {
        const double step = static_cast<double>(samples[i]) - samples[i - 2];
        sum += step * step;
    }
    return std::sqrt(sum / static_cast<double>((last - first) * 2));
}

// Loudness (root mean square, both channels) of the same beat: the kick and the
// bass weigh most.
double BeatLoudness(const std::vector<int16_t>& samples, int pattern, int row)
{
    const int64_t first = (static_cast<int64_t>(pattern) * 64 + row) * 44100 / 16;
    const int64_t last = (static_cast<int64_t>(pattern) * 64 + row + 8) * 44100 / 16;
    double sum = 0.0;
    for (int64_t i = first * 2; i < last * 2; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>((last - first) * 2));
}

TEST(Soundtrack, CutsGetAFillBeforeAndACrashOn)
{
    // Six patterns, scenes starting at patterns 0 and 4; drums play from pattern 2.
    const std::vector<int16_t> cut = SynthesizeSoundtrack(120, 24.0, {0, 4});
    const std::vector<int16_t> plain = SynthesizeSoundtrack(120, 24.0, {0});
    ASSERT_EQ(cut.size(), 24u * 44100u * 2u);
    ASSERT_EQ(plain.size(), cut.size());

    // The last beat before the cut is brighter than the same beat a pattern earlier,
    // and than itself without the cut.
    EXPECT_GT(BeatBrightness(cut, 3, 56), 1.3 * BeatBrightness(cut, 2, 56));
    EXPECT_GT(BeatBrightness(cut, 3, 56), 1.3 * BeatBrightness(plain, 3, 56));
    // The first beat of the new scene rings with the crash.
    EXPECT_GT(BeatBrightness(cut, 4, 8), 1.1 * BeatBrightness(plain, 4, 8));
    // Before the fill the two soundtracks are the same sample for sample.
    const size_t fillStart = static_cast<size_t>((3 * 64 + 56) * 44100 / 16) * 2;
    EXPECT_TRUE(std::equal(cut.begin(), cut.begin() + fillStart, plain.begin()));
}

TEST(Soundtrack, CalmScenesLoseTheKickAndTheBass)
{
    // The second scene (patterns 4 and 5) calm, then full again from pattern 6.
    const std::vector<int16_t> calm = SynthesizeSoundtrack(120, 32.0, {0, 4, 6}, {false, true, false});
    const std::vector<int16_t> full = SynthesizeSoundtrack(120, 32.0, {0, 4, 6}, {false, false, false});
    for (int row : {16, 32}) {
        EXPECT_LT(BeatLoudness(calm, 5, row), 0.6 * BeatLoudness(full, 5, row)) << "pattern 5, row " << row;
        EXPECT_NEAR(BeatLoudness(calm, 7, row), BeatLoudness(full, 7, row), 0.05 * BeatLoudness(full, 7, row))
            << "pattern 7, row " << row;
    }
}

} // namespace
