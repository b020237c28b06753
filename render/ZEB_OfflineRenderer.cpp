// The offline renderer: the player's start-up without display, start picture, fade
// or sound device, then a frame loop on a virtual clock writing PNG files or raw
// RGB frames into an ffmpeg child process.
#include "render/ZEB_OfflineRenderer.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Chrono.h"
#include "base/ZEB_Clock.h"
#include "render/ZEB_ContactSheet.h"
#include "base/ZEB_FatalError.h"
#include "base/ZEB_Random.h"
#include "base/ZEB_Screen.h"
#include "base/ZEB_FramePeriod.h"
#include "config/QN_INI.h"
#include "engine/ZEB_DemoEngine.h"
#include "engine/ZEB_DemoStartup.h"
#include "engine/ZEB_ScriptCheck.h"
#include "music/ZEB_Music.h"
#include "surface/ZEB_PngFile.h"
#include "surface/ZEB_Surface.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int32_t TicksPerSecond = 50;

const char* const Usage =
    "usage: zebrender [--demo DIR] [--fps N] [--frames N] [--from S] [--pick K,K...]\n"
    "                 [--out DIR/ | --out FILE.mp4] [--size WxH] [--sheet FILE.png [--every S]]\n"
    "                 [--check] [--quiet] [--help]\n"
    "\n"
    "Renders the demo in the current folder (or in DIR) without a screen or a sound card,\n"
    "the same pictures on every run: frame k shows demo tick floor(k x 50 / fps).\n"
    "\n"
    "  --demo DIR    change into DIR first (it holds Engine.ini)\n"
    "  --fps N       frames per second of demo time (default 50)\n"
    "  --frames N    write N frames (default: up to the end of the demo, 283 s)\n"
    "  --from S      start writing at demo second S; earlier frames are still rendered\n"
    "  --pick K,K... write only frames K (numbered from the demo's start); every frame\n"
    "                up to the last of them is still rendered\n"
    "  --out DIR/    write frame k as DIR/NNNNNN.png (512 x 256, k with six digits)\n"
    "  --out FILE    a .mp4, .mkv or .webm video with the soundtrack, made by ffmpeg\n"
    "  --size WxH    size of the video (default 1280x720, nearest-neighbour)\n"
    "  --sheet FILE  also write a contact sheet: a labelled thumbnail every --every\n"
    "                seconds of the frames rendered (the whole demo with --sheet)\n"
    "  --every S     seconds between contact sheet thumbnails (default 10)\n"
    "  --check       render nothing: report the script's wiring problems, one line\n"
    "                each with its line number; exit status 1 when there are any\n"
    "  --quiet       no progress line\n"
    "Without --out the demo is rendered and nothing is written: a check that it runs.\n"
    "Exit status: 0 done, 2 bad arguments, 1 the player's errors (their messages are\n"
    "on standard output) or an output that cannot be written.\n";

enum class OutputKind { None, PngFolder, Video };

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

OutputKind KindOf(const std::string& out)
{
    if (out.empty()) return OutputKind::None;
    if (EndsWith(out, ".mp4") || EndsWith(out, ".mkv") || EndsWith(out, ".webm")) return OutputKind::Video;
    struct stat info;
    if (out.back() == '/' || (stat(out.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) return OutputKind::PngFolder;
    return OutputKind::None;
}

// Like mkdir -p: every missing folder on the way.
bool MakeFolders(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The ffmpeg child: raw RGB frames go into its standard input. Process-wide, so
// the exit handler can finish it when a fatal error ends the run.
struct VideoPipe {
    pid_t child = -1;
    FILE* input = nullptr;
};
VideoPipe Video;

// Closes ffmpeg's input and waits for it; its exit status, or -1.
int CloseVideo()
{
    if (Video.child < 0) return -1;
    if (Video.input != nullptr) std::fclose(Video.input);
    Video.input = nullptr;
    int status = 0;
    const pid_t waited = waitpid(Video.child, &status, 0);
    Video.child = -1;
    if (waited < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void CloseVideoAtExit()
{
    CloseVideo();
}

// Starts ffmpeg with argv (no shell) and a pipe to its standard input.
bool OpenVideo(const std::vector<std::string>& argv)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    // ffmpeg writes nothing useful on standard output; keep ours for the player's messages.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (spawned != 0) {
        close(fds[1]);
        return false;
    }
    Video.child = child;
    Video.input = fdopen(fds[1], "wb");
    if (Video.input == nullptr) {
        close(fds[1]);
        CloseVideo();
        return false;
    }
    return true;
}

// The first frame the run writes.
int64_t FirstWrittenFrame(const ZEB_RenderOptions& options)
{
    int64_t k = 0;
    while (RenderFrameTick(k, options.fps) < options.fromTicks) ++k;
    return k;
}

std::vector<std::string> FfmpegArguments(const ZEB_RenderOptions& options, const std::string& out,
                                         const std::string& soundtrack, int64_t frameCount)
{
    char size[32], scale[64], rate[16], duration[32];
    std::snprintf(size, sizeof size, "%dx%d", ScreenWidth, ScreenHeight);
    std::snprintf(scale, sizeof scale, "scale=%d:%d:flags=neighbor", options.videoWidth, options.videoHeight);
    std::snprintf(rate, sizeof rate, "%d", options.fps);
    std::snprintf(duration, sizeof duration, "%.6f", static_cast<double>(frameCount) / options.fps);

    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                     "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", size,
                                     "-framerate", rate, "-i", "pipe:0"};
    const bool audio = !soundtrack.empty();
    if (audio) {
        // The soundtrack from the moment of the first frame (frame k plays at k / fps
        // seconds), as long as the video.
        char start[32];
        std::snprintf(start, sizeof start, "%.6f", static_cast<double>(FirstWrittenFrame(options)) / options.fps);
        for (const std::string& arg : {std::string("-ss"), std::string(start), std::string("-t"),
                                       std::string(duration), std::string("-i"), soundtrack})
            args.push_back(arg);
    }
    for (const char* arg : {"-map", "0:v:0"}) args.push_back(arg);
    if (audio)
        for (const char* arg : {"-map", "1:a:0"}) args.push_back(arg);
    args.push_back("-vf");
    args.push_back(scale);
    if (EndsWith(out, ".webm")) {
        for (const char* arg : {"-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "30", "-row-mt", "1"}) args.push_back(arg);
        if (audio)
            for (const char* arg : {"-c:a", "libopus", "-b:a", "160k"}) args.push_back(arg);
    } else {
        for (const char* arg : {"-c:v", "libx264", "-preset", "medium", "-crf", "18"}) args.push_back(arg);
        if (audio)
            for (const char* arg : {"-c:a", "aac", "-b:a", "192k"}) args.push_back(arg);
        if (EndsWith(out, ".mp4"))
            for (const char* arg : {"-movflags", "+faststart"}) args.push_back(arg);
    }
    for (const char* arg : {"-pix_fmt", "yuv420p"}) args.push_back(arg);
    args.push_back(out);
    return args;
}

// Frames, rate and time left, on one rewritten line of standard error.
class Progress {
public:
    Progress(bool shown, int64_t total) : shown(shown), total(total), start(std::chrono::steady_clock::now()) {}
    void Update(int64_t done, bool last)
    {
        if (!shown) return;
        const auto now = std::chrono::steady_clock::now();
        if (!last && now - lastShown < std::chrono::milliseconds(250)) return;
        lastShown = now;
        const double seconds = std::chrono::duration<double>(now - start).count();
        const double rate = seconds > 0.0 ? done / seconds : 0.0;
        const int64_t left = rate > 0.0 ? static_cast<int64_t>((total - done) / rate) : 0;
        std::fprintf(stderr, "\rzebrender: frame %lld/%lld  %.1f frames/s  %lld:%02lld left ",
                     static_cast<long long>(done), static_cast<long long>(total), rate,
                     static_cast<long long>(left / 60), static_cast<long long>(left % 60));
        if (last) std::fputc('\n', stderr);
        std::fflush(stderr);
    }

private:
    bool shown;
    int64_t total;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastShown{};
};

// The renderer's clock: lives as long as the process, since TickCount keeps it.
ZEB_VirtualClock RenderClock;

} // namespace

const char* RenderUsage()
{
    return Usage;
}

int ParseRenderArguments(int argc, const char* const* argv, ZEB_RenderOptions* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            options->help = true;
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
        if (arg != "--demo" && arg != "--fps" && arg != "--frames" && arg != "--from" && arg != "--out" &&
            arg != "--size" && arg != "--pick" && arg != "--sheet" && arg != "--every")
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
            if (!ParseCount(value, 1, 283, &number)) return BadArgument("--every takes whole seconds from 1 to 283, not %s", value);
            options->sheetEvery = static_cast<int>(number);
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
            if (KindOf(options->out) == OutputKind::None)
                return BadArgument("--out takes a folder ending in / or a .mp4, .mkv or .webm file, not %s", value);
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
    if (!options->picks.empty() && KindOf(options->out) == OutputKind::Video)
        return BadArgument("--pick writes PNG frames: give --out DIR/, not %s", options->out.c_str());
    return 0;
}

int32_t RenderFrameTick(int64_t frame, int fps)
{
    return static_cast<int32_t>(frame * TicksPerSecond / fps);
}

bool RenderFrameInDemo(int32_t ticks)
{
    return static_cast<double>(static_cast<uint32_t>(ticks)) * 0.019999999552965164 <= RunLimitSeconds;
}

namespace {

bool Picked(const ZEB_RenderOptions& options, int64_t frame)
{
    return options.picks.empty() || std::binary_search(options.picks.begin(), options.picks.end(), frame);
}

} // namespace

int64_t RenderedFrameCount(const ZEB_RenderOptions& options)
{
    int64_t count = 0;
    for (int64_t k = 0; RenderFrameInDemo(RenderFrameTick(k, options.fps)); ++k) {
        if (options.frames >= 0 && count >= options.frames) break;
        if (RenderFrameTick(k, options.fps) >= options.fromTicks && Picked(options, k)) ++count;
    }
    return count;
}

int RunOfflineRender(const ZEB_RenderOptions& options)
{
    // Output paths are given from where zebrender was started, not from the demo.
    std::string out = options.out;
    if (!out.empty() && out[0] != '/') {
        char here[4096];
        if (getcwd(here, sizeof here) == nullptr) {
            std::fprintf(stderr, "zebrender: cannot read the current folder\n");
            return 1;
        }
        out = std::string(here) + "/" + out;
    }
    const OutputKind kind = KindOf(out);
    std::string sheetPath = options.sheet;
    if (!sheetPath.empty() && sheetPath[0] != '/') {
        char here[4096];
        if (getcwd(here, sizeof here) == nullptr) {
            std::fprintf(stderr, "zebrender: cannot read the current folder\n");
            return 1;
        }
        sheetPath = std::string(here) + "/" + sheetPath;
    }
    if (!options.demoFolder.empty() && chdir(options.demoFolder.c_str()) != 0) {
        std::fprintf(stderr, "zebrender: cannot enter %s: %s\n", options.demoFolder.c_str(), std::strerror(errno));
        return 1;
    }

    // A fresh process's state, so that runs in one process repeat each other.
    RenderClock.Set(0);
    SetTickSource(&RenderClock);
    RandomReset();
    MusicTempo = 140.0;
    MusicStartTick = 0;
    SetFramePeriodSeconds(1.0 / options.fps);
    static const bool registered = std::atexit(ReleaseDemo) == 0 && std::atexit(CloseVideoAtExit) == 0;
    (void)registered;

    // The player's start-up, without display, start picture or fade.
    Configuration = new QN_INI("Engine.ini");
    ReportSoundtrackSettingProblems("zebrender");
    SetSoundtrack(Mp3Soundtrack());
    if (options.check) {
        char scriptName[256] = "";
        Configuration->GetString("[ZEB_SCRIPT]", "FileName", scriptName);
        const int problems = CheckScript(scriptName, stdout);
        if (problems > 0) std::fprintf(stderr, "zebrender: %d problem%s in %s\n", problems, problems == 1 ? "" : "s", scriptName);
        delete Configuration;
        Configuration = nullptr;
        return problems > 0 ? 1 : 0;
    }
    CreateScreenSurface();
    LoadDemoScript();

    // With no audio backend the soundtrack start reads the keys, sets the tempo and
    // takes MusicStartTick = TickCount() = 0; the engine time starts at tick 0.
    DemoEngine->Start();
    ZEB_Chrono demoChrono;
    demoChrono.Reset();

    const int64_t total = RenderedFrameCount(options);
    if (total == 0 && kind != OutputKind::None)
        std::fprintf(stderr, "zebrender: no frame to write (the demo ends at 283 s)\n");
    int status = 0;
    if (kind == OutputKind::PngFolder && !MakeFolders(out)) {
        std::fprintf(stderr, "zebrender: cannot create the folder %s\n", out.c_str());
        status = 1;
    }
    std::vector<uint8_t> rgb;
    if (status == 0 && kind == OutputKind::Video) {
        int type = 0;
        char soundtrack[256] = "";
        Configuration->GetInt("[ZEB_ZIK]", "Type", &type);
        Configuration->GetString("[ZEB_ZIK]", "FileName", soundtrack);
        std::signal(SIGPIPE, SIG_IGN); // a failing ffmpeg shows as a write error
        if (!OpenVideo(FfmpegArguments(options, out, type == 1 ? soundtrack : "", total))) {
            std::fprintf(stderr, "zebrender: cannot run ffmpeg; scripts/setup.sh installs it\n");
            status = 1;
        }
        rgb.resize(static_cast<size_t>(ScreenWidth) * ScreenHeight * 3);
    }

    Progress progress(!options.quiet && isatty(STDERR_FILENO), total);
    // The contact sheet sees every frame rendered, to the end of the demo.
    std::unique_ptr<ZEB_ContactSheet> sheet;
    if (!sheetPath.empty()) sheet = std::make_unique<ZEB_ContactSheet>(options.sheetEvery);
    int64_t written = 0;
    for (int64_t k = 0; status == 0 && (written < total || sheet); ++k) {
        const int32_t ticks = RenderFrameTick(k, options.fps);
        RenderClock.Set(ticks);
        if (demoChrono.Elapsed() > RunLimitSeconds) break;
        DemoEngine->RenderFrame(ScreenSurface);
        if (sheet) sheet->OfferFrame(*ScreenSurface, ticks, BeatPattern, BeatRow);
        if (written >= total || ticks < options.fromTicks || !Picked(options, k)) continue;
        if (kind == OutputKind::PngFolder) {
            char name[32];
            std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(k));
            if (WritePng((out + name).c_str(), *ScreenSurface) != 0) {
                std::fprintf(stderr, "zebrender: cannot write %s%s\n", out.c_str(), name);
                status = 1;
            }
        } else if (kind == OutputKind::Video) {
            const uint32_t* pixels = ScreenSurface->pixels;
            for (size_t i = 0; i < static_cast<size_t>(ScreenWidth) * ScreenHeight; ++i) {
                rgb[i * 3 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
                rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
                rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
            }
            if (std::fwrite(rgb.data(), 1, rgb.size(), Video.input) != rgb.size()) {
                std::fprintf(stderr, "zebrender: ffmpeg stopped taking frames\n");
                status = 1;
            }
        }
        ++written;
        progress.Update(written, written == total);
    }
    if (kind == OutputKind::Video && Video.child >= 0) {
        const int ffmpeg = CloseVideo();
        if (ffmpeg != 0 && status == 0) {
            std::fprintf(stderr, "zebrender: ffmpeg failed on %s\n", out.c_str());
            status = 1;
        }
    }

    if (sheet && status == 0 && sheet->Save(sheetPath.c_str()) != 0) {
        std::fprintf(stderr, "zebrender: cannot write %s\n", sheetPath.c_str());
        status = 1;
    }

    // Release what the exit handler would, so that another run may follow.
    ReleaseDemo();
    delete Configuration;
    Configuration = nullptr;
    return status;
}
