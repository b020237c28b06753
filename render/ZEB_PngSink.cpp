// The PNG sink: each selected frame as DIR/NNNNNN.png, the 512 x 256 screen in
// exact RGB, compressed by worker threads while the renderer goes on.
#include "render/ZEB_FrameSinks.h"

#include "base/ZEB_Screen.h"
#include "render/ZEB_FrameQueue.h"
#include "render/ZEB_OutputGuard.h"
#include "surface/ZEB_PngFile.h"
#include "surface/ZEB_Surface.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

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

class PngSink : public ZEB_FrameSink {
public:
    // Compressing a frame takes a few times longer than rendering one, so several
    // writers keep up with the renderer.
    PngSink(const std::string& folder, int writers)
        : folder(folder), workers(writers), queue(workers + 2, ScreenWidth, ScreenHeight)
    {
        for (int i = 0; i < workers; ++i) threads.emplace_back(&PngSink::Work, this);
    }

    ~PngSink() override
    {
        Abandon();
        for (std::thread& thread : threads) thread.join();
    }

    int Take(const ZEB_RenderedFrame& frame) override
    {
        if (!frame.selected) return 0;
        return !failed && queue.Push(frame.screen, frame.number) ? 0 : 1;
    }

    int Finish() override
    {
        queue.Close();
        for (std::thread& thread : threads) thread.join();
        threads.clear();
        return failed ? 1 : 0;
    }

    // Each file is complete once named: only the ones being written must end first.
    void Abandon() override
    {
        abandoned = true;
        gate.Close();
        queue.Stop();
    }

private:
    void Work()
    {
        ZEB_FrameQueue::Frame frame;
        while (queue.Pop(&frame)) {
            char name[32];
            std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(frame.number));
            bool written = false;
            if (gate.Enter()) {
                written = WritePng((folder + name).c_str(), frame.pixels, frame.width, frame.height) == 0;
                gate.Leave();
            }
            queue.Release(frame);
            if (written) continue;
            // The first failure speaks; the others follow from it.
            if (!failed.exchange(true) && !abandoned)
                std::fprintf(stderr, "zebrender: cannot write %s%s\n", folder.c_str(), name);
            queue.Stop();
        }
    }

    std::string folder;
    int workers;
    ZEB_FrameQueue queue;
    ZEB_WriteGate gate;
    std::atomic<bool> failed{false};
    std::atomic<bool> abandoned{false};
    std::vector<std::thread> threads;
};

} // namespace

std::unique_ptr<ZEB_FrameSink> MakePngSink(const std::string& folder, int writers)
{
    if (!MakeFolders(folder)) {
        std::fprintf(stderr, "zebrender: cannot create the folder %s\n", folder.c_str());
        return nullptr;
    }
    return std::make_unique<PngSink>(folder, writers);
}
