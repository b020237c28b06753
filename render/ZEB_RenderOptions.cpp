// zebrender's options and the frames they select.
#include "render/ZEB_RenderOptions.h"

#include "base/ZEB_Clock.h"
#include "base/ZEB_Workers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sched.h>
#include <sys/stat.h>

namespace {

const char* const Usage =
    "usage: zebrender [--demo DIR] [--fps N] [--frames N] [--from S] [--pick K,K...]\n"
    "                 [--out DIR/ | --out FILE.mp4 [--size WxH] [--quality Q]]\n"
    "                 [--sheet FILE.png [--every S]]\n"
    "                 [--threads N] [--profile] [--check] [--quiet] [--help] [--version]\n"
    "\n"
    "Renders the demo in the current folder (or in DIR) without a screen or a sound card,\n"
    "the same pictures on every run: frame k shows demo tick floor(k x 50 / fps).\n"
    "\n"
    "  --demo DIR    change into DIR first (it holds Engine.ini)\n"
    "  --fps N       frames per second of demo time (default 50)\n"
    "  --frames N    write N frames (default: up to the end of the demo: Engine.ini's\n"
    "                Duration in [OPTIONS], seconds or \"music\", 283 s when not set)\n"
    "  --from S      start writing at demo second S; earlier frames are still rendered\n"
    "  --pick K,K... write only frames K (numbered from the demo's start); every frame\n"
    "                up to the last of them is still rendered\n"
    "  --out DIR/    write frame k as DIR/NNNNNN.png (512 x 256, k with six digits)\n"
    "  --out FILE    a .mp4, .mkv or .webm video with the soundtrack, made by ffmpeg\n"
    "                (the sound as the player's decoder plays it)\n"
    "  --size WxH    size of the video (default 1280x720, nearest-neighbour)\n"
    "  --quality Q   encoder speed against size: veryfast (default), faster, fast,\n"
    "                medium, slow, slower or veryslow: slower ones take longer for a\n"
    "                somewhat better picture at about the same size\n"
    "  --sheet FILE  also write a contact sheet: a labelled thumbnail every --every\n"
    "                seconds of the frames rendered (the whole demo with --sheet)\n"
    "  --every S     seconds between contact sheet thumbnails (default 10)\n"
    "  --threads N   worker threads, 1 to 64 (default: the cores, at most 8); PNG\n"
    "                frames are compressed by N writers\n"
    "  --profile     after the run, print on standard output what the frames cost:\n"
    "                the frame times (p50, p99, worst ms) and the run's time, then\n"
    "                every wiring line, costliest first:\n"
    "                  line  box  mean-ms  worst-ms  share\n"
    "                (its script line, box, mean and worst ms per frame, share of\n"
    "                the frame time); a last row \"-  (engine)\" is the time outside\n"
    "                the lines (clocks, functions)\n"
    "  --check       render nothing: report the problems of Engine.ini and of the\n"
    "                script's wiring, one line each with its file and line number;\n"
    "                exit status 1 when there are any\n"
    "  --quiet       no progress line\n"
    "  --help        this text; --version: the program's version\n"
    "Without --out the demo is rendered and nothing is written: a check that it runs.\n"
    "Files get their names only when complete; a failed or stopped run removes its\n"
    "temporary .part files.\n"
    "Exit status: 0 done, 2 bad arguments (or an --out with no frame selected), 1 the\n"
    "player's errors (their messages are on standard output) or an output that cannot\n"
    "be written.\n";

int BadArgument(const char* format, const char* value)
{
    std::fprintf(stderr, "zebrender: ");
    std::fprintf(stderr, format, value);
    std::fprintf(stderr, "\n(zebrender --help lists the options)\n");
    return 2;
}

// A whole decimal number from low to high; false otherwise.
bool ParseCount(const char* text, int64_t low, int64_t high, int64_t* value)
{
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

} // namespace

const char* const VideoQualities[7] = {"veryfast", "faster", "fast", "medium", "slow", "slower", "veryslow"};

const char* VideoFormatOf(const std::string& out)
{
    if (EndsWith(out, ".mp4")) return "mp4";
    if (EndsWith(out, ".mkv")) return "matroska";
    if (EndsWith(out, ".webm")) return "webm";
    return nullptr;
}

RenderOutputKind OutputKindOf(const std::string& out)
{
    if (out.empty()) return RenderOutputKind::None;
    if (VideoFormatOf(out) != nullptr) return RenderOutputKind::Video;
    struct stat info;
    if (out.back() == '/' || (stat(out.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) return RenderOutputKind::PngFolder;
    return RenderOutputKind::None;
}

const char* RenderUsage()
{
    return Usage;
}

const char* RenderVersion()
{
    return "zebrender 1.0";
}

int ParseRenderArguments(int argc, const char* const* argv, ZEB_RenderOptions* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            options->help = true;
            continue;
        }
        if (arg == "--version") {
            options->version = true;
            continue;
        }
        if (arg == "--quiet") {
            options->quiet = true;
            continue;
        }
        if (arg == "--check") {
            options->check = true;
            continue;
        }
        if (arg == "--profile") {
            options->profile = true;
            continue;
        }
        if (arg != "--demo" && arg != "--fps" && arg != "--frames" && arg != "--from" && arg != "--out" &&
            arg != "--size" && arg != "--pick" && arg != "--sheet" && arg != "--every" && arg != "--quality" &&
            arg != "--threads")
            return BadArgument("unknown argument %s", argv[i]);
        if (i + 1 >= argc) return BadArgument("%s needs a value", argv[i]);
        const char* value = argv[++i];
        int64_t number = 0;
        if (arg == "--demo") {
            if (*value == '\0') return BadArgument("--demo needs a folder%s", "");
            options->demoFolder = value;
        } else if (arg == "--fps") {
            if (!ParseCount(value, 1, 1000, &number)) return BadArgument("--fps takes a whole number from 1 to 1000, not %s", value);
            options->fps = static_cast<int>(number);
        } else if (arg == "--frames") {
            if (!ParseCount(value, 0, 100000000, &number)) return BadArgument("--frames takes a whole number, not %s", value);
            options->frames = number;
        } else if (arg == "--from") {
            char* end = nullptr;
            const double seconds = std::strtod(value, &end);
            if (end == value || *end != '\0' || !(seconds >= 0.0) || seconds > 100000.0)
                return BadArgument("--from takes a number of seconds, not %s", value);
            // To the nearest tick.
            options->fromTicks = static_cast<int32_t>(seconds * TicksPerSecond + 0.5);
        } else if (arg == "--sheet") {
            if (*value == '\0') return BadArgument("--sheet needs a file name%s", "");
            options->sheet = value;
        } else if (arg == "--every") {
            if (!ParseCount(value, 1, static_cast<int64_t>(LongestDemoSeconds), &number))
                return BadArgument("--every takes whole seconds from 1 to 86400, not %s", value);
            options->sheetEvery = static_cast<int>(number);
        } else if (arg == "--threads") {
            if (!ParseCount(value, 1, MaxWorkerThreads, &number))
                return BadArgument("--threads takes a whole number from 1 to 64, not %s", value);
            options->threads = static_cast<int>(number);
        } else if (arg == "--pick") {
            // Comma-separated frame numbers, kept sorted and without repeats.
            options->picks.clear();
            const std::string list = value;
            size_t start = 0;
            while (true) {
                const size_t comma = list.find(',', start);
                const std::string item = list.substr(start, comma == std::string::npos ? comma : comma - start);
                if (!ParseCount(item.c_str(), 0, 100000000, &number))
                    return BadArgument("--pick takes frame numbers separated by commas, not %s", value);
                options->picks.push_back(number);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            std::sort(options->picks.begin(), options->picks.end());
            options->picks.erase(std::unique(options->picks.begin(), options->picks.end()), options->picks.end());
        } else if (arg == "--out") {
            options->out = value;
            if (OutputKindOf(options->out) == RenderOutputKind::None)
                return BadArgument("--out takes a folder ending in / or a .mp4, .mkv or .webm file, not %s", value);
        } else if (arg == "--quality") {
            if (std::find_if(std::begin(VideoQualities), std::end(VideoQualities), [&](const char* word) {
                    return std::strcmp(word, value) == 0;
                }) == std::end(VideoQualities))
                return BadArgument("--quality takes veryfast, faster, fast, medium, slow, slower or veryslow, not %s",
                                   value);
            options->quality = value;
        } else if (arg == "--size") {
            int width = 0, height = 0;
            char extra = 0;
            if (std::sscanf(value, "%dx%d%c", &width, &height, &extra) != 2 || width < 2 || height < 2 ||
                width > 8192 || height > 8192 || width % 2 != 0 || height % 2 != 0)
                return BadArgument("--size takes an even WIDTHxHEIGHT such as 1280x720, not %s", value);
            options->videoWidth = width;
            options->videoHeight = height;
        }
    }
    // Picked frames are stills: a video of them would not keep time with its sound.
    if (!options->picks.empty() && OutputKindOf(options->out) == RenderOutputKind::Video)
        return BadArgument("--pick writes PNG frames: give --out DIR/, not %s", options->out.c_str());
    return 0;
}

int32_t RenderFrameTick(int64_t frame, int fps)
{
    return static_cast<int32_t>(frame * TicksPerSecond / fps);
}

int RenderThreads(const ZEB_RenderOptions& options)
{
    // Otherwise the pool's own default: ZEB_THREADS, else the cores, at most 8.
    return options.threads > 0 ? options.threads : WorkerThreads();
}

bool FrameSelected(const ZEB_RenderOptions& options, int64_t frame, int32_t ticks)
{
    return ticks >= options.fromTicks &&
           (options.picks.empty() || std::binary_search(options.picks.begin(), options.picks.end(), frame));
}

int64_t RenderedFrameCount(const ZEB_RenderOptions& options)
{
    int64_t count = 0;
    for (int64_t k = 0; TickWithin(static_cast<uint32_t>(RenderFrameTick(k, options.fps)), options.demoSeconds); ++k) {
        if (options.frames >= 0 && count >= options.frames) break;
        if (FrameSelected(options, k, RenderFrameTick(k, options.fps))) ++count;
    }
    return count;
}

int64_t FirstWrittenFrame(const ZEB_RenderOptions& options)
{
    int64_t k = 0;
    while (RenderFrameTick(k, options.fps) < options.fromTicks) ++k;
    return k;
}
