// ffmpeg as a child process: spawned without a shell, fed through a pipe.
#include "render/ZEB_VideoPipe.h"

#include "base/ZEB_Screen.h"
#include "render/ZEB_RenderOptions.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::vector<std::string> FfmpegArguments(const ZEB_RenderOptions& options, const ZEB_VideoJob& job)
{
    char size[32], scale[64], rate[16], duration[32];
    std::snprintf(size, sizeof size, "%dx%d", ScreenWidth, ScreenHeight);
    std::snprintf(scale, sizeof scale, "scale=%d:%d:flags=neighbor", options.videoWidth, options.videoHeight);
    std::snprintf(rate, sizeof rate, "%d", options.fps);
    std::snprintf(duration, sizeof duration, "%.6f", static_cast<double>(job.frameCount) / options.fps);

    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                     "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", size,
                                     "-framerate", rate, "-i", "pipe:0"};
    const bool audio = !job.soundtrack.empty();
    if (audio) {
        // The soundtrack from the moment of the first frame (frame k plays at k / fps
        // seconds), as long as the video.
        char start[32];
        std::snprintf(start, sizeof start, "%.6f", job.soundStart);
        for (const std::string& arg : {std::string("-ss"), std::string(start), std::string("-t"),
                                       std::string(duration), std::string("-i"), job.soundtrack})
            args.push_back(arg);
    }
    for (const char* arg : {"-map", "0:v:0"}) args.push_back(arg);
    if (audio)
        for (const char* arg : {"-map", "1:a:0"}) args.push_back(arg);
    args.push_back("-vf");
    args.push_back(scale);
    const std::string format = VideoFormatOf(job.file);
    if (format == "webm") {
        for (const char* arg : {"-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "30", "-row-mt", "1"}) args.push_back(arg);
        if (audio)
            for (const char* arg : {"-c:a", "libopus", "-b:a", "160k"}) args.push_back(arg);
    } else {
        for (const char* arg : {"-c:v", "libx264", "-preset", "medium", "-crf", "18"}) args.push_back(arg);
        if (audio)
            for (const char* arg : {"-c:a", "aac", "-b:a", "192k"}) args.push_back(arg);
        if (format == "mp4")
            for (const char* arg : {"-movflags", "+faststart"}) args.push_back(arg);
    }
    for (const char* arg : {"-pix_fmt", "yuv420p"}) args.push_back(arg);
    args.push_back(job.file);
    return args;
}

bool ZEB_VideoPipe::Open(const std::vector<std::string>& argv)
{
    Close();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    // ffmpeg writes nothing useful on standard output; keep ours for the player's messages.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t spawned = -1;
    const int failed = posix_spawnp(&spawned, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (failed != 0) {
        close(fds[1]);
        return false;
    }
    child = spawned;
    input = fdopen(fds[1], "wb");
    if (input == nullptr) {
        close(fds[1]);
        Close();
        return false;
    }
    // A failing ffmpeg shows as a write error, not as the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

bool ZEB_VideoPipe::Write(const void* bytes, size_t size)
{
    return input != nullptr && std::fwrite(bytes, 1, size, input) == size;
}

int ZEB_VideoPipe::Close()
{
    if (child < 0) return -1;
    if (input != nullptr) std::fclose(input);
    input = nullptr;
    int status = 0;
    const pid_t waited = waitpid(child, &status, 0);
    child = -1;
    if (waited < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
