// The band levels and peaks of a sound, and the sound the loading script reads.
#include "base/ZEB_SoundLevels.h"

#include "base/ZEB_Math.h"
#include "base/ZEB_Soundtrack.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>

namespace {

using Complex = std::complex<double>;
constexpr int HalfWindow = LevelWindow / 2;
constexpr double Pi = 3.14159265358979323846;

// The window and the twiddles exp(-2 pi i k / 2048), k from 0 to 1024, made once.
struct Tables {
    double hann[LevelWindow];
    Complex twiddle[HalfWindow + 1];
    int reversed[HalfWindow]; // bit reversal of the 1024-point transform's indices

    Tables()
    {
        // Dividing by the window's full length puts the peak, exactly 1, at n = 1024, which is the
        // sample BandPower is centred on; n = 0 weighs 0.
        for (int n = 0; n < LevelWindow; ++n) hann[n] = 0.5 - 0.5 * ZebCos(2.0 * Pi * n / LevelWindow);
        for (int k = 0; k <= HalfWindow; ++k) {
            const double angle = -2.0 * Pi * k / LevelWindow;
            twiddle[k] = Complex(ZebCos(angle), ZebSin(angle));
        }
        int bits = 0;
        while ((1 << bits) < HalfWindow) ++bits;
        for (int i = 0; i < HalfWindow; ++i) {
            int r = 0;
            // Bit b of i moves to bit 9 - b, as bits is 10 here: 1 becomes 512 and 3 becomes 768.
            for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
            reversed[i] = r;
        }
    }
};

const Tables& WindowTables()
{
    // Built by the first call, which the language makes thread-safe, and constant from then on, so
    // threads can share it without a lock.
    static const Tables tables;
    return tables;
}

// In place, the 1024-point transform, radix 2; its twiddles are every second one
// of the 2048-point table.
void Transform(Complex* z, const Tables& t)
{
    // The butterflies below expect bit-reversed order. Swapping just when i is the smaller index
    // handles each pair once; a second swap would undo the first.
    for (int i = 0; i < HalfWindow; ++i)
        if (i < t.reversed[i]) std::swap(z[i], z[t.reversed[i]]);
    for (int length = 2; length <= HalfWindow; length *= 2) {
        // Scales j to the 2048-point table: length 2 gives stride 1024, and length 1024 gives
        // stride 2, whose highest index is 511 x 2 = 1022.
        const int stride = LevelWindow / length;
        for (int start = 0; start < HalfWindow; start += length) {
            for (int j = 0; j < length / 2; ++j) {
                const Complex w = t.twiddle[j * stride];
                const Complex a = z[start + j];
                const Complex b = z[start + j + length / 2] * w;
                z[start + j] = a + b;
                z[start + j + length / 2] = a - b;
            }
        }
    }
}

// The power |X_k|^2 of bins first to last (at most 1024) of the windowed 2048
// samples around centre, from one 1024-point transform of the even and odd samples.
double BandPower(const std::vector<int16_t>& mono, long long centre, int first, int last, const Tables& t)
{
    Complex z[HalfWindow];
    const long long size = static_cast<long long>(mono.size());
    auto sample = [&](int n) {
        const long long at = centre - HalfWindow + n;
        // The range test comes before the index, since the first steps reach back before sample 0
        // and the last ones past the end.
        return at < 0 || at >= size ? 0.0 : mono[static_cast<size_t>(at)] / 32768.0 * t.hann[n];
    };
    // Packing even samples as real parts and odd ones as imaginary parts lets a transform of half
    // the size do the work; the loop below separates them again.
    for (int n = 0; n < HalfWindow; ++n) z[n] = Complex(sample(2 * n), sample(2 * n + 1));
    Transform(z, t);
    double power = 0.0;
    for (int k = first; k <= last; ++k) {
        // Bin 1024 wraps to entry 0, and so does the mirror of bin 0; without the remainders both
        // would read one past the array.
        const Complex zk = z[k % HalfWindow];
        const Complex zm = std::conj(z[(HalfWindow - k) % HalfWindow]);
        // For real input, z[k] is E + iO and the conjugate of its mirror is E - iO, E and O being
        // the spectra of the even and odd samples. Half the sum gives E, the difference times -i/2
        // gives O, and the twiddle joins them into bin k of the full window.
        const Complex even = (zk + zm) * 0.5;
        const Complex odd = (zk - zm) * Complex(0.0, -0.5);
        const Complex x = even + t.twiddle[k] * odd;
        power += x.real() * x.real() + x.imag() * x.imag();
    }
    return power;
}

// The innermost ZEB_LoadingSound alive on this thread; null outside every scope.
thread_local ZEB_LoadingSound* loadingSound = nullptr;

} // namespace

std::string WhyBadBand(const ZEB_SoundBand& band)
{
    // Written as a negated range so that a NaN, which fails every comparison, is refused too.
    if (!(band.low >= 0.0f && band.low < band.high && band.high <= MaxBandHertz))
        return "the band must run from LOW to a higher HIGH, both 0 to 22050 Hz";
    if (!(band.smooth >= 0.0f && band.smooth <= MaxBandSmooth)) return "SMOOTH must be 0 to 10 seconds";
    return "";
}

std::vector<float> SoundBandLevels(const std::vector<int16_t>& mono, const ZEB_SoundBand& band)
{
    const Tables& t = WindowTables();
    const double binsPerHertz = static_cast<double>(LevelWindow) / SoundRate;
    // Rounding inwards keeps the bins whose frequency lies inside the band. Bins are about 21.5 Hz
    // apart, so 100 to 200 Hz gives 4.64 and 9.29, hence bins 5 to 9.
    int first = static_cast<int>(std::ceil(band.low * binsPerHertz));
    int last = std::min(static_cast<int>(std::floor(band.high * binsPerHertz)), HalfWindow);
    // A band narrower than the bin spacing may hold no bin; it then takes the one nearest its
    // middle. 100 to 105 Hz gives first 5 and last 4, so both become 5.
    if (first > last) first = last = static_cast<int>(std::lround((band.low + band.high) * 0.5 * binsPerHertz));
    const size_t steps = mono.size() / SamplesPerLevel + 1;
    std::vector<double> raw(steps);
    // A full-scale sine under the Hann window puts N^2 x 3/32 into its bins.
    const double fullScale = static_cast<double>(LevelWindow) * LevelWindow * 3.0 / 32.0;
    for (size_t i = 0; i < steps; ++i) {
        const double power = BandPower(mono, static_cast<long long>(i) * SamplesPerLevel, first, last, t);
        // The square root turns power into amplitude. The cap matters because a sound can hold
        // more power than a full-scale sine, as a full-scale square wave does.
        raw[i] = std::min(1.0, std::sqrt(power / fullScale));
    }
    // Seconds to grid steps: 0.1 gives 5. At least 1, so SMOOTH 0 averages each step with nothing
    // but itself.
    const size_t span = std::max<long>(1, std::lround(static_cast<double>(band.smooth) * 50.0));
    std::vector<float> levels(steps);
    for (size_t i = 0; i < steps; ++i) {
        double sum = 0.0;
        // The comparison avoids unsigned wrap-around near the start. With span 5, step 7 sums
        // steps 3 to 7 and step 2 sums steps 0 to 2.
        for (size_t j = i + 1 > span ? i + 1 - span : 0; j <= i; ++j) sum += raw[j];
        // Divides by the whole span even when fewer steps exist, so time before the sound counts
        // as silence: with span 5, the first level is a fifth of raw[0].
        levels[i] = static_cast<float>(sum / static_cast<double>(span));
    }
    return levels;
}

std::vector<float> SoundTickPeaks(const std::vector<int16_t>& mono)
{
    // Rounds up, so 883 samples make two ticks and an empty sound makes none.
    std::vector<float> peaks((mono.size() + SamplesPerLevel - 1) / SamplesPerLevel);
    for (size_t tick = 0; tick < peaks.size(); ++tick) {
        const size_t end = std::min(mono.size(), (tick + 1) * SamplesPerLevel);
        int peak = 0;
        for (size_t i = tick * SamplesPerLevel; i < end; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(mono[i])));
        peaks[tick] = static_cast<float>(peak / 32768.0);
    }
    return peaks;
}

std::string PackedLevelsRecord(const ZEB_SoundBand& band, const std::vector<float>& levels)
{
    char line[128];
    // Nine significant digits bring back the same float, which the exact comparison in
    // FindPackedLevels depends on.
    std::snprintf(line, sizeof line, "BAND %.9g %.9g %.9g %zu\n", static_cast<double>(band.low),
                  static_cast<double>(band.high), static_cast<double>(band.smooth), levels.size());
    std::string record = line;
    for (const float level : levels) {
        uint32_t bits;
        std::memcpy(&bits, &level, sizeof bits);
        // Shifting the value, not copying its memory, fixes the byte order whatever the host's
        // own.
        for (int byte = 0; byte < 4; ++byte) record += static_cast<char>((bits >> (8 * byte)) & 0xFF);
    }
    return record;
}

std::string FindPackedLevels(std::string_view file, const ZEB_SoundBand& band, std::vector<float>* levels)
{
    levels->clear();
    if (!file.starts_with(PackedLevelsHeader)) return std::string(PackedLevelsName) + " is not a levels file";
    constexpr size_t MaxLevels = static_cast<size_t>(MaxSoundSeconds) * 50 + 1;
    size_t at = PackedLevelsHeader.size();
    while (at < file.size()) {
        const size_t end = file.find('\n', at);
        // 127 is the longest text PackedLevelsRecord's line buffer can hold.
        if (end == std::string_view::npos || end - at > 127) break;
        const std::string line(file.substr(at, end - at));
        ZEB_SoundBand read;
        size_t count = 0;
        // Dividing the bytes left by 4, rather than multiplying count, cannot overflow; past this
        // test the whole record is known to lie within the file.
        if (std::sscanf(line.c_str(), "BAND %f %f %f %zu", &read.low, &read.high, &read.smooth, &count) != 4 ||
            count > MaxLevels || (file.size() - end - 1) / 4 < count)
            break;
        at = end + 1;
        if (read.low == band.low && read.high == band.high && read.smooth == band.smooth) {
            levels->resize(count);
            for (size_t i = 0; i < count; ++i, at += 4) {
                uint32_t bits = 0;
                for (int byte = 0; byte < 4; ++byte)
                    bits |= static_cast<uint32_t>(static_cast<unsigned char>(file[at + byte])) << (8 * byte);
                std::memcpy(&(*levels)[i], &bits, sizeof bits);
            }
            return "";
        }
        // The floats are raw bytes that may contain a newline, so another band's record is skipped
        // by its count, never by searching.
        at += count * 4;
    }
    // Each break leaves at on the record that failed, short of the end; a pass over intact records
    // ends exactly at the file's size.
    if (at < file.size()) return std::string(PackedLevelsName) + " is damaged";
    return "the pack holds no levels of this band: pack the demo again";
}

// outer takes the previous scope before the body replaces it, so scopes on a thread must end in
// the reverse order of their making.
ZEB_LoadingSound::ZEB_LoadingSound(ZEB_Soundtrack* soundtrack, const ZEB_SoundtrackChoice* choice)
    : outer(loadingSound), soundtrack(soundtrack), choice(choice)
{
    loadingSound = this;
}

ZEB_LoadingSound::~ZEB_LoadingSound()
{
    loadingSound = outer;
}

std::string LoadingSoundLevels(const ZEB_SoundBand& band, std::vector<float>* levels)
{
    levels->clear();
    const ZEB_LoadingSound* sound = loadingSound;
    if (sound == nullptr || sound->soundtrack == nullptr || sound->choice == nullptr || !sound->choice->mp3)
        return "the demo has no soundtrack";
    return sound->soundtrack->BandLevels(*sound->choice, band, levels);
}

std::string ZEB_Soundtrack::BandLevels(const ZEB_SoundtrackChoice& choice, const ZEB_SoundBand& band,
                                       std::vector<float>* levels)
{
    std::shared_ptr<const std::vector<int16_t>> mono;
    // A failure returns with levels untouched; LoadingSoundLevels has already emptied it.
    if (std::string why = MonoSamples(choice, &mono); !why.empty()) return why;
    *levels = SoundBandLevels(*mono, band);
    return "";
}
