// The ffmpeg child process that encodes a video: its command line, and raw RGB
// frames written into its standard input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

struct ZEB_RenderOptions;

// What ffmpeg is told to make.
struct ZEB_VideoJob {
    std::string file;       // the video file to write
    std::string soundtrack; // MP3 file to take the sound from; empty: no sound
    double soundStart = 0;  // seconds into the soundtrack of the first frame
    int64_t frameCount = 0; // frames the video holds
};

// ffmpeg's arguments (argv[0] included): 512 x 256 rgb24 frames at options.fps on
// standard input, scaled to options' video size with nearest-neighbour pixels.
std::vector<std::string> FfmpegArguments(const ZEB_RenderOptions& options, const ZEB_VideoJob& job);

class ZEB_VideoPipe {
public:
    ZEB_VideoPipe() = default;
    ZEB_VideoPipe(const ZEB_VideoPipe&) = delete;
    ZEB_VideoPipe& operator=(const ZEB_VideoPipe&) = delete;
    ~ZEB_VideoPipe() { Close(); }

    // Starts argv (no shell) with a pipe to its standard input; its standard output
    // goes nowhere. False when it cannot start.
    bool Open(const std::vector<std::string>& argv);
    // Writes all of bytes into ffmpeg; false when ffmpeg stopped taking them.
    bool Write(const void* bytes, size_t size);
    // Closes the input and waits for ffmpeg: its exit status, or -1 (not started,
    // killed by a signal).
    int Close();

private:
    pid_t child = -1;
    FILE* input = nullptr;
};
