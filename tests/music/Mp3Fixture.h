// Soundtrack test material: sine-tone WAV files written by the test and encoded to
// MP3 with the lame program, and an audio device that plays instantly and keeps
// every sample it is given.
#pragma once

#include "music/ZEB_AudioOutput.h"
#include "music/ZEB_Music.h"

#include <cmath>
#include <mutex>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Runs a program with its arguments (no shell); true when it exits with status 0.
// Named apart from the tools' RunToolProgram, which the test binary also links.
inline bool RunFixtureProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A 16-bit PCM WAV of a sine tone: frequency Hz at amplitude 12000 on the left,
// and on the right (when stereo) at half the frequency, so the channels differ.
inline void WriteToneWav(const std::string& path, int rate, int channels, double seconds, double frequency)
{
    const int frames = static_cast<int>(rate * seconds);
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        samples.push_back(static_cast<int16_t>(12000.0 * std::sin(2.0 * M_PI * frequency * t)));
        if (channels == 2) samples.push_back(static_cast<int16_t>(12000.0 * std::sin(M_PI * frequency * t)));
    }
    auto u32 = [](std::ofstream& out, uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& out, uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream out(path, std::ios::binary);
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    u32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(out, 16);
    u16(out, 1);
    u16(out, static_cast<uint16_t>(channels));
    u32(out, static_cast<uint32_t>(rate));
    u32(out, static_cast<uint32_t>(rate * channels * 2));
    u16(out, static_cast<uint16_t>(channels * 2));
    u16(out, 16);
    out.write("data", 4);
    u32(out, dataBytes);
    out.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
}

// Encodes a tone to MP3 at its own rate, with an ID3 tag. Returns the MP3's path.
inline std::string MakeToneMp3(const std::string& stem, int rate, int channels, double seconds, double frequency)
{
    const std::string wav = stem + ".wav";
    const std::string mp3 = stem + ".mp3";
    WriteToneWav(wav, rate, channels, seconds, frequency);
    char resample[16];
    std::snprintf(resample, sizeof resample, "%g", rate / 1000.0);
    EXPECT_TRUE(RunFixtureProgram({"lame", "--quiet", "-b", "128", "--resample", resample, "--add-id3v2", "--tt",
                            "Zebrane test tone", "--ta", "Orvalis", wav, mp3}))
        << "lame could not encode " << wav;
    std::remove(wav.c_str());
    return mp3;
}

// Every sample frame of a stream, decoded frame by frame: left, right interleaved.
inline std::vector<int16_t> DecodeWhole(const std::string& mp3)
{
    std::vector<int16_t> samples;
    MusicPlayer* player = MusicOpenStream(mp3.c_str());
    if (player == nullptr) return samples;
    for (int n; (n = MusicDecodeFrame(player)) > 0;) {
        for (int i = 0; i < n; ++i) {
            samples.push_back(player->left[i]);
            samples.push_back(player->right[i]);
        }
    }
    MusicClosePlayer(player);
    return samples;
}

// The device a test installs as its audio backend (MakeRecordingDevice). It plays
// everything at once and records what it was asked.
struct RecordingDeviceLog {
    int openResult = 0;
    int opened = 0;
    int closed = 0;
    std::vector<size_t> drops; // samples.size() at each Drop
    std::vector<int16_t> samples;
    std::vector<int> writes; // frames per Write
    std::vector<int> waits;  // WaitQueuedAtMost arguments
    std::vector<std::string> calls;
};

inline RecordingDeviceLog RecordingLog;
// Drop comes from another thread than the other calls.
inline std::mutex RecordingMutex;

class RecordingDevice : public ZEB_AudioDevice {
public:
    int Open(int frequency) override
    {
        std::lock_guard<std::mutex> lock(RecordingMutex);
        EXPECT_EQ(frequency, 44100);
        ++RecordingLog.opened;
        RecordingLog.calls.push_back("Open");
        return RecordingLog.openResult;
    }
    void Write(const int16_t* samples, int frames) override
    {
        std::lock_guard<std::mutex> lock(RecordingMutex);
        RecordingLog.samples.insert(RecordingLog.samples.end(), samples, samples + 2 * frames);
        RecordingLog.writes.push_back(frames);
        RecordingLog.calls.push_back("Write");
    }
    void WaitQueuedAtMost(int frames) override
    {
        std::lock_guard<std::mutex> lock(RecordingMutex);
        RecordingLog.waits.push_back(frames);
        RecordingLog.calls.push_back("Wait");
    }
    void Close() override
    {
        std::lock_guard<std::mutex> lock(RecordingMutex);
        ++RecordingLog.closed;
        RecordingLog.calls.push_back("Close");
    }
    void Drop() override
    {
        std::lock_guard<std::mutex> lock(RecordingMutex);
        RecordingLog.drops.push_back(RecordingLog.samples.size());
        RecordingLog.calls.push_back("Drop");
    }
};

inline ZEB_AudioDevice* MakeRecordingDevice()
{
    return new RecordingDevice;
}

// A scratch folder for one test, removed with its files at the end.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = testing::TempDir() + "zebmusic-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr) path = buffer.data();
        else ADD_FAILURE() << "cannot make a scratch folder under " << testing::TempDir();
    }
    ~ScratchFolder()
    {
        if (!path.empty()) RunFixtureProgram({"rm", "-rf", "--", path});
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// A scratch folder that is the current directory while it lives; the directory
// before it is current again before the folder is removed.
class CurrentScratchFolder : public ScratchFolder {
public:
    CurrentScratchFolder()
    {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer) != nullptr) previous = buffer;
        if (path.empty() || previous.empty() || chdir(path.c_str()) != 0) ADD_FAILURE() << "cannot enter " << path;
    }
    ~CurrentScratchFolder()
    {
        if (!previous.empty() && chdir(previous.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << previous;
    }

private:
    std::string previous;
};
