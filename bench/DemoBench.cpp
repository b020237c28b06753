// The example demo's costliest second: the first second of its floor scene (demo
// second 44, where zebframetimes finds the worst frames on this machine), 50 frames
// per iteration, after the 44 seconds before it have been rendered once. Later
// iterations replay the same ticks over the state the earlier ones left, which costs
// what the first pass did: the floor boxes draw every pixel afresh each frame.
#include "demo/DemoRun.h"

#include "base/ZEB_Clock.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int32_t WorstSecond = 44;
// A frame at every tick, as zebrender renders at its default rate.
constexpr int32_t FramesPerSecond = TicksPerSecond;

void BM_ExampleDemoWorstSecond(benchmark::State& state)
{
    const std::string folder = std::string(ZEB_BINARY_DIR) + "/demo";
    struct stat info;
    if (stat((folder + "/Engine.ini").c_str(), &info) != 0) {
        state.SkipWithError("the example demo is not built (target zebdemo)");
        return;
    }
    DemoRun run(folder.c_str());
    const int32_t first = WorstSecond * FramesPerSecond;
    for (int32_t ticks = 0; ticks < first; ++ticks) run.RenderAt(ticks);
    for (auto _ : state)
        for (int32_t ticks = first; ticks < first + FramesPerSecond; ++ticks) run.RenderAt(ticks);
    // Seconds per frame, shown with a unit prefix ("5.5ms").
    state.counters["per_frame"] =
        benchmark::Counter(FramesPerSecond, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExampleDemoWorstSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
