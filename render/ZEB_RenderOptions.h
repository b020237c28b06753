// zebrender's command line and the frames it selects: which frames of the demo a
// run renders, which of them it writes, and at which demo tick each one is.
#pragma once

#include "base/ZEB_Clock.h"
#include "base/ZEB_Options.h"

#include <cstdint>
#include <string>
#include <vector>

struct ZEB_RenderOptions {
    std::string demoFolder; // --demo: changed into before anything is read; empty: here
    int fps = TicksPerSecond; // frames per second of demo time; by default a frame a tick
    int64_t frames = -1;    // frames to write; -1: up to the end of the demo
    int32_t fromTicks = 0;  // --from in ticks: earlier frames are rendered, not written
    std::vector<int64_t> picks; // --pick: write only these frame numbers, rising; empty: every frame
    std::string out;        // "DIR/" for PNG files, a .mp4, .mkv or .webm file; empty: write nothing
    int videoWidth = 1280;  // --size of a video, nearest-neighbour scaled
    int videoHeight = 720;
    bool quiet = false;     // no progress line
    bool check = false;     // --check: report the script's wiring problems, render nothing
    std::string sheet;      // --sheet: also write a contact sheet of the run there; empty: none
    int sheetEvery = 10;    // --every: seconds of demo time between its thumbnails
    bool help = false;      // --help given: print RenderUsage, do nothing else
    bool version = false;   // --version given: print RenderVersion, do nothing else
    std::string quality = "veryfast"; // --quality: the encoder preset, one of VideoQualities
    bool profile = false;   // --profile: after the run, what each wiring line and frame cost
    int threads = 0;        // --threads, 1 to MaxWorkerThreads; 0: RenderThreads' default
    std::string timeline;   // --timeline: a .tsv or .png of when each wiring line draws; empty: none
    std::vector<int64_t> mute; // --mute: script lines of wiring lines to skip
    std::vector<int64_t> solo; // --solo: the only wiring lines to run
    // The demo's length in seconds: not an option but Engine.ini's "Duration", which
    // the run reads into it before it counts frames; DefaultDemoSeconds when not set.
    double demoSeconds = DefaultDemoSeconds;
};

// The threads a run uses (PNG writers, box workers): options.threads when given,
// else the cores this process may run on (taskset and cgroups included), 1 to 8.
int RenderThreads(const ZEB_RenderOptions& options);

// The --quality words, fastest first: x264's presets of those names; for VP9 the
// encoder's speed settings 5 down to 0.
extern const char* const VideoQualities[7];

// What --out names.
enum class RenderOutputKind { None, PngFolder, Video };
RenderOutputKind OutputKindOf(const std::string& out);
// ffmpeg's name of the container a video file name asks for ("mp4", "matroska",
// "webm"), or null when it names no video.
const char* VideoFormatOf(const std::string& out);

// zebrender's options, one row each: the command line is read, and --help
// written, from it.
const ZEB_OptionTable<ZEB_RenderOptions>& RenderOptionTable();

// The text --help prints, and the line --version prints.
const char* RenderUsage();
const char* RenderVersion();

// Reads the command line (argv[0] is the program). Returns 0, or 2 for a bad
// argument, after a line on standard error.
int ParseRenderArguments(int argc, const char* const* argv, ZEB_RenderOptions* options);

// Tick count (1/50 s) of frame k at fps frames per second: floor(k x 50 / fps).
int32_t RenderFrameTick(int64_t frame, int fps);

// Frames the run writes: those from fromTicks to the end of the demo at
// options.demoSeconds (only the picked ones when options.picks is set), at most
// options.frames of them.
int64_t RenderedFrameCount(const ZEB_RenderOptions& options);

// The first frame at or after fromTicks.
int64_t FirstWrittenFrame(const ZEB_RenderOptions& options);

// Frame k is at or after --from and, with --pick, one of the picked frames (the
// --frames limit is the caller's count).
bool FrameSelected(const ZEB_RenderOptions& options, int64_t frame, int32_t ticks);
