// The PNG sink: each selected frame as DIR/NNNNNN.png, the 512 x 256 screen in
// exact RGB, compressed by worker threads while the renderer goes on.
#include "render/ZEB_FrameSinks.h"

#include "base/ZEB_Files.h"
#include "base/ZEB_Screen.h"
#include "render/ZEB_FrameQueue.h"
#include "render/ZEB_OutputGuard.h"
#include "surface/ZEB_PngFile.h"
#include "surface/ZEB_Surface.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

class PngSink : public ZEB_FrameSink {
public:
    // Compressing a frame takes a few times longer than rendering one, so several
    // writers keep up with the renderer.
    PngSink(const std::string& folder, int writers, ZEB_PngWriter write)
        : folder(folder), write(write), workers(writers), queue(workers + 2, ScreenWidth, ScreenHeight)
    {
        written.reserve(4096);
        for (int i = 0; i < workers; ++i) threads.emplace_back(&PngSink::Work, this);
    }

    ~PngSink() override
    {
        Abandon();
        EndThreads();
        SettleFailure();
    }

    int Take(const ZEB_RenderedFrame& frame) override
    {
        if (!frame.selected) return 0;
        return !failed && queue.Push(frame.screen, frame.number) ? 0 : 1;
    }

    int Finish() override
    {
        queue.Close();
        EndThreads();
        SettleFailure();
        return failed ? 1 : 0;
    }

    // Each file is complete once named: only the ones being written must end first.
    void Abandon() override
    {
        abandoned = true;
        gate.Close();
        queue.Stop();
    }

    void EndThreads() override
    {
        for (std::thread& thread : threads)
            if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
    }

private:
    std::string FrameName(int64_t number) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(number));
        return folder + name;
    }

    void Work()
    {
        ZEB_FrameQueue::Frame frame;
        while (queue.Pop(&frame)) {
            const std::string name = FrameName(frame.number);
            if (!gate.Enter()) {
                queue.Release(frame);
                break;
            }
            errno = 0;
            const bool done = write(name.c_str(), frame.pixels, frame.width, frame.height) == 0;
            const int error = errno != 0 ? errno : EIO;
            gate.Leave();
            queue.Release(frame);
            std::lock_guard<std::mutex> lock(mutex);
            if (done) {
                written.push_back(frame.number);
                continue;
            }
            // The writers work side by side: the earliest frame that failed is the
            // one the folder stops before, whichever failure came first.
            if (firstFailed < 0 || frame.number < firstFailed) {
                firstFailed = frame.number;
                failure = error;
            }
            failed = true;
            queue.Stop();
        }
    }

    // After a failure, with the writers ended: the frames after the first one not
    // written go too, so that the folder holds an unbroken run of frames, and the
    // message names that first frame.
    void SettleFailure()
    {
        if (!failed || settled) return;
        settled = true;
        for (const int64_t number : written)
            if (number > firstFailed) std::remove(FrameName(number).c_str());
        std::fprintf(stderr, "zebrender: cannot write %s: %s; the frames before it are written\n",
                     FrameName(firstFailed).c_str(), WhyNotWritten(failure).c_str());
    }

    std::string folder;
    ZEB_PngWriter write;
    int workers;
    ZEB_FrameQueue queue;
    ZEB_WriteGate gate;
    std::atomic<bool> failed{false};
    std::atomic<bool> abandoned{false};
    std::vector<std::thread> threads;
    std::mutex mutex;             // guards the three below
    std::vector<int64_t> written; // the frames this run named
    int64_t firstFailed = -1;
    int failure = 0;
    bool settled = false;
};

} // namespace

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

std::unique_ptr<ZEB_FrameSink> MakePngSink(const std::string& folder, int writers, ZEB_PngWriter write)
{
    if (!MakeFolders(folder)) {
        std::fprintf(stderr, "zebrender: cannot create the folder %s\n", folder.c_str());
        return nullptr;
    }
    const ZEB_PngWriter pngFile = WritePng;
    return std::make_unique<PngSink>(folder, writers, write != nullptr ? write : pngFile);
}
