// The ffmpeg child process that encodes a video: its command line, raw RGB frames
// written into its standard input and, for the soundtrack, raw samples into a
// second pipe.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

struct ZEB_RenderOptions;

// Samples of the sound ffmpeg is given: 44100 Hz, two channels, signed 16-bit
// little-endian, left first.
constexpr int VideoSoundRate = 44100;

// What ffmpeg is told to make.
struct ZEB_VideoJob {
    std::string file;      // the file ffmpeg writes
    const char* format;    // its container, as VideoFormatOf names it
    bool sound = false;    // a sound stream comes through the second pipe
};

// ffmpeg's arguments (argv[0] included): 512 x 256 rgb24 frames at options.fps on
// standard input, the sound on file descriptor 3, scaled to options' video size
// with nearest-neighbour pixels.
std::vector<std::string> FfmpegArguments(const ZEB_RenderOptions& options, const ZEB_VideoJob& job);

class ZEB_VideoPipe {
public:
    ZEB_VideoPipe() = default;
    ZEB_VideoPipe(const ZEB_VideoPipe&) = delete;
    ZEB_VideoPipe& operator=(const ZEB_VideoPipe&) = delete;
    // Closes the pipes, waits for ffmpeg and reaps it.
    ~ZEB_VideoPipe();

    // Starts argv (no shell, in a process group of its own so that a terminal's
    // Ctrl-C reaches only us) with a pipe to its standard input and, with sound, a
    // second one on its file descriptor 3; its standard output goes nowhere.
    // False when it cannot start.
    bool Open(const std::vector<std::string>& argv, bool sound);
    // Write all of the bytes; false when ffmpeg stopped taking them.
    bool WriteVideo(const void* bytes, size_t size);
    bool WriteSound(const void* bytes, size_t size);
    // End of the frames, end of the sound (ffmpeg sees the end of that input).
    void CloseVideo();
    void CloseSound();
    // Ends both inputs and waits for ffmpeg to end: its exit status, or -1 (not
    // started, killed). The process is reaped only by the destructor, so that Kill
    // from another thread never reaches a process of someone else.
    int Finish();
    // Ends ffmpeg at once and waits until it is gone. Safe from any thread.
    void Kill();

private:
    // Waits for the child's end without reaping it; its exit status or -1.
    int WaitForEnd();

    pid_t child = -1;
    FILE* video = nullptr;
    int sound = -1;
};
