// The blurs and filters on one 512 x 256 surface per iteration; read against
// BM_MemcpyBaseline in SurfaceBench.cpp.
#include "boxes/ZEB_NeighbourBlur.h"
#include "boxes/ZEB_PostProcessBoxes.h"

#include "../tests/support/FixedFunction.h"
#include "support/SurfacePixels.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

template <class Box>
void RunInPlace(benchmark::State& state, std::initializer_list<float> parameters, const char* text = "")
{
    ZEB_Surface out(512, 256);
    PaintNoise(out);
    WiredFunctions wired(parameters);
    Box box;
    box.ReadParameters(text);
    for (auto _ : state) {
        box.Trace(&out, wired.get(), nullptr);
        benchmark::ClobberMemory();
    }
}

// The blur writes its trace line on every call; standard output goes to /dev/null
// for the run so the terminal does not set the pace. In place, each row reads the
// row above as already blurred: the rows go to the threads as bands that follow
// each other down the picture.
void RunBoxBlur(benchmark::State& state, bool inPlace)
{
    ZEB_Surface in(512, 256), out(512, 256);
    PaintNoise(in);
    PaintNoise(out);
    WiredFunctions wired{1.0f, 1.0f};
    ZEB_Surface* inputs[10] = {inPlace ? &out : &in};
    ZEB_BoxBlur box;
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO), quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    for (auto _ : state) {
        box.Trace(&out, wired.get(), inputs);
        benchmark::ClobberMemory();
    }
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(quiet);
    close(saved);
}

void BM_BoxBlur(benchmark::State& state)
{
    RunBoxBlur(state, false);
}
BENCHMARK(BM_BoxBlur);

void BM_BoxBlurInPlace(benchmark::State& state)
{
    RunBoxBlur(state, true);
}
BENCHMARK(BM_BoxBlurInPlace);

void BM_XBlur(benchmark::State& state) { RunInPlace<ZEB_BoxXBlur>(state, {0.5f, 1.0f, 1.0f}); }
BENCHMARK(BM_XBlur);

void BM_YBlur(benchmark::State& state) { RunInPlace<ZEB_BoxYBlur>(state, {0.5f, 1.0f, 1.0f}, "0"); }
BENCHMARK(BM_YBlur);

void BM_YBlurShaped(benchmark::State& state) { RunInPlace<ZEB_BoxYBlur>(state, {0.5f, 1.0f, 1.0f}, "1"); }
BENCHMARK(BM_YBlurShaped);

void BM_RadialBlur(benchmark::State& state) { RunInPlace<ZEB_BoxRadialBlur>(state, {256.0f, 128.0f, 1.0f, 1.0f}); }
BENCHMARK(BM_RadialBlur);

void BM_InverseVideo(benchmark::State& state) { RunInPlace<ZEB_BoxInverseVideo>(state, {1.0f, 1.0f}); }
BENCHMARK(BM_InverseVideo);

} // namespace
