// Frames on their way from the renderer to the threads that write them: a fixed
// set of screen-sized buffers, allocated once, so that rendering goes on while
// earlier frames are encoded or compressed. One producer, any number of consumers;
// with one consumer the frames come out in the order they went in.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class ZEB_Surface;

class ZEB_FrameQueue {
public:
    // A frame taken by a consumer: its pixels stay valid until Release.
    struct Frame {
        const uint32_t* pixels = nullptr; // width x height words 0x00RRGGBB
        int width = 0, height = 0;
        int64_t number = 0;
        int slot = -1;
    };

    // slots buffers of width x height pixels.
    ZEB_FrameQueue(int slots, int width, int height);

    // Copies screen (of the queue's size) in as frame number, waiting for a free
    // buffer; false once stopped.
    bool Push(const ZEB_Surface& screen, int64_t number);
    // The oldest frame not yet taken, waiting for one; false when the queue is
    // closed and empty, or stopped.
    bool Pop(Frame* frame);
    void Release(const Frame& frame);
    // No more frames: consumers take what is left, then Pop answers false.
    void Close();
    // At once: Push and Pop answer false from now on (frames waiting are dropped).
    void Stop();

private:
    int width, height;
    std::vector<std::vector<uint32_t>> buffers;
    std::vector<int64_t> numbers;
    std::vector<int> ready; // a ring of buffer indices, oldest at readyStart
    std::vector<int> spare; // a stack of free buffer indices
    int readyStart = 0, readyCount = 0;
    bool closed = false, stopped = false;
    std::mutex mutex;
    std::condition_variable changed;
};
