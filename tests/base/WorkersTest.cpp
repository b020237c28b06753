// The worker threads: every index once at any count, small loops and unsplit work on
// the caller, how many threads a loop's estimated work takes and how many indices
// each takes at a time, a loop nested in a body, idle threads that sleep instead of
// spinning, and a forked child that works alone instead of waiting for threads it
// does not have.
#include "base/ZEB_Workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Enough estimated work per index that any loop of two or more indices is split.
constexpr int64_t SplitAlways = SplitWorkNanoseconds;

class Workers : public testing::Test {
protected:
    void TearDown() override { SetWorkerThreads(initial); }
    int initial = WorkerThreads();
};

struct PoolThread {
    char state = '?'; // R running, S sleeping, ...
    int64_t cpuNanoseconds = 0;
};

// The pool's threads of this process, from /proc.
std::vector<PoolThread> PoolThreads()
{
    std::vector<PoolThread> threads;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return threads;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::string name;
        std::getline(std::ifstream(task + "/comm"), name);
        if (name != WorkerThreadName) continue;
        PoolThread thread;
        std::string stat;
        std::getline(std::ifstream(task + "/stat"), stat);
        const size_t nameEnd = stat.rfind(')');
        if (nameEnd != std::string::npos && nameEnd + 2 < stat.size()) thread.state = stat[nameEnd + 2];
        std::ifstream(task + "/schedstat") >> thread.cpuNanoseconds;
        threads.push_back(thread);
    }
    closedir(tasks);
    return threads;
}

// Waits (up to a generous deadline) until every pool thread sleeps; their CPU time.
bool WaitUntilPoolSleeps(int64_t* cpuNanoseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<PoolThread> threads = PoolThreads();
        bool asleep = !threads.empty();
        *cpuNanoseconds = 0;
        for (const PoolThread& t : threads) {
            asleep = asleep && t.state == 'S';
            *cpuNanoseconds += t.cpuNanoseconds;
        }
        if (asleep) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace

TEST_F(Workers, EveryIndexRunsOnceAtAnyCount)
{
    for (int threads : {1, 2, 7}) {
        SetWorkerThreads(threads);
        for (int count : {0, 1, 5, 256, 1000}) {
            std::vector<std::atomic<int>> visits(static_cast<size_t>(count));
            ForEachIndex(count, SplitAlways, [&](int i) { visits[static_cast<size_t>(i)].fetch_add(1); });
            int wrong = 0;
            for (const std::atomic<int>& v : visits) wrong += v.load() != 1;
            EXPECT_EQ(wrong, 0) << threads << " threads, " << count << " indices";
        }
    }
}

// A split loop takes threads besides the caller; unsplit work and work below the
// threshold run in order on the caller alone.
TEST_F(Workers, SmallOrUnsplitWorkRunsInOrderOnTheCaller)
{
    SetWorkerThreads(7);
    const std::thread::id caller = std::this_thread::get_id();
    const struct {
        const char* what;
        bool split;
        int64_t nanosecondsPerIndex;
    } cases[] = {
        {"unsplit", false, SplitAlways},
        {"below the threshold", true, SplitWorkNanoseconds / 50 - 1},
        {"no estimate", true, 0},
    };
    for (const auto& c : cases) {
        std::vector<int> order;
        bool elsewhere = false;
        ForEachIndexIf(c.split, 50, c.nanosecondsPerIndex, [&](int i) {
            order.push_back(i);
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
        });
        ASSERT_EQ(order.size(), 50u) << c.what;
        for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i) << c.what;
        EXPECT_FALSE(elsewhere) << c.what;
    }

    // Indices that wait for each other finish only when several threads take them.
    if (ZEB_WorkersDetail::MachineBusy()) GTEST_SKIP() << "the machine is busy: loops stay on the caller";
    std::atomic<int> arrived{0};
    std::atomic<bool> more{false};
    ForEachIndex(2, SplitAlways, [&](int) {
        arrived.fetch_add(1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (arrived.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        if (std::this_thread::get_id() != caller) more = true;
    });
    EXPECT_EQ(arrived.load(), 2);
    EXPECT_TRUE(more.load()) << "a split loop ran on the caller alone";
}

// A thread that waited for a core a quarter of its time counts the machine as busy
// until the wait falls under a tenth; no time seen keeps the state.
TEST(WorkersBusy, WaitForACoreDecides)
{
    const struct {
        bool before;
        int64_t run, wait;
        bool after;
    } cases[] = {
        {false, 100, 0, false}, {false, 76, 24, false}, {false, 75, 25, true}, {false, 0, 100, true},
        {true, 80, 20, true},   {true, 90, 10, true},   {true, 91, 9, false},  {true, 100, 0, false},
        {true, 0, 0, true},     {false, 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StillBusy(c.before, c.run, c.wait), c.after) << c.before << " " << c.run << " " << c.wait;
}

TEST_F(Workers, ThreadsFollowTheEstimatedWork)
{
    const struct {
        int workers, indices;
        int64_t nanosecondsPerIndex;
        int threads;
    } cases[] = {
        {8, 256, 12'000, 8},                             // a screen of costly rows
        {8, 8, 1'400, 1},                                // rays of the radial smear: 11 us
        {8, 16, 4'000, 1},                               // a screen of pixels mapped: 64 us
        {8, 2, SplitWorkNanoseconds / 2, 2},             // just at the threshold
        {8, 2, SplitWorkNanoseconds / 2 - 1, 1},         // just below it
        {8, 100, 3 * WorkNanosecondsPerThread / 100, 3}, // wakes only the threads the work pays for
        {8, 4, 300'000, 4},                              // no more threads than indices
        {2, 256, 12'000, 2},                             // no more than the count
        {1, 256, 12'000, 1},
        {8, 1, INT64_MAX, 1},
        {8, 0, 12'000, 1},
        {8, 1'000'000, INT64_MAX, 8}, // no overflow
        {8, 256, -5, 1},
    };
    for (const auto& c : cases) {
        SetWorkerThreads(c.workers);
        EXPECT_EQ(ThreadsForWork(c.indices, c.nanosecondsPerIndex), c.threads)
            << c.workers << " workers, " << c.indices << " x " << c.nanosecondsPerIndex << " ns";
    }
}

TEST(WorkersChunks, ChunksFollowTheCostAndTheShares)
{
    const struct {
        int indices, threads;
        int64_t nanosecondsPerIndex;
        int chunk;
    } cases[] = {
        {400, 4, 700, 29},     // particles: 20 us of moves each
        {256, 4, 5'700, 4},    // costly rows: 22.8 us
        {256, 8, 12'000, 2},   // rows dearer than a chunk's work: two at a time
        {8, 4, 150'000, 1},    // wedges: one each
        {100, 4, 10, 13},      // cheap indices: two chunks for each thread
        {10, 8, 10, 1},        // fewer indices than chunks
        {50, 1, 700, 50},      // one thread takes everything at once
        {1, 4, 700, 1},        // a single index
        {0, 4, 700, 1},        // nothing to do
        {64, 4, 0, 8},         // no estimate: the shares alone
        {64, 4, INT64_MAX, 1}, // no overflow
    };
    for (const auto& c : cases)
        EXPECT_EQ(IndicesPerChunk(c.indices, c.threads, c.nanosecondsPerIndex), c.chunk)
            << c.indices << " x " << c.nanosecondsPerIndex << " ns on " << c.threads << " threads";

    // A claim takes an eighth of what is left for four threads, at least the chunk.
    const struct {
        int left, threads, least, take;
    } claims[] = {
        {1000, 4, 40, 125},             // the first claim of a long loop
        {200, 4, 40, 40},               // near its end: the chunk
        {30, 4, 40, 30},                // the last: what is left
        {16, 4, 1, 2},                  // bands of columns: two at a time at first
        {3, 4, 1, 1},                   // fewer than the parts: one
        {5, 1, 0, 3},                   // no chunk: still one at least
        {0, 4, 1, 0},                   // nothing left
        {INT32_MAX, 64, 1, 16'777'216}, // no overflow
    };
    for (const auto& c : claims)
        EXPECT_EQ(ClaimedIndices(c.left, c.threads, c.least), c.take)
            << c.left << " left on " << c.threads << " threads, chunk " << c.least;
}

// The pool's threads poll after a call site that the next loop has lately followed
// within the poll time; one odd gap does not turn a settled site around.
TEST(WorkersPolling, ThreadsPollAfterSitesSoonFollowed)
{
    const ZEB_WorkersDetail::RangeBody site = [](const void*, int, int) {};
    ZEB_WorkersDetail::PollLearning learning;
    EXPECT_TRUE(learning.PollAfter(site)) << "a site not seen yet";
    constexpr int64_t Soon = PollNanoseconds / 4, Late = PollNanoseconds * 5;
    const struct {
        int64_t gap;
        bool poll;
    } steps[] = {
        {Late, false}, {Soon, true},  {Soon, true}, {Late, true}, {Late, false},
        {Late, false}, {Soon, false}, {Soon, true}, {Soon, true}, {Soon, true},
    };
    int64_t now = 1'000'000;
    for (size_t k = 0; k < std::size(steps); ++k) {
        learning.LoopEnded(site, now);
        now += steps[k].gap;
        learning.LoopStarts(now);
        EXPECT_EQ(learning.PollAfter(site), steps[k].poll) << "after gap " << k;
    }
}

// Threads claim runs of consecutive indices and run each in order: the first claim
// a large share of the loop, none under the chunk but the one that ends it.
TEST_F(Workers, ThreadsTakeConsecutiveIndices)
{
    if (ZEB_WorkersDetail::MachineBusy()) GTEST_SKIP() << "the machine is busy: loops stay on the caller";
    SetWorkerThreads(4);
    constexpr int Count = 1000;
    constexpr int64_t PerIndex = SplitWorkNanoseconds / 200; // 0.5 ms in all: every thread, chunks of 40
    const int threads = ThreadsForWork(Count, PerIndex);
    const int chunk = IndicesPerChunk(Count, threads, PerIndex);
    ASSERT_GT(chunk, 1);
    std::vector<std::thread::id> ranOn(Count);
    std::vector<int> order(Count, -1);
    std::atomic<int> step{0};
    ForEachIndex(Count, PerIndex, [&](int i) {
        ranOn[static_cast<size_t>(i)] = std::this_thread::get_id();
        order[static_cast<size_t>(i)] = step.fetch_add(1);
        // Long enough that the helpers wake before the caller has done everything.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(2);
        while (std::chrono::steady_clock::now() < until) {
        }
    });
    // Runs of indices on one thread in rising order: each holds whole claims.
    std::vector<int> runs;
    for (int first = 0, i = 1; i <= Count; ++i) {
        if (i < Count && ranOn[static_cast<size_t>(i)] == ranOn[static_cast<size_t>(i - 1)] &&
            order[static_cast<size_t>(i)] > order[static_cast<size_t>(i - 1)])
            continue;
        runs.push_back(i - first);
        first = i;
    }
    EXPECT_GE(runs.front(), ClaimedIndices(Count, threads, chunk));
    for (size_t r = 0; r + 1 < runs.size(); ++r) EXPECT_GE(runs[r], chunk) << "run " << r;
}

// While timing is on, each call site's loops count into one line with their estimate.
TEST_F(Workers, LoopTimingGivesEachCallSiteItsLine)
{
    SetWorkerThreads(2);
    std::atomic<int> sum{0};
    const auto split = [&] { ForEachIndex(10, 20'000, [&](int i) { sum += i; }); };
    SetLoopTiming(true);
    split();
    split();
    ForEachIndexIf(false, 4, 1'000, [&](int i) { sum += i; });
    SetLoopTiming(false);
    split(); // not timed
    EXPECT_EQ(sum.load(), 3 * 45 + 6);
    const std::string table = LoopTimes();
    // gcc names the function holding the lambda, clang the lambda's file and line.
    const std::string site =
        "  (Workers_LoopTimingGivesEachCallSiteItsLine_Test::TestBody.*|WorkersTest\\.cpp:[0-9:]+)\n";
    EXPECT_TRUE(std::regex_search(table, std::regex("\n +2 +10\\.0 +200\\.0 +[0-9.]+ +[12]" + site))) << table;
    EXPECT_TRUE(std::regex_search(table, std::regex("\n +1 +4\\.0 +0\\.0 +[0-9.]+ +1" + site))) << table;
}

// A body that starts a loop of its own must not wait for the threads busy with the
// outer one.
TEST_F(Workers, NestedLoopRunsOnItsThread)
{
    SetWorkerThreads(4);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::atomic<int>> visits(64 * 64);
    ForEachIndex(64, SplitAlways, [&](int outer) {
        if (std::this_thread::get_id() != caller) {
            EXPECT_EQ(ThreadsForWork(64, SplitAlways), 1);
        }
        ForEachIndex(64, SplitAlways, [&](int inner) { visits[static_cast<size_t>(outer * 64 + inner)].fetch_add(1); });
    });
    int wrong = 0;
    for (const std::atomic<int>& v : visits) wrong += v.load() != 1;
    EXPECT_EQ(wrong, 0);
}

TEST_F(Workers, CountStaysWithinItsLimits)
{
    const struct {
        int asked, got;
    } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {7, 7}, {MaxWorkerThreads + 1, MaxWorkerThreads}};
    for (const auto& c : cases) {
        SetWorkerThreads(c.asked);
        EXPECT_EQ(WorkerThreads(), c.got) << c.asked;
    }
    EXPECT_GE(AvailableCores(), 1);
}

// After a loop the threads poll only briefly, then sleep: the CPU they take between
// one loop and their sleep is a tiny fraction of a frame period, not the whole gap
// until the next frame.
TEST_F(Workers, IdleThreadsSleep)
{
    SetWorkerThreads(4);
    int64_t before = 0, after = 0;
    ASSERT_TRUE(WaitUntilPoolSleeps(&before)) << "the pool's threads never sleep";
    for (int loop = 0; loop < 10; ++loop) {
        std::atomic<int> sum{0};
        ForEachIndex(100, SplitAlways, [&](int i) { sum += i; });
        ASSERT_EQ(sum.load(), 4950);
        ASSERT_TRUE(WaitUntilPoolSleeps(&after)) << "the pool's threads do not sleep after loop " << loop;
    }
    const std::vector<PoolThread> threads = PoolThreads();
    ASSERT_GE(threads.size(), 3u);
    // Each wake-up, poll and sleep costs tens of microseconds; 2 ms per thread and
    // loop would be a pool that spins through the frame.
    EXPECT_LT(after - before, 10 * 2'000'000 * static_cast<int64_t>(threads.size()))
        << "CPU of the idle threads over 10 loops";
}

// The parent has used its threads; the child must still finish a split loop, alone
// whatever count it asks for (the pool's threads are not there).
TEST_F(Workers, ForkedChildWorksAlone)
{
    SetWorkerThreads(4);
    std::atomic<int> sum{0};
    ForEachIndex(100, SplitAlways, [&](int i) { sum += i; });
    ASSERT_EQ(sum.load(), 4950);
    const pid_t child = fork();
    if (child == 0) {
        alarm(20); // a hang ends the child instead of the test run
        std::atomic<int> alone{0}, asked{0};
        ForEachIndex(100, SplitAlways, [&](int i) { alone += i; });
        SetWorkerThreads(3);
        ForEachIndex(100, SplitAlways, [&](int i) { asked += i; });
        _exit(WorkerThreads() == 1 && alone.load() == 4950 && asked.load() == 4950 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
