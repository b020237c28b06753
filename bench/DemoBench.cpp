// The example demo's costliest second at the benchmark's thread count, 50 frames per
// iteration. The demo is rendered once first with every second timed (a whole
// second, not one frame, so that a spike of the machine does not pick it), then
// again up to the costliest, which the iterations replay: later iterations draw the
// same ticks over the state the earlier ones left, which costs what the first pass
// did, since the costly boxes draw every pixel afresh each frame.
#include "demo/DemoRun.h"

#include "base/ZEB_Clock.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

// A frame at every tick, as zebrender renders at its default rate.
constexpr int32_t FramesPerSecond = TicksPerSecond;

// The demo second whose 50 frames take the longest on this machine now.
int32_t CostliestSecond(const char* folder)
{
    DemoRun run(folder);
    int32_t costliest = 0;
    std::chrono::steady_clock::duration most{};
    for (int32_t second = 0, ticks = 0; ticks == second * FramesPerSecond; ++second) {
        const auto start = std::chrono::steady_clock::now();
        while (ticks < (second + 1) * FramesPerSecond && run.RenderAt(ticks)) ++ticks;
        const auto took = std::chrono::steady_clock::now() - start;
        if (took > most) {
            most = took;
            costliest = second;
        }
    }
    return costliest;
}

void BM_ExampleDemoWorstSecond(benchmark::State& state)
{
    const std::string folder = std::string(ZEB_BINARY_DIR) + "/demo";
    struct stat info;
    if (stat((folder + "/Engine.ini").c_str(), &info) != 0) {
        state.SkipWithError("the example demo is not built (target zebdemo)");
        return;
    }
    static const int32_t worst = CostliestSecond(folder.c_str()); // once, for every run of the benchmark
    state.SetLabel("second " + std::to_string(worst));
    DemoRun run(folder.c_str());
    const int32_t first = worst * FramesPerSecond;
    for (int32_t ticks = 0; ticks < first; ++ticks) run.RenderAt(ticks);
    for (auto _ : state) {
        int32_t ticks = first;
        while (ticks < first + FramesPerSecond && run.RenderAt(ticks)) ++ticks;
    }
    // Seconds per frame, shown with a unit prefix ("5.5ms").
    state.counters["per_frame"] =
        benchmark::Counter(FramesPerSecond, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExampleDemoWorstSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
