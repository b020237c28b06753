// The worker count and the pool: threads that spin briefly after a loop, then sleep
// on C++20 atomic waits (futexes) until the caller hands them the next one.
#include "base/ZEB_Workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// How long a waiting thread polls before it sleeps: enough to bridge the serial
// steps between the loops of one frame, short enough that the rest of the frame
// period, and a machine busy with other work, find the core free. Polling costs a
// clock read per PollsPerClockRead pauses.
constexpr std::chrono::nanoseconds SpinTime{PollNanoseconds};
constexpr int PollsPerClockRead = 16;

int count = 0; // 0 until chosen
bool forkedChild = false;

// One loop handed to the pool. The caller writes it while no thread is inside, then
// opens it; threads count themselves inside before they look whether it is open,
// and the caller closes it and waits for inside to reach 0 before it returns, so no
// thread reads a loop that has ended (each side's write comes before its read in
// the single order of sequentially consistent operations).
struct Loop {
    ZEB_WorkersDetail::RangeBody run = nullptr;
    const void* body = nullptr;
    int count = 0;
    int chunk = 1;   // the fewest indices a claim takes
    int threads = 1; // taking part, the caller included
    alignas(64) std::atomic<int> next{0};
    alignas(64) std::atomic<bool> open{false};
    alignas(64) std::atomic<int> inside{0};
};

// A thread's wake-up call: the caller raises the ticket of each thread it wants by
// 2. Its lowest bit tells the thread whether to poll after this loop (the next one
// usually follows soon) or to sleep at once.
struct alignas(64) Ticket {
    std::atomic<uint32_t> value{0};
};
constexpr uint32_t PollAfterLoop = 1;

Loop loop;
// Taken by the thread whose split loop the pool runs. The loops come from the main
// thread; any other thread that splits meanwhile runs its loop alone.
std::atomic<bool> loopTaken{false};
Ticket tickets[MaxWorkerThreads];
int started = 0; // pool threads running, main thread only

// Set on pool threads, and on the caller while it runs a split loop: a loop nested
// in a body runs on the thread that meets it.
thread_local bool inSplitLoop = false;

void RunClaimedIndices()
{
    const int count = loop.count, least = loop.chunk, threads = loop.threads;
    for (int first = loop.next.load(); first < count;) {
        const int take = ClaimedIndices(count - first, threads, least);
        if (!loop.next.compare_exchange_weak(first, first + take)) continue; // first is the new value
        loop.run(loop.body, first, first + take);
        first = loop.next.load();
    }
}

// Waits until value differs from seen: polls for poll (SpinTime or nothing), then
// sleeps in the kernel.
template <class T>
void WaitWhileEqual(const std::atomic<T>& value, T seen, std::chrono::nanoseconds poll = SpinTime)
{
    const auto spinEnd = std::chrono::steady_clock::now() + poll;
    do {
        for (int tries = 0; tries < PollsPerClockRead; ++tries) {
            if (value.load(std::memory_order_acquire) != seen) return;
            PauseWhileSpinning();
        }
    } while (std::chrono::steady_clock::now() < spinEnd);
    while (value.load(std::memory_order_acquire) == seen) value.wait(seen, std::memory_order_acquire);
}

// Main thread's split loops only (the loop's taker).
ZEB_WorkersDetail::PollLearning pollLearning;

int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

#if !defined(__EMSCRIPTEN__) // the web build runs on the page's one thread
void Work(int thread, uint32_t seen)
{
    inSplitLoop = true;
    std::atomic<uint32_t>& ticket = tickets[thread].value;
    for (;;) {
        WaitWhileEqual(ticket, seen, (seen & PollAfterLoop) != 0 ? SpinTime : std::chrono::nanoseconds(0));
        seen = ticket.load(std::memory_order_acquire);
        loop.inside.fetch_add(1);
        if (loop.open.load()) RunClaimedIndices();
        if (loop.inside.fetch_sub(1) == 1) loop.inside.notify_one();
    }
}
#endif

// A forked child has only the thread that forked: the pool is gone there (a loop
// would wait for its threads forever), so the child works alone, whatever it asks.
void WorkAloneAfterFork()
{
    count = 1;
    forkedChild = true;
    started = 0;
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
#if !defined(__EMSCRIPTEN__)
    // The threads live as long as the process: they hold nothing but their stacks,
    // and a thread that ends the program from a loop body cannot join them.
    for (; started < WorkerThreads() - 1; ++started) {
        std::thread thread(Work, started, tickets[started].value.load());
        pthread_setname_np(thread.native_handle(), WorkerThreadName); // named before anyone looks
        thread.detach();
    }
#endif
}

bool StillBusy(bool busy, int64_t runNanoseconds, int64_t waitNanoseconds)
{
    const int64_t total = runNanoseconds + waitNanoseconds;
    if (total <= 0) return busy;
    const int64_t percent = waitNanoseconds * 100 / total;
    return busy ? percent >= IdleWaitPercent : percent >= BusyWaitPercent;
}

namespace {

bool SplitEveryLoop()
{
    static const bool every = std::getenv(SplitEveryLoopVariable) != nullptr;
    return every;
}

} // namespace

// Whether the calling thread has lately waited for a core (its run queue wait in
// /proc, looked at every BusyCheckInterval): on a machine whose cores are all
// taken, helpers would only queue behind the same work, so loops stay on the caller.
bool ZEB_WorkersDetail::MachineBusy()
{
#if defined(__EMSCRIPTEN__)
    return false;
#else
    if (SplitEveryLoop()) return false;
    thread_local bool busy = false;
    thread_local std::chrono::steady_clock::time_point lastCheck{};
    thread_local int64_t lastRun = 0, lastWait = 0;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastCheck < BusyCheckInterval) return busy;
    lastCheck = now;
    char text[96];
    const int file = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (file < 0) return busy;
    const ssize_t got = read(file, text, sizeof text - 1);
    close(file);
    if (got <= 0) return busy;
    text[got] = '\0';
    char* end = nullptr;
    const long long run = std::strtoll(text, &end, 10);
    const long long wait = std::strtoll(end, nullptr, 10);
    busy = StillBusy(busy, run - lastRun, wait - lastWait);
    lastRun = run;
    lastWait = wait;
    return busy;
#endif
}

int ThreadsForWork(int indices, int64_t nanosecondsPerIndex)
{
    if (inSplitLoop || indices <= 1) return 1;
    if (SplitEveryLoop()) return std::min(indices, WorkerThreads());
    if (nanosecondsPerIndex <= 0) return 1;
    const int64_t work = nanosecondsPerIndex > INT64_MAX / indices ? INT64_MAX : indices * nanosecondsPerIndex;
    if (work < SplitWorkNanoseconds) return 1;
    const int64_t byWork = work / WorkNanosecondsPerThread;
    return static_cast<int>(std::min<int64_t>({byWork, indices, WorkerThreads()}));
}

int IndicesPerChunk(int indices, int threads, int64_t nanosecondsPerIndex)
{
    if (indices <= 1 || threads <= 1) return std::max(indices, 1);
    int64_t byCost = indices; // no estimate: the shares alone
    if (nanosecondsPerIndex >= ChunkWorkNanoseconds)
        byCost = 1;
    else if (nanosecondsPerIndex > 0)
        byCost = (ChunkWorkNanoseconds + nanosecondsPerIndex - 1) / nanosecondsPerIndex;
    const int64_t chunks = static_cast<int64_t>(threads) * ChunksPerThread;
    const int64_t byShare = (indices + chunks - 1) / chunks;
    return static_cast<int>(std::max<int64_t>(1, std::min(byCost, byShare)));
}

bool ZEB_WorkersDetail::PollLearning::PollAfter(RangeBody run) const
{
    const Site& site = sites[Slot(run)];
    return site.run != run || site.soon >= SoonThreshold;
}

void ZEB_WorkersDetail::PollLearning::LoopStarts(int64_t nowNanoseconds)
{
    if (previous == nullptr) return;
    Site& site = sites[Slot(previous)];
    if (site.run != previous) site = {previous, SoonThreshold};
    const bool soon = nowNanoseconds - previousEnd < PollNanoseconds;
    site.soon = soon ? std::min(site.soon + 1, SoonMost) : std::max(site.soon - 1, 0);
    previous = nullptr;
}

void ZEB_WorkersDetail::PollLearning::LoopEnded(RangeBody run, int64_t nowNanoseconds)
{
    previous = run;
    previousEnd = nowNanoseconds;
}

size_t ZEB_WorkersDetail::PollLearning::Slot(RangeBody run)
{
    return (reinterpret_cast<uintptr_t>(run) >> 4) % Sites;
}

int ClaimedIndices(int left, int threads, int least)
{
    if (left <= 0) return 0;
    const int64_t parts = static_cast<int64_t>(std::max(threads, 1)) * ChunksPerThread;
    const int64_t share = (left + parts - 1) / parts;
    return static_cast<int>(std::min<int64_t>(left, std::max<int64_t>({share, least, 1})));
}

void ZEB_WorkersDetail::RunSplit(int indices, int threads, int chunk, RangeBody run, const void* body)
{
    if (loopTaken.exchange(true, std::memory_order_acquire)) {
        run(body, 0, indices);
        return;
    }
    StartWorkerThreads();
    pollLearning.LoopStarts(NowNanoseconds());
    const int helpers = std::min(threads - 1, started);
    loop.run = run;
    loop.body = body;
    loop.count = indices;
    loop.chunk = std::max(chunk, 1);
    loop.threads = helpers + 1;
    loop.next.store(0, std::memory_order_relaxed);
    loop.open.store(true);
    const uint32_t poll = pollLearning.PollAfter(run) ? PollAfterLoop : 0;
    for (int t = 0; t < helpers; ++t) {
        std::atomic<uint32_t>& ticket = tickets[t].value;
        ticket.store(((ticket.load(std::memory_order_relaxed) | PollAfterLoop) + 1) | poll, std::memory_order_release);
        ticket.notify_one();
    }
    inSplitLoop = true;
    RunClaimedIndices();
    inSplitLoop = false;
    loop.open.store(false);
    for (int inside = loop.inside.load(); inside != 0; inside = loop.inside.load()) WaitWhileEqual(loop.inside, inside);
    pollLearning.LoopEnded(run, NowNanoseconds());
    loopTaken.store(false, std::memory_order_release);
}

bool ZEB_WorkersDetail::timingLoops = false;

namespace {

struct LoopSite {
    int64_t loops = 0, indices = 0, estimated = 0, measured = 0;
    int threads = 0;
};
// By call site: the body type's name string, one per instantiation.
std::unordered_map<const char*, LoopSite>* loopSites = nullptr;

// "Box::Trace" out of the name of ForEachIndexIf's instantiation: gcc names the
// function holding the lambda, clang the lambda's file and line.
std::string SiteName(std::string_view site)
{
    const size_t body = site.find("Body = ");
    if (body == std::string_view::npos) return std::string(site);
    site.remove_prefix(body + 7);
    if (site.substr(0, 11) == "(lambda at ") {
        site.remove_prefix(11);
        site = site.substr(0, site.find(')'));
        const size_t folder = site.rfind('/');
        if (folder != std::string_view::npos) site.remove_prefix(folder + 1);
        return std::string(site);
    }
    const size_t lambda = site.find("::<lambda");
    site = site.substr(0, lambda == std::string_view::npos ? site.find(';') : lambda);
    // The arguments of the function holding the lambda add nothing but width.
    int depth = 0;
    for (size_t i = 0; i < site.size(); ++i) {
        if (site[i] == '<') ++depth;
        if (site[i] == '>') --depth;
        if (site[i] == '(' && depth == 0) return std::string(site.substr(0, i));
    }
    return std::string(site);
}

} // namespace

int64_t ZEB_WorkersDetail::LoopClockNanoseconds()
{
    return NowNanoseconds();
}

void ZEB_WorkersDetail::TimeLoop(const char* site, int count, int64_t estimate, int threads, int64_t nanoseconds)
{
    if (inSplitLoop || workingAlone || loopSites == nullptr) return; // the main thread's own loops
    LoopSite& entry = (*loopSites)[site];
    ++entry.loops;
    entry.indices += count;
    entry.estimated += estimate;
    entry.measured += nanoseconds;
    entry.threads = std::max(entry.threads, threads);
}

void SetLoopTiming(bool on)
{
    if (on && loopSites == nullptr) loopSites = new std::unordered_map<const char*, LoopSite>;
    ZEB_WorkersDetail::timingLoops = on;
}

std::string LoopTimes()
{
    if (loopSites == nullptr) return "";
    std::vector<std::pair<const char*, LoopSite>> sites(loopSites->begin(), loopSites->end());
    std::sort(sites.begin(), sites.end(),
              [](const auto& a, const auto& b) { return a.second.measured > b.second.measured; });
    std::string table = "  loops  indices  estimated us  measured us  threads  site\n";
    for (const auto& [site, entry] : sites) {
        const double loops = static_cast<double>(entry.loops);
        char line[160];
        std::snprintf(line, sizeof line, "%7" PRId64 " %8.1f %13.1f %12.1f %8d  ", entry.loops,
                      static_cast<double>(entry.indices) / loops, static_cast<double>(entry.estimated) / loops / 1000.0,
                      static_cast<double>(entry.measured) / loops / 1000.0, entry.threads);
        table += line + SiteName(site) + "\n";
    }
    return table;
}

void PauseWhileSpinning()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}
