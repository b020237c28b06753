// The worker threads that share a box's independent rows or regions. Every piece of
// work is a whole index (a row, a block row, a quadrant) whose result depends on
// nothing another index writes, so the pictures are the same bits at any count.
// Threads claim runs of consecutive indices, large while much is left and smaller
// towards the end, so that neighbouring items (particles, bands of columns) are
// written from one core, each core reads what it wrote, and the threads that start
// late still share the rest.
// After a loop that the next one usually follows within about 20 us, the pool's
// idle threads poll that long, then sleep until the next loop; after any other they
// sleep at once. Between frames and on a busy machine they take no core. With one
// thread, or for a loop too small to pay for waking a thread, the caller runs every
// index itself. A forked child (a death test, say) works alone: the pool's threads
// stay behind in the parent.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int MaxDefaultWorkerThreads = 8;
constexpr int MaxWorkerThreads = 64;

// A loop whose estimated work on one thread is below this runs on the caller alone:
// waking and joining threads costs some tens of microseconds, more than it saves.
constexpr int64_t SplitWorkNanoseconds = 100'000;
// Each thread taking part gets at least about this much of the estimated work, so a
// loop just above the split threshold wakes two or three threads, not all of them.
constexpr int64_t WorkNanosecondsPerThread = 50'000;

// A claim holds at least about this much estimated work: enough to make taking it
// from the shared counter cheap, small enough that threads that start late still
// share the end of the loop.
constexpr int64_t ChunkWorkNanoseconds = 20'000;
// A claim takes at most this share of what is left for each thread taking part, so
// that the threads that finish first take over what is left.
constexpr int ChunksPerThread = 2;

// How long the pool's idle threads poll after a loop that the next one usually
// follows (see ZEB_WorkersDetail::PollLearning) before they sleep.
constexpr int64_t PollNanoseconds = 20'000;

// When this environment variable is set, every loop of two or more indices is split
// whatever its estimate: a test hook, so that the pictures are checked with each
// loop split, the ones too small to repay a thread as well.
constexpr const char* SplitEveryLoopVariable = "ZEB_SPLIT_EVERY_LOOP";

// The name of the pool's threads (as top -H and /proc show them).
constexpr const char* WorkerThreadName = "zeb-worker";

// The cores this process may run on (its CPU affinity), at least 1.
int AvailableCores();
// The count in the environment variable ZEB_THREADS (1 to MaxWorkerThreads), else
// the cores available, at most MaxDefaultWorkerThreads.
int DefaultWorkerThreads();
// Threads the loops below use: SetWorkerThreads's count (the services' count);
// until it is called, DefaultWorkerThreads.
int WorkerThreads();
// Sets the count, limited to 1 to MaxWorkerThreads (1 in a forked child), and starts
// the threads at once, so that frames neither allocate nor wait for a thread to
// start. Main thread only.
void SetWorkerThreads(int count);
// Starts the threads for the current count (a load step; cheap when they run).
void StartWorkerThreads();
// On a thread other than the main one (the author mode's reload, loading beside the
// running engine), the loops below run on that thread alone while set.
void WorkAloneOnThisThread(bool alone);

// One turn of a loop that waits on a value another core will write: tells the core
// it spins (x86's pause), so that it spends less and gives way to its sibling.
void PauseWhileSpinning();

// Busy machine: a thread that waited for a core this share of its time since the
// last look (BusyCheckInterval) runs its loops alone until the share falls below
// IdleWaitPercent. Splitting there only queues helpers behind the same other work.
constexpr int BusyWaitPercent = 25;
constexpr int IdleWaitPercent = 10;
constexpr std::chrono::milliseconds BusyCheckInterval{100};
// Whether the machine counts as busy after a look that found the thread running
// runNanoseconds and waiting for a core waitNanoseconds, busy before it.
bool StillBusy(bool busy, int64_t runNanoseconds, int64_t waitNanoseconds);

// How many threads, the caller included, a loop of count indices of the estimated
// nanosecondsPerIndex each would use on a machine that is not busy: 1 below
// SplitWorkNanoseconds, else at most one per WorkNanosecondsPerThread of work, one
// per index and WorkerThreads().
int ThreadsForWork(int count, int64_t nanosecondsPerIndex);

// The fewest indices a thread claims at a time when a loop of count indices of the
// estimated nanosecondsPerIndex each runs on threads threads: about
// ChunkWorkNanoseconds of work, at most a ChunksPerThread-th of a thread's share,
// at least 1.
int IndicesPerChunk(int count, int threads, int64_t nanosecondsPerIndex);
// Indices the next claim takes when left remain of a loop on threads threads: a
// ChunksPerThread-th of a thread's share of them, at least least (IndicesPerChunk),
// at most left.
int ClaimedIndices(int left, int threads, int least);

namespace ZEB_WorkersDetail {
// Runs the indices first to end - 1 of a loop.
using RangeBody = void (*)(const void* body, int first, int end);
// Whether the calling thread has lately waited for a core (see BusyWaitPercent).
bool MachineBusy();
// Whether the pool's threads poll after a loop, learnt per call site (its RangeBody)
// from the gap its caller left after it the last times: a frame runs the same loops
// in the same order, so a loop soon followed by the next one (less than
// PollNanoseconds of serial work between them) is so in the next frame too, while
// polling after the last loop of a frame, or before a long serial step, would burn
// the poll on every idle thread for nothing. A site not seen yet polls.
class PollLearning {
public:
    bool PollAfter(RangeBody run) const;
    // The previous loop's site learns the gap until the loop starting now.
    void LoopStarts(int64_t nowNanoseconds);
    void LoopEnded(RangeBody run, int64_t nowNanoseconds);

private:
    // A two-bit count: a site polls at 2 or 3; a soon gap counts up, a late one
    // down, so that one odd gap does not turn a settled site around.
    static constexpr int SoonThreshold = 2, SoonMost = 3;
    static constexpr size_t Sites = 64; // call sites remembered (a frame has some dozens)
    struct Site {
        RangeBody run = nullptr;
        int soon = SoonThreshold;
    };
    static size_t Slot(RangeBody run);
    Site sites[Sites];
    RangeBody previous = nullptr;
    int64_t previousEnd = 0;
};

// Runs body(i) for 0 <= i < count on the caller and threads - 1 pool threads, each
// claiming consecutive indices, at least chunk at a time (ClaimedIndices).
void RunSplit(int count, int threads, int chunk, RangeBody run, const void* body);

// While set (SetLoopTiming), each loop is timed into its call site's entry.
extern bool timingLoops;
int64_t LoopClockNanoseconds();
// One loop of count indices, estimated at estimate ns in all (0 when not to be
// split), that took nanoseconds on threads threads. site names the call site (the
// loop body's type, as the compiler spells it; one string per call site).
void TimeLoop(const char* site, int count, int64_t estimate, int threads, int64_t nanoseconds);

// The threads a loop ran on, after running it.
template <class Body>
int RunLoop(bool split, int count, int64_t nanosecondsPerIndex, const Body& body)
{
    const int threads = split ? ThreadsForWork(count, nanosecondsPerIndex) : 1;
    if (threads <= 1 || MachineBusy()) {
        for (int i = 0; i < count; ++i) body(i);
        return 1;
    }
    RunSplit(
        count, threads, IndicesPerChunk(count, threads, nanosecondsPerIndex),
        [](const void* b, int first, int end) {
            const Body& run = *static_cast<const Body*>(b);
            for (int i = first; i < end; ++i) run(i);
        },
        &body);
    return threads;
}
} // namespace ZEB_WorkersDetail

// Loop timing, to compare the call sites' estimates with what their loops cost:
// while on, every loop the main thread starts is timed by call site. LoopTimes is
// the table, one line a site, costliest first: its loops, their mean indices, the
// mean estimated and measured microseconds a loop, and the most threads it used.
void SetLoopTiming(bool on);
std::string LoopTimes();

// body(i) for 0 <= i < count, the indices spread over the worker threads (called
// from the main thread; body must not touch what another index writes).
// nanosecondsPerIndex is the caller's estimate of one index's work on one thread,
// measured on a current desktop core; it only decides whether and how widely the
// loop is split, never the result. With split false, in order on the caller: for
// work whose indices depend on each other in some cases only, such as a blur into
// its own input. A loop started from inside another loop's body runs on its caller.
template <class Body>
void ForEachIndexIf(bool split, int count, int64_t nanosecondsPerIndex, const Body& body)
{
    if (!ZEB_WorkersDetail::timingLoops) [[likely]] {
        ZEB_WorkersDetail::RunLoop(split, count, nanosecondsPerIndex, body);
        return;
    }
    const int64_t start = ZEB_WorkersDetail::LoopClockNanoseconds();
    const int threads = ZEB_WorkersDetail::RunLoop(split, count, nanosecondsPerIndex, body);
    const int64_t estimate = split && nanosecondsPerIndex > 0 && count > 0 && nanosecondsPerIndex <= INT64_MAX / count
                                 ? count * nanosecondsPerIndex
                                 : 0;
    ZEB_WorkersDetail::TimeLoop(__PRETTY_FUNCTION__, count, estimate, threads,
                                ZEB_WorkersDetail::LoopClockNanoseconds() - start);
}

template <class Body>
void ForEachIndex(int count, int64_t nanosecondsPerIndex, const Body& body)
{
    ForEachIndexIf(true, count, nanosecondsPerIndex, body);
}
