// Soundtrack synthesis for the example demo, and its encoding through lame.
#include "tools/assets/ZEB_SoundtrackSynth.h"

#include "base/ZEB_Math.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Synthesizes the soundtrack as 16-bit stereo samples and has lame encode them to MP3.
// WriteSoundtrack drives the work: SynthesizeSoundtrack walks the track row by row while the
// instrument functions add their sound into two shared buffers, then the mix is faded and
// converted. The samples are computed on every run, but their hash, compared with a stored key,
// decides whether the WAV file and the encoder are needed. The noisy instruments draw from one
// generator, so the order of their calls is part of the result.
extern char** environ;

namespace {

constexpr int SampleRate = 44100;
constexpr double Pi = 3.14159265358979323846;

// Bass roots of the four-pattern progression, in Hz (A2, F2, C3, G2), and the
// matching pad chords (three notes each).
constexpr double BassRoots[4] = {110.0, 87.30706, 130.81278, 97.99886};
constexpr double PadChords[4][3] = {
    {220.0, 261.62557, 329.62756},
    {174.61412, 220.0, 261.62557},
    {261.62557, 329.62756, 391.99544},
    {195.99771, 246.94165, 293.66477},
};

// First sample of row r: rows are 1/8 beat, at 44100 Hz.
int64_t RowStart(int64_t row, int bpm)
{
    // Multiplying before dividing keeps rounding from adding up over the rows. At 120 bpm a row
    // lasts 2756.25 samples: row 1 starts at 2756, and row 4 at exactly 11025.
    return row * SampleRate * 60 / (static_cast<int64_t>(bpm) * 8);
}

// Like the other instruments, it adds to the buffers so that voices can overlap, and stops at the
// buffer's end, which cuts a note that starts late. start must not be negative.
void Kick(std::vector<double>& left, std::vector<double>& right, int64_t start, double gain)
{
    // A sine falling from 120 Hz to 45 Hz; the phase is the integral of the sweep.
    const int64_t length = SampleRate / 4;
    for (int64_t i = 0; i < length && start + i < static_cast<int64_t>(left.size()); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        // The derivative gives 45 + 75 * exp(-30t) Hz: 120 Hz at the start and about 49 Hz after
        // 0.1 s. The phase starts at 0, so the kick begins without a click.
        const double phase = 2.0 * Pi * (45.0 * t + (120.0 - 45.0) / 30.0 * (1.0 - ZebExp(-30.0 * t)));
        const double value = gain * ZebSin(phase) * ZebExp(-12.0 * t);
        left[start + i] += value;
        right[start + i] += value;
    }
}

// pan shifts gain between the channels: -0.3 scales the left by 1.3 and the right by 0.7.
void Hat(std::vector<double>& left, std::vector<double>& right, int64_t start, double gain, double pan,
         std::minstd_rand& noise)
{
    const int64_t length = SampleRate / 20;
    double previous = 0.0;
    for (int64_t i = 0; i < length && start + i < static_cast<int64_t>(left.size()); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        // minstd_rand yields 1 to 2147483646, whose midpoint is 1073741823.5, so white lies
        // strictly between -1 and 1.
        const double white = static_cast<double>(noise()) / 1073741823.5 - 1.0;
        const double value = gain * (white - previous) * ZebExp(-70.0 * t); // first difference: bright
        previous = white;
        left[start + i] += value * (1.0 - pan);
        right[start + i] += value * (1.0 + pan);
    }
}

// A snare: a short 190 Hz body under a burst of noise.
void Snare(std::vector<double>& left, std::vector<double>& right, int64_t start, double gain, std::minstd_rand& noise)
{
    const int64_t length = SampleRate / 6;
    for (int64_t i = 0; i < length && start + i < static_cast<int64_t>(left.size()); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        const double white = static_cast<double>(noise()) / 1073741823.5 - 1.0;
        const double value =
            gain * (0.6 * white * ZebExp(-22.0 * t) + 0.5 * ZebSin(2.0 * Pi * 190.0 * t) * ZebExp(-30.0 * t));
        left[start + i] += value;
        right[start + i] += value;
    }
}

// A crash cymbal: bright noise fading over about a second and a half, wide in stereo.
void Crash(std::vector<double>& left, std::vector<double>& right, int64_t start, double gain, std::minstd_rand& noise)
{
    const int64_t length = SampleRate * 2;
    double previousLeft = 0.0, previousRight = 0.0;
    for (int64_t i = 0; i < length && start + i < static_cast<int64_t>(left.size()); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        const double envelope = gain * ZebExp(-2.5 * t);
        // Each channel takes its own draw and keeps its own previous value; the unrelated noise on
        // the two sides makes the stereo width.
        const double l = static_cast<double>(noise()) / 1073741823.5 - 1.0;
        const double r = static_cast<double>(noise()) / 1073741823.5 - 1.0;
        left[start + i] += envelope * (l - previousLeft);
        right[start + i] += envelope * (r - previousRight);
        previousLeft = l;
        previousRight = r;
    }
}

void Bass(std::vector<double>& left, std::vector<double>& right, int64_t start, int64_t length, double frequency,
          double gain)
{
    for (int64_t i = 0; i < length && start + i < static_cast<int64_t>(left.size()); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        const double a = 2.0 * Pi * frequency * t;
        // The fundamental and two weaker harmonics decay together. The last factor rises from 0 to
        // 1 in the first 5 ms, which avoids a click at the note's start.
        const double value = gain * (ZebSin(a) + 0.35 * ZebSin(2.0 * a) + 0.15 * ZebSin(3.0 * a)) *
                             ZebExp(-3.5 * t) * std::min(1.0, t * 200.0);
        left[start + i] += value;
        right[start + i] += value;
    }
}

void Pad(std::vector<double>& left, std::vector<double>& right, int64_t start, int64_t length,
         const double (&chord)[3], double gain)
{
    const double seconds = static_cast<double>(length) / SampleRate;
    for (int64_t i = 0; i < length && start + i < static_cast<int64_t>(left.size()); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        // Rises over 0.8 s and falls to zero over the last 0.4 s, so one pattern's chord fades out
        // before the next one fades in. A 4 s pad is at full level from 0.8 s to 3.6 s.
        const double envelope = std::min(1.0, t / 0.8) * std::min(1.0, (seconds - t) / 0.4);
        // Added to a phase, this raises that note by 0.25 Hz. With the 1.003 factor on the right
        // (220 Hz against 220.66 Hz), it makes the chord drift slowly.
        const double slow = 2.0 * Pi * 0.25 * t;
        const double l = ZebSin(2.0 * Pi * chord[0] * t) + ZebSin(2.0 * Pi * chord[2] * t + slow);
        const double r = ZebSin(2.0 * Pi * chord[1] * t) + ZebSin(2.0 * Pi * chord[0] * 1.003 * t);
        left[start + i] += gain * envelope * l;
        right[start + i] += gain * envelope * r;
    }
}

void PutU16(std::string& bytes, uint32_t value)
{
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8 & 0xFF));
}

void PutU32(std::string& bytes, uint32_t value)
{
    PutU16(bytes, value & 0xFFFF);
    PutU16(bytes, value >> 16);
}

// FNV-1a, 64 bits: the key that says whether the encoded file is still current.
uint64_t Hash(const std::vector<int16_t>& samples, int bpm)
{
    // The tempo is mixed into the starting value, so a change of bpm changes the key even if the
    // samples stay equal.
    uint64_t hash = 1469598103934665603ull ^ static_cast<uint64_t>(bpm);
    for (int16_t sample : samples) {
        // The unsigned copy keeps a negative sample's sign bits out of the high byte taken below.
        const uint16_t bits = static_cast<uint16_t>(sample);
        hash = (hash ^ (bits & 0xFF)) * 1099511628211ull;
        hash = (hash ^ (bits >> 8)) * 1099511628211ull;
    }
    return hash;
}

} // namespace

// Returns interleaved samples, left then right. sceneStarts must be in ascending order, since the
// last start at or before a pattern decides its scene; a scene without an entry in sceneCalm
// counts as not calm.
std::vector<int16_t> SynthesizeSoundtrack(int bpm, double seconds, const std::vector<int>& sceneStarts,
                                          const std::vector<bool>& sceneCalm)
{
    const int64_t total = static_cast<int64_t>(seconds * SampleRate);
    std::vector<double> left(total, 0.0), right(total, 0.0);
    // The fixed seed makes every run give the same samples, which the key comparison in
    // WriteSoundtrack relies on. An added or removed noise draw changes all the noise after it.
    std::minstd_rand noise(20261220);

    // The extra row covers a fraction lost in the cast. Ten seconds at 120 bpm give 161 rows, and
    // the last, starting exactly at the end, is dropped by the break below.
    const int64_t rowsTotal = static_cast<int64_t>(seconds * bpm * 8 / 60.0) + 1;
    for (int64_t row = 0; row < rowsTotal; ++row) {
        const int64_t start = RowStart(row, bpm);
        if (start >= total) break;
        // A pattern is 64 rows, or 8 beats.
        const int64_t pattern = row / 64;
        const int64_t inPattern = row % 64;
        // The scene this pattern belongs to, and whether the next pattern starts another.
        int64_t sceneStart = 0;
        bool cutNext = false, cutHere = false, calm = false;
        for (size_t i = 0; i < sceneStarts.size(); ++i) {
            const int first = sceneStarts[i];
            if (first <= pattern) {
                sceneStart = first;
                calm = i < sceneCalm.size() && sceneCalm[i];
            }
            cutNext = cutNext || first == pattern + 1;
            // A scene starting at pattern 0 is no cut, as nothing plays before it.
            cutHere = cutHere || (first == pattern && first > 0);
        }
        // The progression restarts with each scene: in a scene starting at pattern 5, pattern 7
        // takes chord 2 and pattern 9 is back at chord 0.
        const int chord = static_cast<int>((pattern - sceneStart) % 4);
        // The first two patterns are the pad and the hats alone.
        const bool full = pattern >= 2;
        const bool drums = full && !calm;
        // The last beat before a cut: a snare roll instead of the hats, growing louder.
        const bool fill = cutNext && full && inPattern >= 56;
        // The length is the distance between two row starts, so successive pads meet without a gap
        // despite the rounding.
        if (inPattern == 0) Pad(left, right, start, RowStart(row + 64, bpm) - start, PadChords[chord], 0.05);
        if (inPattern == 0 && cutHere && full) Crash(left, right, start, 0.12, noise);
        if (row % 8 == 0 && drums) Kick(left, right, start, 0.55);
        // One note per beat; the fourth beat of every four is a fifth higher, for example 165 Hz
        // over a 110 Hz root.
        if (row % 8 == 0 && drums)
            Bass(left, right, start, RowStart(row + 8, bpm) - start, BassRoots[chord] * (row % 32 == 24 ? 1.5 : 1.0),
                 0.12);
        // Hits fall on rows 56, 58, 60, 61, 62 and 63, doubling in speed at the end, while the
        // gain grows from 0.15 to 0.43.
        if (fill && (inPattern % 2 == 0 || inPattern >= 61))
            Snare(left, right, start, 0.15 + 0.04 * (inPattern - 56), noise);
        // Hats play every quarter beat, loudest halfway between kicks, and alternate between left
        // and right.
        if (row % 2 == 0 && !fill)
            Hat(left, right, start, row % 8 == 4 ? 0.16 : 0.07, (row % 4 == 0) ? -0.3 : 0.3, noise);
    }

    // Fade out over the last 6 seconds.
    const int64_t fade = std::min<int64_t>(total, 6 * SampleRate);
    std::vector<int16_t> samples(static_cast<size_t>(total) * 2);
    for (int64_t i = 0; i < total; ++i) {
        // The gain is exactly 1 on the first faded sample and 1 / fade on the last. A track
        // shorter than 6 seconds fades over its whole length.
        const double gain = i < total - fade ? 1.0 : static_cast<double>(total - i) / fade;
        // Overlapping voices can exceed full scale, and converting a double outside the int16_t
        // range is undefined, so the value is clamped first.
        const auto toSample = [gain](double v) {
            return static_cast<int16_t>(std::clamp(v * gain * 32767.0, -32768.0, 32767.0));
        };
        samples[i * 2] = toSample(left[i]);
        samples[i * 2 + 1] = toSample(right[i]);
    }
    return samples;
}

int WriteWav(const std::string& fileName, const std::vector<int16_t>& stereoSamples)
{
    const uint32_t dataBytes = static_cast<uint32_t>(stereoSamples.size() * 2);
    std::string header;
    header += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: the 44-byte header counts as 36.
    PutU32(header, 36 + dataBytes);
    header += "WAVEfmt ";
    PutU32(header, 16);
    PutU16(header, 1); // PCM
    PutU16(header, 2); // stereo
    PutU32(header, SampleRate);
    // Bytes per second: a stereo frame is two 16-bit samples, 4 bytes, which is also the block
    // size written next.
    PutU32(header, SampleRate * 4);
    PutU16(header, 4);
    PutU16(header, 16);
    header += "data";
    PutU32(header, dataBytes);

    std::string data(dataBytes, '\0');
    for (size_t i = 0; i < stereoSamples.size(); ++i) {
        const uint16_t bits = static_cast<uint16_t>(stereoSamples[i]);
        data[i * 2] = static_cast<char>(bits & 0xFF);
        data[i * 2 + 1] = static_cast<char>(bits >> 8);
    }
    std::ofstream out(fileName, std::ios::binary);
    out << header << data;
    // Closing before the check makes a failed final flush show up in the stream's state.
    out.close();
    if (!out) {
        std::fprintf(stderr, "zebassets: cannot write %s\n", fileName.c_str());
        return 1;
    }
    return 0;
}

// Returns the program's exit status, or -1 if it could not be started or did not exit normally.
// argv must hold at least the program name, which is looked up in PATH. No shell is involved, so
// spaces in file names need no quoting.
int RunToolProgram(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which outlive the call; the null pointer after
    // them ends the list.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return -1;
}

int WriteSoundtrack(const std::string& mp3Name, const std::string& keyName, int bpm, double seconds,
                    const std::vector<int>& sceneStarts, const std::vector<bool>& sceneCalm)
{
    const std::vector<int16_t> samples = SynthesizeSoundtrack(bpm, seconds, sceneStarts, sceneCalm);
    char key[32];
    std::snprintf(key, sizeof key, "%016llx\n", static_cast<unsigned long long>(Hash(samples, bpm)));
    {
        std::ifstream oldKey(keyName);
        std::string previous;
        std::getline(oldKey, previous);
        // getline drops the newline, so it is put back for the comparison. A missing key file
        // leaves an empty string, which never matches, and a matching key still needs a readable
        // MP3.
        if (previous + "\n" == key && access(mp3Name.c_str(), R_OK) == 0) return 0;
    }

    const std::string wavName = mp3Name + ".wav";
    if (WriteWav(wavName, samples) != 0) return 1;
    // Constant bit rate, fixed quality and no tags beyond lame's own header, so
    // the same samples always give the same bytes.
    const int status = RunToolProgram({"lame", "--quiet", "--cbr", "-b", "160", "-q", "2", wavName, mp3Name});
    // The WAV file is only the encoder's input, so it goes whether or not lame succeeded.
    std::remove(wavName.c_str());
    if (status != 0) {
        if (status < 0)
            std::fprintf(stderr, "zebassets: cannot run lame; scripts/setup.sh installs it\n");
        else
            std::fprintf(stderr, "zebassets: lame ended with status %d\n", status);
        // Without this, a partial MP3 could pass as current on a later run whose samples match the
        // old key.
        std::remove(mp3Name.c_str());
        return 1;
    }
    // Written last, so that a failed encoding never leaves a new key behind and the next run tries
    // again.
    std::ofstream keyFile(keyName);
    keyFile << key;
    return 0;
}
