// The benchmarks' main: Google Benchmark's runner with the console output, followed
// by a table of every benchmark's time against BM_MemcpyBaseline of the same run
// (one memcpy of a 512 x 256 surface). When the filter leaves the baseline out, it
// is measured here before the table is printed, so that the ratios still compare
// two figures taken on the machine as it was during the run.
#include "base/ZEB_Services.h"
#include "base/ZEB_Workers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* BaselineName = "BM_MemcpyBaseline";

// Wall time of one memcpy of a 512 x 256 surface, averaged over about 0.2 s.
double MeasureMemcpyNs()
{
    std::vector<uint32_t> from(512 * 256, 0x123456u), to(512 * 256);
    for (int i = 0; i < 10; ++i) std::memcpy(to.data(), from.data(), from.size() * sizeof from[0]); // warm up
    int64_t copies = 0;
    const auto start = std::chrono::steady_clock::now();
    auto now = start;
    while (now - start < std::chrono::milliseconds(200)) {
        for (int i = 0; i < 100; ++i) {
            std::memcpy(to.data(), from.data(), from.size() * sizeof from[0]);
            benchmark::ClobberMemory();
        }
        copies += 100;
        now = std::chrono::steady_clock::now();
    }
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count()) /
           static_cast<double>(copies);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const double ns = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            const std::string name = run.benchmark_name();
            if (name == BaselineName) baselineNs = ns;
            rows.push_back({name, ns});
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (rows.empty()) return;
        const bool measured = baselineNs <= 0.0;
        if (measured) baselineNs = MeasureMemcpyNs();
        std::FILE* out = stdout;
        std::fprintf(out, "\nWall time against one memcpy of a 512 x 256 surface (%.0f ns, %s):\n", baselineNs,
                     measured ? "measured after the benchmarks" : BaselineName);
        size_t width = 0;
        for (const Row& row : rows) width = std::max(width, row.name.size());
        for (const Row& row : rows)
            std::fprintf(out, "%-*s %12.0f ns %10.2f x memcpy\n", static_cast<int>(width), row.name.c_str(), row.ns,
                         row.ns / baselineNs);
    }

private:
    struct Row {
        std::string name;
        double ns;
    };
    std::vector<Row> rows;
    double baselineNs = 0.0;
};

// Takes "--threads N" out of the arguments and sets the worker count from it;
// false after a line on standard error for a bad count.
bool TakeThreadsOption(int& argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") != 0) continue;
        char* end = nullptr;
        const long count = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
        if (end == nullptr || end == argv[i + 1] || *end != '\0' || count < 1 || count > MaxWorkerThreads) {
            std::fprintf(stderr, "zebbench: --threads takes 1 to %d\n", MaxWorkerThreads);
            return false;
        }
        InstallServices({.workerThreads = static_cast<int>(count)});
        for (int k = i; k + 2 <= argc; ++k) argv[k] = argv[k + 2];
        argc -= 2;
        return true;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (!TakeThreadsOption(argc, argv)) return 2;
    StartWorkerThreads();
    std::printf("worker threads: %d (--threads N)\n", WorkerThreads());
    // Another output format asked for: Google Benchmark's own reporter, no table.
    bool console = true;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0 && std::strcmp(argv[i] + 19, "console") != 0)
            console = false;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (console) {
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
