// The worker threads that share a box's independent rows or regions. Every piece of
// work is a whole index (a row, a block row, a quadrant) whose result depends on
// nothing another index writes, so the pictures are the same bits at any count.
// Built on OpenMP; with one thread the loops run on the caller alone and OpenMP is
// never entered. A forked child (a death test, say) works alone: OpenMP's threads
// stay behind in the parent.
#pragma once

constexpr int MaxDefaultWorkerThreads = 8;
constexpr int MaxWorkerThreads = 64;

// The cores this process may run on (its CPU affinity), at least 1.
int AvailableCores();
// The count in the environment variable ZEB_THREADS (1 to MaxWorkerThreads), else
// the cores available, at most MaxDefaultWorkerThreads.
int DefaultWorkerThreads();
// Threads the loops below use: SetWorkerThreads's count (the services' count);
// until it is called, DefaultWorkerThreads.
int WorkerThreads();
// Sets the count, limited to 1 to MaxWorkerThreads (1 in a forked child), and starts the threads at once:
// OpenMP allocates its team on first use and at a change of count, so doing it here
// keeps frames from allocating or waiting for thread start. Main thread only.
void SetWorkerThreads(int count);
// Starts the threads for the current count (a load step; cheap when they run).
void StartWorkerThreads();
// On a thread other than the main one (the author mode's reload, loading beside the
// running engine), the loops below run on that thread alone while set.
void WorkAloneOnThisThread(bool alone);

// body(i) for 0 <= i < count, the indices spread over the worker threads (called
// from the main thread; body must not touch what another index writes). With split
// false, in order on the caller: for work whose indices depend on each other in
// some cases only, such as a blur into its own input.
template <class Body>
void ForEachIndexIf(bool split, int count, const Body& body)
{
    const int threads = WorkerThreads();
    if (!split || threads <= 1 || count <= 1) {
        for (int i = 0; i < count; ++i) body(i);
        return;
    }
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1)
    for (int i = 0; i < count; ++i) body(i);
}

template <class Body>
void ForEachIndex(int count, const Body& body)
{
    ForEachIndexIf(true, count, body);
}
