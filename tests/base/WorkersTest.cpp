// The worker threads: every index once at any count, in order on the caller when
// not split, the count's limits, and a forked child that works alone instead of
// waiting for threads it does not have.
#include "base/ZEB_Workers.h"

#include <atomic>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class Workers : public testing::Test {
protected:
    void TearDown() override { SetWorkerThreads(initial); }
    int initial = WorkerThreads();
};

} // namespace

TEST_F(Workers, EveryIndexRunsOnceAtAnyCount)
{
    for (int threads : {1, 2, 7}) {
        SetWorkerThreads(threads);
        for (int count : {0, 1, 5, 256, 1000}) {
            std::vector<std::atomic<int>> visits(static_cast<size_t>(count));
            ForEachIndex(count, [&](int i) { visits[static_cast<size_t>(i)].fetch_add(1); });
            int wrong = 0;
            for (const std::atomic<int>& v : visits) wrong += v.load() != 1;
            EXPECT_EQ(wrong, 0) << threads << " threads, " << count << " indices";
        }
    }
}

TEST_F(Workers, UnsplitWorkRunsInOrderOnTheCaller)
{
    SetWorkerThreads(7);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<int> order;
    bool elsewhere = false;
    ForEachIndexIf(false, 50, [&](int i) {
        order.push_back(i);
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
    });
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
    EXPECT_FALSE(elsewhere);
}

TEST_F(Workers, CountStaysWithinItsLimits)
{
    const struct { int asked, got; } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {7, 7}, {MaxWorkerThreads + 1, MaxWorkerThreads}};
    for (const auto& c : cases) {
        SetWorkerThreads(c.asked);
        EXPECT_EQ(WorkerThreads(), c.got) << c.asked;
    }
    EXPECT_GE(AvailableCores(), 1);
}

// The parent has used its threads; the child must still finish a split loop.
TEST_F(Workers, ForkedChildWorksAlone)
{
    SetWorkerThreads(4);
    std::atomic<int> sum{0};
    ForEachIndex(100, [&](int i) { sum += i; });
    ASSERT_EQ(sum.load(), 4950);
    const pid_t child = fork();
    if (child == 0) {
        alarm(20); // a hang ends the child instead of the test run
        std::atomic<int> childSum{0};
        ForEachIndex(100, [&](int i) { childSum += i; });
        _exit(WorkerThreads() == 1 && childSum.load() == 4950 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
