// The sound's band levels from hand-made tones, their smoothing and grid, the
// sound function read from the sound being loaded, and the MP3 soundtrack's decoding.
#include "base/ZEB_SoundLevels.h"
#include "base/ZEB_Soundtrack.h"
#include "functions/ZEB_FnctSound.h"
#include "music/Mp3Fixture.h"
#include "support/ExpectFatal.h"
#include "support/GivenSoundtrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// seconds of a sum of sines, each (frequency Hz, amplitude of full scale), from
// start seconds on (silence before).
std::vector<int16_t> Tones(double seconds, std::vector<std::pair<double, double>> tones, double start = 0.0)
{
    // Zero-filled, which is the silence before start.
    std::vector<int16_t> mono(static_cast<size_t>(seconds * SoundRate));
    // The phase is counted from the beginning of the sound and not from start, so a later start
    // cuts into the same wave.
    for (size_t i = static_cast<size_t>(start * SoundRate); i < mono.size(); ++i) {
        double sum = 0.0;
        for (const auto& [frequency, amplitude] : tones)
            sum += amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / SoundRate);
        // Full scale is 32768, but the largest positive sample is 32767. The upper limit of the
        // clamp keeps a sum of 1.0 from overflowing to -32768.
        mono[i] = static_cast<int16_t>(std::lround(std::clamp(sum, -1.0, 32767.0 / 32768.0) * 32768.0));
    }
    return mono;
}

struct BandCase {
    const char* what;
    std::vector<std::pair<double, double>> tones;
    // Low and high edge in Hz, then the smoothing time in seconds.
    ZEB_SoundBand band;
    float low, high; // the level in the middle of the sound lies between them
};

TEST(SoundLevels, ToneInsideItsBandReadsItsAmplitudeAndNearZeroElsewhere)
{
    // Tones add in power, not in amplitude: 0.3 and 0.4 in one band read sqrt(0.09 + 0.16) = 0.5,
    // not 0.7. The one-hertz band has a wide range because the nearest bin need not lie on the
    // tone and may hold just part of it.
    const BandCase cases[] = {
        {"440 Hz at half scale, a band around it", {{440, 0.5}}, {400, 480, 0}, 0.49f, 0.51f},
        {"440 Hz at half scale, a band far above", {{440, 0.5}}, {2000, 4000, 0}, 0.0f, 0.001f},
        {"440 Hz at half scale, the bass", {{440, 0.5}}, {20, 200, 0}, 0.0f, 0.001f},
        {"a band too narrow for a bin reads the nearest one", {{440, 0.5}}, {440, 441, 0}, 0.2f, 0.51f},
        {"100 Hz at a quarter", {{100, 0.25}}, {60, 140, 0.1f}, 0.24f, 0.26f},
        {"two tones, the low band sees the low one", {{100, 0.25}, {3000, 0.5}}, {60, 140, 0}, 0.24f, 0.26f},
        {"two tones, the high band sees the high one", {{100, 0.25}, {3000, 0.5}}, {2500, 3500, 0}, 0.49f, 0.51f},
        {"one wide band holds both in power", {{100, 0.3}, {3000, 0.4}}, {20, 20000, 0}, 0.49f, 0.51f},
        {"a full-scale tone reads 1 at most", {{1000, 1.0}}, {900, 1100, 0}, 0.99f, 1.0f},
        {"silence", {}, {20, 20000, 0}, 0.0f, 0.0f},
    };
    for (const BandCase& c : cases) {
        const std::vector<float> levels = SoundBandLevels(Tones(2.0, c.tones), c.band);
        // A tick is 0.02 s, so 2 s make 100 steps and the one past the end. Step 50 is at 1 s, far
        // from both ends, where the window is full of tone.
        ASSERT_EQ(levels.size(), 101u) << c.what; // one a tick, one past the last sample
        EXPECT_GE(levels[50], c.low) << c.what;
        EXPECT_LE(levels[50], c.high) << c.what;
    }
}

TEST(SoundLevels, GridIsCentredOnTheTickAndSmoothingAveragesThePastSteps)
{
    // A tone from 1 s on: the step at 1 s sees half a window of it.
    const std::vector<int16_t> mono = Tones(2.0, {{440, 0.5}}, 1.0);
    // No smoothing, so each step shows its own window alone.
    const std::vector<float> sharp = SoundBandLevels(mono, {400, 480, 0});
    // Step 47 is at 0.94 s and step 53 at 1.06 s. With the start at 1 s, the two limits hold only
    // if the window reaches less than about 0.06 s to either side.
    EXPECT_LT(sharp[47], 0.001f);
    EXPECT_GT(sharp[50], 0.1f);
    EXPECT_LT(sharp[50], 0.4f);
    EXPECT_GT(sharp[53], 0.49f);
    // Over 0.5 s: the mean of the step and the 24 before it.
    const std::vector<float> smooth = SoundBandLevels(mono, {400, 480, 0.5f});
    // 0.5 s is 25 steps of 0.02 s. Step 50 averages almost pure silence, step 65 a mixture, and
    // step 90 takes steps 66 to 90, all of them tone.
    for (size_t i : {50u, 65u, 90u}) {
        double sum = 0.0;
        for (size_t j = i - 24; j <= i; ++j) sum += sharp[j];
        EXPECT_NEAR(smooth[i], sum / 25.0, 1e-6) << i;
    }
    EXPECT_NEAR(smooth[90], 0.5f, 0.01f);
    // The same samples give the same bits.
    EXPECT_EQ(SoundBandLevels(mono, {400, 480, 0.5f}), smooth);
}

TEST(SoundLevels, BandLimits)
{
    // The edges 0 and 22050 Hz, half the sample rate, are allowed, and so is a smoothing of 10 s.
    // Equal edges are refused. A NaN makes ordered comparisons false, so a check that merely looks
    // for values too small or too large would let it through.
    const struct {
        ZEB_SoundBand band;
        bool good;
    } cases[] = {
        {{0, 22050, 0}, true},     {{40, 120, 10}, true},      {{120, 40, 0.1f}, false},  {{40, 40, 0.1f}, false},
        {{-1, 40, 0.1f}, false},   {{40, 22051, 0.1f}, false}, {{40, 120, -0.1f}, false}, {{40, 120, 10.5f}, false},
        {{NAN, 120, 0.1f}, false}, {{40, 120, NAN}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WhyBadBand(c.band).empty(), c.good) << c.band.low << " " << c.band.high << " " << c.band.smooth;
}

TEST(SoundLevels, PeaksAreTheLargestSampleOfEachTick)
{
    // Two full ticks of 882 samples and a third with just 10, which still gets its own peak. Index
    // 881 is the last sample of the first tick and loses to the louder sample at index 1, whose
    // sign is dropped. The magnitude of -32768 does not fit in 16 bits, yet must read 1.
    std::vector<int16_t> mono(882 * 2 + 10, 0);
    mono[1] = -16384;
    mono[881] = 8192;
    mono[882 + 5] = -32768;
    mono[882 * 2 + 9] = 3277;
    EXPECT_EQ(SoundTickPeaks(mono), (std::vector<float>{0.5f, 1.0f, static_cast<float>(3277 / 32768.0)}));
    EXPECT_EQ(SoundTickPeaks({}), std::vector<float>{});
}

TEST(SoundFunction, ReadsTheLoadingSoundAtTheFramesTick)
{
    GivenSoundtrack soundtrack;
    soundtrack.Give("given.mp3", Tones(2.0, {{440, 0.5}}, 1.0));
    const ZEB_SoundtrackChoice choice = Mp3Choice("given.mp3");
    ZEB_FnctSound sound;
    {
        // The levels are taken while the parameters are read, inside this scope. The updates
        // further down run after it has ended and use what the function kept.
        const ZEB_LoadingSound loading(&soundtrack, &choice);
        ASSERT_EQ(sound.ReadParameters(" 400 480 0"), 0);
    }
    EXPECT_EQ(sound.whyNoSound, "");
    const std::vector<float> want = SoundBandLevels(*soundtrack.sounds["given.mp3"], {400, 480, 0});
    ASSERT_EQ(sound.levels, want);
    // Engine time of tick n is n x 0.02f: 50 ticks read as 0.99999998 s.
    for (int tick : {0, 47, 50, 53, 100}) {
        // Rounding down 0.99999998 / 0.02 would give tick 49. The tone starts at tick 50, where
        // neighbouring levels differ, so a slip by one tick shows.
        sound.Update(static_cast<float>(tick) * 0.02f);
        EXPECT_EQ(sound.GetValue(), want[static_cast<size_t>(tick)]) << tick;
    }
    // Tick 125 lies past the last level at tick 100, and the time below lies before the first.
    // Both read 0 and not the nearest level.
    sound.Update(2.5f);
    EXPECT_EQ(sound.GetValue(), 0.0f);
    sound.Update(-1.0f);
    EXPECT_EQ(sound.GetValue(), 0.0f);
    // The default smoothing is 0.1 s.
    ZEB_FnctSound smoothed;
    {
        const ZEB_LoadingSound loading(&soundtrack, &choice);
        // The third number may be left out; a semicolon ends the parameters, and the CR after the
        // remark does no harm.
        smoothed.ReadParameters("400 480 ; a remark\r");
    }
    EXPECT_EQ(smoothed.levels, SoundBandLevels(*soundtrack.sounds["given.mp3"], {400, 480, 0.1f}));
}

TEST(SoundFunction, WithoutSoundtrackReadsZeroAndSaysWhy)
{
    ZEB_FnctSound sound;
    // No sound is being loaded here, and that is no error: the call succeeds, and the reason is
    // kept for whoever wants to show it.
    ASSERT_EQ(sound.ReadParameters("40 120"), 0);
    EXPECT_EQ(sound.whyNoSound, "the demo has no soundtrack");
    sound.Update(1.0f);
    EXPECT_EQ(sound.GetValue(), 0.0f);
    ZEB_SoundtrackChoice silent; // Type 0
    GivenSoundtrack soundtrack;
    // Now a soundtrack is present but the choice selects none, which must give the same reason.
    const ZEB_LoadingSound loading(&soundtrack, &silent);
    ZEB_FnctSound again;
    again.ReadParameters("40 120");
    EXPECT_EQ(again.whyNoSound, "the demo has no soundtrack");
}

TEST(SoundFunctionDeathTest, BadParametersEndTheLoad)
{
    // In turn: nothing, one edge, edges reversed, a number too many, an edge above 22050 Hz, a
    // smoothing above 10 s, and a word for a number.
    const char* const texts[] = {"", "40", "120 40", "40 120 0.1 7", "40 30000", "40 120 11", "forty 120"};
    for (const char* text : texts) {
        ZEB_FnctSound sound;
        EXPECT_FATAL(sound.ReadParameters(text), "^Error:\\[ZEB_Fonction\\] : sound band not valid") << text;
    }
}

TEST(SoundFunction, Mp3SoundtrackDecodesTheFileOnceAndGivesItsLevels)
{
    const std::string mp3 = MakeToneMp3(testing::TempDir() + "sound_tone", 44100, 1, 1.0, 440.0);
    ZEB_SoundtrackChoice choice;
    choice.mp3 = true;
    choice.fileName = mp3;
    std::shared_ptr<const std::vector<int16_t>> first, second;
    ASSERT_EQ(Mp3Soundtrack()->MonoSamples(choice, &first), "");
    ASSERT_EQ(Mp3Soundtrack()->MonoSamples(choice, &second), "");
    // The same object, not an equal one. Both pointers are held, so a second decoding could not
    // have reused the address.
    EXPECT_EQ(first.get(), second.get());
    // MP3 stores whole frames of 1152 samples and pads the ends, so the length is near one second
    // and not exact; the tolerance is less than two frames.
    EXPECT_NEAR(static_cast<double>(first->size()), 44100.0, 2000.0);
    std::vector<float> levels;
    ASSERT_EQ(Mp3Soundtrack()->BandLevels(choice, {400, 480, 0}, &levels), "");
    // 12000 of 32768 on one channel, on both once mono.
    EXPECT_NEAR(levels[25], 12000.0 / 32768.0, 0.03);
    EXPECT_LT(SoundBandLevels(*first, {2000, 4000, 0})[25], 0.01f);
    choice.fileName = testing::TempDir() + "no_such.mp3";
    // A file that cannot be read comes back as a reason in the returned text, where bad parameters
    // of the sound function end the load.
    EXPECT_NE(Mp3Soundtrack()->MonoSamples(choice, &first).find("no such file"), std::string::npos);
    std::remove(mp3.c_str());
}

} // namespace
