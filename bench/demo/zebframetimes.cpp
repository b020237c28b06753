// zebframetimes: renders a demo in this process at 50 frames a second of demo time,
// writing nothing, and reports what each frame cost in wall time: the median, the
// 99th percentile, the worst frame, the costliest seconds and the whole run.
#include "DemoRun.h"

#include "base/ZEB_Clock.h"
#include "base/ZEB_Services.h"
#include "base/ZEB_Workers.h"

#include <algorithm>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const Usage =
    "usage: zebframetimes [--demo DIR] [--threads N] [--runs N] [--worst N] [--help]\n"
    "\n"
    "Renders the demo in the current folder (or in DIR) frame by frame, as zebrender\n"
    "does without --out, and prints the cost of its frames in milliseconds of wall\n"
    "time: p50, p99, the worst frame, the N costliest seconds (default 3) and the total.\n"
    "With --runs N the demo is rendered N times (default 1) and each frame counts its\n"
    "cheapest run, which leaves out most of what other programs on the machine cost.\n"
    "--threads N sets the worker threads of the boxes (default: the cores, at most 8).\n";

struct Options {
    std::string demo = ".";
    int runs = 1;
    int threads = 0; // 0: the default
    int worstSeconds = 3;
};

// A whole number from min to max, or false after a line on standard error.
bool ReadCount(const char* option, const char* text, long min, long max, int* value)
{
    // An end equal to text means no digit was read, and a character left at end means trailing
    // text, as in "12x". A number too large for long comes back as LONG_MAX or LONG_MIN, which the
    // range test refuses.
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < min || n > max) {
        std::fprintf(stderr, "zebframetimes: %s takes %ld to %ld, not %s\n", option, min, max, text);
        return false;
    }
    *value = static_cast<int>(n);
    return true;
}

// 0 to go on, else the exit status.
int Parse(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but stands last matches none of the branches below and ends
        // in the error branch, so argv[++i] stays inside the array.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help") {
            std::fputs(Usage, stdout);
            // Help must stop the program with success, but 0 already means go on; main turns this
            // -1 into exit status 0.
            return -1;
        } else if (arg == "--demo" && hasValue) {
            options->demo = argv[++i];
        } else if (arg == "--threads" && hasValue) {
            if (!ReadCount("--threads", argv[++i], 1, MaxWorkerThreads, &options->threads)) return 2;
        } else if (arg == "--runs" && hasValue) {
            if (!ReadCount("--runs", argv[++i], 1, 100, &options->runs)) return 2;
        } else if (arg == "--worst" && hasValue) {
            if (!ReadCount("--worst", argv[++i], 0, 300, &options->worstSeconds)) return 2;
        } else {
            std::fprintf(stderr, "zebframetimes: unknown or incomplete argument %s\n%s", arg.c_str(), Usage);
            return 2;
        }
    }
    return 0;
}

int64_t Nanoseconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
}

double Milliseconds(int64_t ns)
{
    return static_cast<double>(ns) / 1e6;
}

// The value at fraction q of the sorted costs (nearest rank).
int64_t Percentile(const std::vector<int64_t>& sorted, double q)
{
    // Adding 0.5 before the cast rounds to the nearest rank, counted from 1. With 200 costs, q =
    // 0.99 gives rank 198, which is sorted[197]. The next line keeps the index inside the vector,
    // which must not be empty.
    const size_t rank = static_cast<size_t>(q * static_cast<double>(sorted.size()) + 0.5);
    return sorted[std::min(sorted.size() - 1, rank == 0 ? 0 : rank - 1)];
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    const int parsed = Parse(argc, argv, &options);
    if (parsed != 0) return parsed < 0 ? 0 : parsed;

    // The path is made absolute, so it names the same folder whatever the current one is when a
    // run starts. The string is allocated by realpath and freed after the last run.
    char* folder = realpath(options.demo.c_str(), nullptr); // each run enters it anew
    if (folder == nullptr) {
        std::fprintf(stderr, "zebframetimes: cannot find %s\n", options.demo.c_str());
        return 1;
    }
    // Must come before the first DemoRun, whose constructor copies the installed services and
    // changes only the clock and the soundtrack.
    InstallServices({.workerThreads = options.threads});
    const int32_t end = DemoRun::EndTicks();
    // INT64_MAX is above any measured time, so the first run always replaces it and later runs can
    // only lower it.
    std::vector<int64_t> costs(static_cast<size_t>(end), INT64_MAX); // wall ns of frame k (tick k)
    int64_t loadNs = INT64_MAX;
    for (int r = 0; r < options.runs; ++r) {
        const auto loadStart = std::chrono::steady_clock::now();
        // Lives for one pass of the loop: its destructor closes the demo and restores standard
        // output before the next run begins. The report after the loop therefore reaches the real
        // output.
        DemoRun run(folder);
        loadNs = std::min(loadNs, Nanoseconds(loadStart, std::chrono::steady_clock::now()));
        for (int32_t ticks = 0; ticks < end; ++ticks) {
            const auto start = std::chrono::steady_clock::now();
            run.RenderAt(ticks);
            costs[static_cast<size_t>(ticks)] =
                std::min(costs[static_cast<size_t>(ticks)], Nanoseconds(start, std::chrono::steady_clock::now()));
        }
    }
    std::free(folder);
    // Without frames there is no worst one to look up, and the averages would divide by zero.
    if (costs.empty()) return 0;

    // Adds up the cheapest time of each frame, so with several runs the total can be below that of
    // any single run.
    int64_t total = 0;
    for (int64_t cost : costs) total += cost;
    const size_t worst = static_cast<size_t>(std::max_element(costs.begin(), costs.end()) - costs.begin());
    // Sorts a copy, because costs must stay in frame order for the worst frame's index and for the
    // sums per second.
    std::vector<int64_t> sorted = costs;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%d worker thread%s\n", WorkerThreads(), WorkerThreads() == 1 ? "" : "s");
    std::printf("load %.0f ms; %zu frames in %.2f s, %.3f ms a frame\n", Milliseconds(loadNs), costs.size(), Milliseconds(total) / 1000.0, Milliseconds(total) / static_cast<double>(costs.size()));
    std::printf("p50 %.3f ms, p99 %.3f ms, worst %.3f ms (frame %zu, %.2f s)\n", Milliseconds(Percentile(sorted, 0.5)),
                Milliseconds(Percentile(sorted, 0.99)), Milliseconds(costs[worst]), worst,
                static_cast<double>(worst) / TicksPerSecond);

    // Whole demo seconds (a frame a tick), costliest first.
    constexpr size_t perSecond = TicksPerSecond;
    std::vector<std::pair<int64_t, int>> seconds;
    // Only full groups of 50 frames count: of 120 frames, the last 20 belong to no listed second.
    for (size_t first = 0; first + perSecond <= costs.size(); first += perSecond) {
        int64_t sum = 0;
        for (size_t k = first; k < first + perSecond; ++k) sum += costs[k];
        seconds.emplace_back(sum, static_cast<int>(first / perSecond));
    }
    // Sorting through reverse iterators leaves the largest sum first; of two equal sums, the later
    // second comes first.
    std::sort(seconds.rbegin(), seconds.rend());
    // A second holds TicksPerSecond frames, so a sum of 200 ms is printed as 4 ms a frame. Asking
    // for more seconds than there are lists them all.
    for (int i = 0; i < options.worstSeconds && i < static_cast<int>(seconds.size()); ++i)
        std::printf("second %d: %.3f ms a frame\n", seconds[i].second, Milliseconds(seconds[i].first) / TicksPerSecond);
    return 0;
}
