// ffmpeg as a child process: spawned without a shell, fed through two pipes.
#include "render/ZEB_VideoPipe.h"

#include "base/ZEB_Screen.h"
#include "render/ZEB_RenderOptions.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
constexpr int SoundDescriptor = 3; // "pipe:3" in ffmpeg's arguments
}

std::vector<std::string> FfmpegArguments(const ZEB_RenderOptions& options, const ZEB_VideoJob& job)
{
    char size[32], scale[64], rate[16], soundRate[16];
    std::snprintf(size, sizeof size, "%dx%d", ScreenWidth, ScreenHeight);
    std::snprintf(scale, sizeof scale, "scale=%d:%d:flags=neighbor", options.videoWidth, options.videoHeight);
    std::snprintf(rate, sizeof rate, "%d", options.fps);
    std::snprintf(soundRate, sizeof soundRate, "%d", VideoSoundRate);

    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                     "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", size,
                                     "-framerate", rate, "-i", "pipe:0"};
    if (job.sound)
        for (const char* arg : {"-f", "s16le", "-ar", static_cast<const char*>(soundRate), "-ac", "2", "-i", "pipe:3"})
            args.push_back(arg);
    for (const char* arg : {"-map", "0:v:0"}) args.push_back(arg);
    if (job.sound)
        for (const char* arg : {"-map", "1:a:0"}) args.push_back(arg);
    args.push_back("-vf");
    args.push_back(scale);
    const std::string format = job.format;
    if (format == "webm") {
        // VP9's speed: 5 for the fastest quality word, one less for each slower one.
        const int rank = static_cast<int>(std::find(std::begin(VideoQualities), std::end(VideoQualities),
                                                    options.quality) - std::begin(VideoQualities));
        const std::string speed = std::to_string(std::max(0, 5 - rank));
        for (const char* arg : {"-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "30", "-row-mt", "1", "-deadline", "good",
                                "-cpu-used", speed.c_str()})
            args.push_back(arg);
        if (job.sound)
            for (const char* arg : {"-c:a", "libopus", "-b:a", "160k"}) args.push_back(arg);
    } else {
        for (const char* arg : {"-c:v", "libx264", "-preset", options.quality.c_str(), "-crf", "18"})
            args.push_back(arg);
        if (job.sound)
            for (const char* arg : {"-c:a", "aac", "-b:a", "192k"}) args.push_back(arg);
        if (format == "mp4")
            for (const char* arg : {"-movflags", "+faststart"}) args.push_back(arg);
    }
    // The file is written under a temporary name: the container comes from here,
    // not from the name's ending.
    for (const char* arg : {"-pix_fmt", "yuv420p", "-f", job.format}) args.push_back(arg);
    args.push_back(job.file);
    return args;
}

ZEB_VideoPipe::~ZEB_VideoPipe()
{
    Finish();
    if (child >= 0) waitpid(child, nullptr, 0);
}

bool ZEB_VideoPipe::Open(const std::vector<std::string>& argv, bool withSound)
{
    int videoFds[2], soundFds[2] = {-1, -1};
    if (pipe2(videoFds, O_CLOEXEC) != 0) return false;
    if (withSound && pipe2(soundFds, O_CLOEXEC) != 0) {
        close(videoFds[0]);
        close(videoFds[1]);
        return false;
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    // The pipes' other ends are close-on-exec; the two read ends are copied to the
    // descriptors ffmpeg reads (a copy does not keep the flag).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, videoFds[0], STDIN_FILENO);
    if (withSound) posix_spawn_file_actions_adddup2(&actions, soundFds[0], SoundDescriptor);
    // ffmpeg writes nothing useful on standard output; keep ours for the player's messages.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Our signal mask (the output guard blocks the stop signals) and our ignored
    // SIGPIPE are not ffmpeg's.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t spawned = -1;
    const int failed = posix_spawnp(&spawned, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(videoFds[0]);
    if (withSound) close(soundFds[0]);
    if (failed != 0) {
        close(videoFds[1]);
        if (withSound) close(soundFds[1]);
        return false;
    }
    child = spawned;
    sound = soundFds[1];
    video = fdopen(videoFds[1], "wb");
    if (video == nullptr) {
        close(videoFds[1]);
        Kill();
        return false;
    }
    // A failing ffmpeg shows as a write error, not as the end of our process.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

bool ZEB_VideoPipe::WriteVideo(const void* bytes, size_t size)
{
    return video != nullptr && std::fwrite(bytes, 1, size, video) == size;
}

bool ZEB_VideoPipe::WriteSound(const void* bytes, size_t size)
{
    const char* next = static_cast<const char*>(bytes);
    while (sound >= 0 && size > 0) {
        const ssize_t written = write(sound, next, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        next += written;
        size -= static_cast<size_t>(written);
    }
    return sound >= 0;
}

void ZEB_VideoPipe::CloseVideo()
{
    if (video != nullptr) std::fclose(video);
    video = nullptr;
}

void ZEB_VideoPipe::CloseSound()
{
    if (sound >= 0) close(sound);
    sound = -1;
}

int ZEB_VideoPipe::Finish()
{
    CloseVideo();
    CloseSound();
    return WaitForEnd();
}

void ZEB_VideoPipe::Kill()
{
    if (child < 0) return;
    kill(child, SIGKILL);
    WaitForEnd();
}

int ZEB_VideoPipe::WaitForEnd()
{
    if (child < 0) return -1;
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0)
        if (errno != EINTR) return -1;
    return info.si_code == CLD_EXITED ? info.si_status : -1;
}
