// What the soundtrack's samples say, computed once at load: the level of a band of
// frequencies on a grid of 50 values a second (one a tick), and the peak envelope
// the timeline draws. The arithmetic is fixed (a 2048-point Hann window, a radix-2
// FFT in double, twiddles from our sine), so every program computes the same values
// from the same samples; the web page, whose browser decodes MP3 its own way, reads
// them from its pack instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ZEB_SoundtrackChoice;
class ZEB_Soundtrack;

// The sound as the analysis reads it: one channel, the mean of left and right
// (rounded down), at 44100 Hz.
constexpr int SoundRate = 44100;
// One grid step: 1/50 s, one tick.
constexpr int SamplesPerLevel = SoundRate / 50;
constexpr int LevelWindow = 2048;
// The longest sound decoded whole for the analysis (half an hour, 160 MB).
constexpr int MaxSoundSeconds = 1800;

// A band of the sound: LOW to HIGH Hz (0 <= LOW < HIGH <= 22050), its level the
// mean over the last SMOOTH seconds (0 to 10; 0: none).
struct ZEB_SoundBand {
    float low = 0.0f;
    float high = 0.0f;
    float smooth = 0.1f;
};
constexpr float MaxBandHertz = SoundRate / 2;
constexpr float MaxBandSmooth = 10.0f;

// Empty when band can be analysed, else why not (a sentence naming the limit).
std::string WhyBadBand(const ZEB_SoundBand& band);

// The band's level at every grid step of mono, step i centred on sample i x 882,
// one step past the last sample: the amplitude of what the band holds, 0 to 1 (a
// full-scale sine inside the band reads 1), then smoothed. Samples outside the
// sound count as silence.
std::vector<float> SoundBandLevels(const std::vector<int16_t>& mono, const ZEB_SoundBand& band);

// The largest |sample| / 32768 (0 to 1) of each tick's 882 samples of mono, the
// last tick's perhaps fewer: the peak envelope a waveform is drawn from.
std::vector<float> SoundTickPeaks(const std::vector<int16_t>& mono);

// The file of a web pack that carries the levels of every band its script reads, as
// the packer computed them: PackedLevelsHeader, then one record a band.
constexpr const char* PackedLevelsName = "zebsound.levels";
constexpr std::string_view PackedLevelsHeader = "ZEBSOUND 1\n";
// The largest such file: 64 bands of the longest sound.
constexpr long long MaxPackedLevelsBytes = 64LL * (MaxSoundSeconds * 50 + 1) * 4 + 64 * 128;
// A band's record: "BAND LOW HIGH SMOOTH COUNT\n" (each number as precise as a
// float), then COUNT floats, 4 bytes little-endian each.
std::string PackedLevelsRecord(const ZEB_SoundBand& band, const std::vector<float>& levels);
// The levels of band in a pack's levels file: "" when found, else why not.
std::string FindPackedLevels(std::string_view file, const ZEB_SoundBand& band, std::vector<float>* levels);

// The sound the script being loaded on this thread reads: the demo's loading sets
// it around its script's loading (nothing set: no soundtrack). Nested scopes are
// kept apart per thread.
class ZEB_LoadingSound {
public:
    ZEB_LoadingSound(ZEB_Soundtrack* soundtrack, const ZEB_SoundtrackChoice* choice);
    ~ZEB_LoadingSound();
    ZEB_LoadingSound(const ZEB_LoadingSound&) = delete;
    ZEB_LoadingSound& operator=(const ZEB_LoadingSound&) = delete;

private:
    ZEB_LoadingSound* outer;

public:
    ZEB_Soundtrack* const soundtrack;
    const ZEB_SoundtrackChoice* const choice;
};

// The band's levels of the sound being loaded into levels: "" when done, else why
// there are none ("the demo has no soundtrack", the file's reason), levels empty.
std::string LoadingSoundLevels(const ZEB_SoundBand& band, std::vector<float>* levels);
