// The frame queue between the renderer and its writer threads.
#include "render/ZEB_FrameQueue.h"

#include "surface/ZEB_Surface.h"

#include <algorithm>

// Hands rendered frames to writer threads through a fixed set of buffers, so slow writers make
// Push wait instead of using more memory. A slot number travels from spare through Push to the
// ready ring, then through Pop and Release back to spare. Close lets writers drain the ring, while
// Stop makes both sides give up.
ZEB_FrameQueue::ZEB_FrameQueue(int slots, int width, int height)
    : width(width), height(height), buffers(static_cast<size_t>(slots)), numbers(static_cast<size_t>(slots)),
      ready(static_cast<size_t>(slots))
{
    for (int i = 0; i < slots; ++i) {
        buffers[i].resize(static_cast<size_t>(width) * height);
        spare.push_back(i);
    }
}

bool ZEB_FrameQueue::Push(const ZEB_Surface& screen, int64_t number)
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return stopped || !spare.empty(); });
    if (stopped || closed) return false;
    const int slot = spare.back();
    spare.pop_back();
    // The copy is ours alone until it is published below.
    lock.unlock();
    // The slot is in neither list now, so the copy can run without holding up the writers.
    std::copy(screen.pixels, screen.pixels + static_cast<size_t>(width) * height, buffers[slot].begin());
    lock.lock();
    numbers[slot] = number;
    // With 4 slots, readyStart 3 and 2 ready, the index wraps to 1.
    ready[(readyStart + readyCount) % ready.size()] = slot;
    ++readyCount;
    // Push and Pop wait on one condition, so waking a single thread could pick the wrong one.
    changed.notify_all();
    return !stopped;
}

bool ZEB_FrameQueue::Pop(Frame* frame)
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return stopped || closed || readyCount > 0; });
    if (stopped || readyCount == 0) return false;
    const int slot = ready[readyStart];
    readyStart = (readyStart + 1) % static_cast<int>(ready.size());
    --readyCount;
    *frame = Frame{buffers[slot].data(), width, height, numbers[slot], slot};
    return true;
}

void ZEB_FrameQueue::Release(const Frame& frame)
{
    std::lock_guard<std::mutex> lock(mutex);
    // From here a Push may overwrite the buffer, so the frame's pixels must no longer be read.
    spare.push_back(frame.slot);
    changed.notify_all();
}

void ZEB_FrameQueue::Close()
{
    std::lock_guard<std::mutex> lock(mutex);
    closed = true;
    changed.notify_all();
}

void ZEB_FrameQueue::Stop()
{
    std::lock_guard<std::mutex> lock(mutex);
    stopped = true;
    changed.notify_all();
}
