// The worker count and the start of OpenMP's threads.
#include "base/ZEB_Workers.h"

#include <algorithm>
#include <cstdlib>
#include <pthread.h>
#include <sched.h>

namespace {

int count = 0; // 0 until chosen
bool forkedChild = false;

// A forked child has only the thread that forked: OpenMP's pool is gone there
// (libgomp would wait for it forever), so the child works alone, whatever it asks.
void WorkAloneAfterFork()
{
    count = 1;
    forkedChild = true;
}

const bool forkHandlerInstalled = pthread_atfork(nullptr, nullptr, WorkAloneAfterFork) == 0;

} // namespace

int AvailableCores()
{
#if defined(__EMSCRIPTEN__)
    return 1; // the web build runs on the page's one thread
#else
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
    return std::max(1, CPU_COUNT(&cpus));
#endif
}

int DefaultWorkerThreads()
{
    if (!forkHandlerInstalled || forkedChild) return 1;
    if (const char* text = std::getenv("ZEB_THREADS")) {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && value >= 1 && value <= MaxWorkerThreads) return static_cast<int>(value);
    }
    return std::min(AvailableCores(), MaxDefaultWorkerThreads);
}

namespace {
thread_local bool workingAlone = false;
} // namespace

void WorkAloneOnThisThread(bool alone)
{
    workingAlone = alone;
}

int WorkerThreads()
{
    if (workingAlone) return 1;
    if (count == 0) count = DefaultWorkerThreads();
    return count;
}

void SetWorkerThreads(int threads)
{
    count = forkedChild ? 1 : std::clamp(threads, 1, MaxWorkerThreads);
    StartWorkerThreads();
}

void StartWorkerThreads()
{
    ForEachIndex(WorkerThreads(), [](int) {});
}
