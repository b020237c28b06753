// The programs as users run them, in child processes with the environment's thread
// setting taken away: the player's CPU per second of demo with its default thread
// count and with one thread, zebrender on two cores that two busy loops also want
// (default against one thread), and the worst frame of the example demo on one core
// and on four. Each runs once per benchmark (a few seconds to half a minute); the
// figures are in the counters, the worst frames also in the memcpy table.
#include "BenchLabels.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// The floor scene, the example demo's costliest.
constexpr const char* FloorSecond = "44";
constexpr int PlayingSeconds = 10;
constexpr const char* RenderedFrames = "150";

std::string Binary(const char* name)
{
    return std::string(ZEB_BINARY_DIR) + "/bin/" + name;
}

std::string DemoFolder()
{
    return std::string(ZEB_BINARY_DIR) + "/demo";
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The first count CPUs this process may run on; empty when it has fewer.
std::vector<int> FirstCpus(int count)
{
    cpu_set_t mine;
    CPU_ZERO(&mine);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof mine, &mine) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE && static_cast<int>(cpus.size()) < count; ++cpu)
        if (CPU_ISSET(cpu, &mine)) cpus.push_back(cpu);
    if (static_cast<int>(cpus.size()) < count) cpus.clear();
    return cpus;
}

void RunOn(const std::vector<int>& cpus)
{
    if (cpus.empty()) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus) CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

double Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

struct ChildRun {
    bool ran = false; // started, and ended by itself or by the stop
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0; // user and system, all its threads
    std::string output;      // standard output
};

// Runs argv on cpus (empty: this process's) with the default thread count, its
// standard output captured and its standard error thrown away; with stopAfter > 0
// it is stopped by SIGINT after that many seconds.
ChildRun Run(const std::vector<std::string>& argv, const std::vector<int>& cpus, double stopAfter = 0.0)
{
    ChildRun result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return result;
    const double start = Now();
    const pid_t child = fork();
    if (child < 0) return result;
    if (child == 0) {
        RunOn(cpus);
        unsetenv("ZEB_THREADS");
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        dup2(pipeEnds[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(pipeEnds[0]);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    std::thread stopper;
    if (stopAfter > 0.0)
        stopper = std::thread([child, stopAfter] {
            timespec pause{static_cast<time_t>(stopAfter), 0};
            nanosleep(&pause, nullptr);
            kill(child, SIGINT);
        });
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    const bool waited = wait4(child, &status, 0, &usage) == child;
    result.wallSeconds = Now() - start;
    if (stopper.joinable()) stopper.join();
    result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    // A stopped run must have played until the stop; any other must have succeeded.
    const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const bool stopped = stopAfter > 0.0 && result.wallSeconds >= stopAfter &&
                         !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
    result.ran = waited && (succeeded || stopped);
    return result;
}

// Loops that want a whole core each, on cpus, until Stop.
class BusyLoops {
public:
    BusyLoops(int count, const std::vector<int>& cpus)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                RunOn(cpus);
                volatile unsigned spin = 0;
                for (;;) spin = spin + 1;
            }
            if (child > 0) loops.push_back(child);
        }
    }
    ~BusyLoops()
    {
        for (pid_t loop : loops) {
            kill(loop, SIGKILL);
            waitpid(loop, nullptr, 0);
        }
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::vector<pid_t> loops;
};

bool DemoBuilt(benchmark::State& state, const char* program)
{
    if (!Exists(DemoFolder() + "/Engine.ini")) {
        state.SkipWithError("the example demo is not built (target zebdemo)");
        return false;
    }
    if (!Exists(Binary(program))) {
        state.SkipWithError((std::string(program) + " is not built").c_str());
        return false;
    }
    return true;
}

// The player on the floor scene for PlayingSeconds, in a window of the dummy video
// driver: its CPU seconds per second played, at the default thread count and at one.
void BM_PlayerCpuPerDemoSecond(benchmark::State& state)
{
    if (!DemoBuilt(state, "zebplayer")) return;
    double perSecond[2] = {0.0, 0.0};
    for (auto _ : state) {
        for (int one = 0; one < 2; ++one) {
            std::vector<std::string> argv = {Binary("zebplayer"), "--demo",     DemoFolder(), "--from",
                                             FloorSecond,         "--no-intro", "--window"};
            if (one) argv.insert(argv.end(), {"--threads", "1"});
            const ChildRun run = Run(argv, {}, PlayingSeconds);
            if (!run.ran) {
                state.SkipWithError("zebplayer did not play");
                return;
            }
            perSecond[one] = run.cpuSeconds / run.wallSeconds;
        }
    }
    state.SetLabel(FiguresInCounters);
    state.counters["default_cpu_s_per_s"] = perSecond[0];
    state.counters["one_thread_cpu_s_per_s"] = perSecond[1];
    state.counters["default_vs_one"] = perSecond[0] / perSecond[1];
}
BENCHMARK(BM_PlayerCpuPerDemoSecond)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// zebrender --from 44 --frames 150 on two cores that two busy loops also want: its
// wall time with the default thread count (two here) against one thread.
void BM_RenderOnTwoBusyCores(benchmark::State& state)
{
    if (!DemoBuilt(state, "zebrender")) return;
    const std::vector<int> cpus = FirstCpus(2);
    if (cpus.empty()) {
        state.SkipWithError("needs two cores");
        return;
    }
    double seconds[2] = {0.0, 0.0};
    for (auto _ : state) {
        const BusyLoops loops(2, cpus);
        for (int one = 0; one < 2; ++one) {
            std::vector<std::string> argv = {Binary("zebrender"), "--demo",   DemoFolder(),   "--from",
                                             FloorSecond,         "--frames", RenderedFrames, "--quiet"};
            if (one) argv.insert(argv.end(), {"--threads", "1"});
            const ChildRun run = Run(argv, cpus);
            if (!run.ran) {
                state.SkipWithError("zebrender failed");
                return;
            }
            seconds[one] = run.wallSeconds;
        }
    }
    state.SetLabel(FiguresInCounters);
    state.counters["default_s"] = seconds[0];
    state.counters["one_thread_s"] = seconds[1];
    state.counters["default_vs_one"] = seconds[0] / seconds[1];
}
BENCHMARK(BM_RenderOnTwoBusyCores)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The worst frame of the whole example demo, zebframetimes on the first N cores with
// its default thread count (N), each frame at the cheaper of two runs (a single run
// on a shared machine shows others' spikes); the benchmark's time is that frame's.
void BM_ExampleDemoWorstFrame(benchmark::State& state)
{
    if (!DemoBuilt(state, "zebframetimes")) return;
    const std::vector<int> cpus = FirstCpus(static_cast<int>(state.range(0)));
    if (cpus.empty()) {
        state.SkipWithError("not that many cores");
        return;
    }
    double worstMs = 0.0, totalSeconds = 0.0;
    for (auto _ : state) {
        const ChildRun run = Run({Binary("zebframetimes"), "--demo", DemoFolder(), "--runs", "2"}, cpus);
        const char* worst = std::strstr(run.output.c_str(), "worst ");
        const char* total = std::strstr(run.output.c_str(), " frames in ");
        if (!run.ran || worst == nullptr || total == nullptr) {
            state.SkipWithError("zebframetimes failed");
            return;
        }
        worstMs = std::atof(worst + 6);
        totalSeconds = std::atof(total + 11);
        state.SetIterationTime(worstMs / 1000.0);
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["demo_s"] = totalSeconds;
}
BENCHMARK(BM_ExampleDemoWorstFrame)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
