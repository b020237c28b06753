// The video sink: the selected frames as raw RGB into ffmpeg from a thread of
// their own, the soundtrack decoded by our own decoder from another, encoded into
// a temporary file that gets the video's name only when the run and ffmpeg both
// succeed.
#include "render/ZEB_FrameSinks.h"

#include "base/ZEB_Screen.h"
#include "startup/ZEB_Demo.h"
#include "music/ZEB_Music.h"
#include "render/ZEB_FrameQueue.h"
#include "render/ZEB_VideoPipe.h"
#include "surface/ZEB_PngFile.h"
#include "surface/ZEB_Surface.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The soundtrack as the player plays it: the fill operation's samples one after
// the other, short fills included, then silence once a fill brings nothing.
class SoundFeed {
public:
    SoundFeed() = default;
    SoundFeed(const SoundFeed&) = delete;
    SoundFeed& operator=(const SoundFeed&) = delete;
    ~SoundFeed() { MusicClosePlayer(player); }

    bool Open(const char* fileName)
    {
        player = MusicOpenStream(fileName);
        return player != nullptr;
    }

    // The next count (at most 2^31 - 1) sample frames into out, 2 x count values.
    void Fill(int16_t* out, int64_t count)
    {
        int64_t done = 0;
        while (done < count && !ended) {
            AudioFillRequest request;
            request.buffer = out + 2 * done;
            request.framesWanted = static_cast<int32_t>(count - done);
            request.frequency = VideoSoundRate;
            const int filled = MusicFillBuffer(&request, player);
            ended = filled <= 0;
            done += std::max(filled, 0);
        }
        std::fill(out + 2 * done, out + 2 * count, int16_t{0});
    }

private:
    MusicPlayer* player = nullptr;
    bool ended = false;
};

// Sample frames from the demo's start to the start of frame k at fps.
int64_t SoundFramesBefore(int64_t frame, int fps)
{
    return frame * VideoSoundRate / fps;
}

class VideoSink : public ZEB_FrameSink {
public:
    VideoSink(const std::string& file, int fps)
        : file(file), partName(file + PartialFileSuffix), fps(fps), queue(QueuedFrames, ScreenWidth, ScreenHeight)
    {
    }

    ~VideoSink() override
    {
        Abandon();
        EndThreads();
    }

    void EndThreads() override
    {
        for (std::thread* thread : {&frameWriter, &soundWriter})
            if (thread->joinable() && thread->get_id() != std::this_thread::get_id()) thread->join();
    }

    // Starts ffmpeg and, with a soundtrack, the thread that feeds it the sound of
    // the frameCount frames from the first written one. False after a line on
    // standard error.
    bool Open(const ZEB_RenderOptions& options, const char* soundtrack, int64_t frameCount)
    {
        if (soundtrack != nullptr) {
            sound = std::make_unique<SoundFeed>();
            if (!sound->Open(soundtrack)) {
                std::fprintf(stderr, "zebrender: cannot decode the soundtrack %s\n", soundtrack);
                return false;
            }
        }
        const ZEB_VideoJob job{partName, VideoFormatOf(file), sound != nullptr};
        if (!pipe.Open(FfmpegArguments(options, job), sound != nullptr)) {
            std::fprintf(stderr, "zebrender: cannot run ffmpeg; scripts/setup.sh installs it\n");
            return false;
        }
        frameWriter = std::thread(&VideoSink::WriteFrames, this);
        if (sound) {
            const int64_t first = FirstWrittenFrame(options);
            const int64_t skip = SoundFramesBefore(first, fps);
            const int64_t count = SoundFramesBefore(first + frameCount, fps) - skip;
            soundWriter = std::thread(&VideoSink::WriteSound, this, skip, count);
        }
        return true;
    }

    int Take(const ZEB_RenderedFrame& frame) override
    {
        if (!frame.selected) return 0;
        return !framesFailed && queue.Push(frame.screen, frame.number) ? 0 : 1;
    }

    int Finish() override
    {
        queue.Close();
        if (frameWriter.joinable()) frameWriter.join();
        pipe.CloseVideo();
        if (soundWriter.joinable()) soundWriter.join();
        const int ffmpeg = pipe.Finish();
        std::lock_guard<std::mutex> lock(mutex);
        if (abandoned) return 1;
        finished = true;
        if (ffmpeg != 0 || framesFailed || !soundFed) {
            std::fprintf(stderr, "zebrender: ffmpeg failed on %s\n", file.c_str());
            std::remove(partName.c_str());
            return 1;
        }
        if (std::rename(partName.c_str(), file.c_str()) != 0) {
            std::fprintf(stderr, "zebrender: cannot write %s\n", file.c_str());
            std::remove(partName.c_str());
            return 1;
        }
        return 0;
    }

    void Abandon() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (finished || abandoned) return;
        abandoned = true;
        queue.Stop();
        pipe.Kill();
        std::remove(partName.c_str());
    }

private:
    // The frame thread: converts the queued frames to RGB bytes and pipes them to
    // ffmpeg, in order, while the renderer draws the next ones.
    void WriteFrames()
    {
        std::vector<uint8_t> rgb(static_cast<size_t>(ScreenWidth) * ScreenHeight * 3);
        ZEB_FrameQueue::Frame frame;
        while (queue.Pop(&frame)) {
            for (size_t i = 0; i < static_cast<size_t>(frame.width) * frame.height; ++i) {
                rgb[i * 3 + 0] = static_cast<uint8_t>(frame.pixels[i] >> 16);
                rgb[i * 3 + 1] = static_cast<uint8_t>(frame.pixels[i] >> 8);
                rgb[i * 3 + 2] = static_cast<uint8_t>(frame.pixels[i]);
            }
            queue.Release(frame);
            if (pipe.WriteVideo(rgb.data(), rgb.size())) continue;
            framesFailed = true;
            std::lock_guard<std::mutex> lock(mutex);
            if (!abandoned) std::fprintf(stderr, "zebrender: ffmpeg stopped taking frames\n");
            queue.Stop();
            return;
        }
    }

    // The sound thread: drops skip sample frames, then writes count of them. The
    // sound goes through a pipe of its own, written apart from the frames, because
    // ffmpeg reads its inputs in an order of its own (it probes both before it takes
    // any frame).
    void WriteSound(int64_t skip, int64_t count)
    {
        std::vector<int16_t> samples(2 * SoundPiece);
        for (int64_t done = 0; done < skip;) {
            const int64_t piece = std::min(skip - done, SoundPiece);
            sound->Fill(samples.data(), piece);
            done += piece;
        }
        for (int64_t done = 0; done < count && soundFed;) {
            const int64_t piece = std::min(count - done, SoundPiece);
            sound->Fill(samples.data(), piece);
            soundFed = pipe.WriteSound(samples.data(), static_cast<size_t>(piece) * 4);
            done += piece;
        }
        pipe.CloseSound();
    }

    static constexpr int64_t SoundPiece = 4096; // sample frames decoded and written at a time

    std::string file;
    std::string partName; // what ffmpeg writes until the video is complete
    int fps;
    ZEB_VideoPipe pipe;
    std::unique_ptr<SoundFeed> sound;
    static constexpr int QueuedFrames = 4;
    ZEB_FrameQueue queue;
    std::thread frameWriter;
    std::atomic<bool> framesFailed{false};
    std::thread soundWriter;
    bool soundFed = true; // the sound thread's: false when ffmpeg stopped taking samples
    std::mutex mutex; // finishing against abandoning
    bool finished = false;
    bool abandoned = false;
};

} // namespace

std::unique_ptr<ZEB_FrameSink> MakeVideoSink(const ZEB_RenderOptions& options, const std::string& file,
                                             int64_t frameCount)
{
    // ffmpeg would open the file only once frames arrive: its folder is made, or
    // refused, before anything renders.
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    if (!MakeFolders(folder)) {
        std::fprintf(stderr, "zebrender: cannot create the folder %s for the video %s\n", folder.c_str(), file.c_str());
        return nullptr;
    }
    const ZEB_SoundtrackChoice& soundtrack = DemoSettings().soundtrack;
    auto sink = std::make_unique<VideoSink>(file, options.fps);
    if (!sink->Open(options, soundtrack.mp3 ? soundtrack.fileName.c_str() : nullptr, frameCount)) return nullptr;
    return sink;
}
