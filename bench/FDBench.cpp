// The ray-cast deformations and the ripple and ball boxes at 512 x 256, one frame
// per iteration, and the batch sines the floor casts use; read against
// BM_MemcpyBaseline in SurfaceBench.cpp.
#include "base/ZEB_Clock.h"
#include "base/ZEB_MathVector.h"
#include "boxes/ZEB_DeformationBoxes.h"
#include "boxes/ZEB_FDBoxes.h"

#include "../tests/support/FixedFunction.h"
#include "support/SurfacePixels.h"

#include <benchmark/benchmark.h>

namespace {

// Runs box at time values stepping by 1/50 s, as in a played demo.
template <class Box>
void RunBox(benchmark::State& state, int textureWidth, int textureHeight, std::initializer_list<float> others)
{
    ZEB_Surface texture(textureWidth, textureHeight), out(512, 256);
    PaintNoise(texture);
    PaintNoise(out);
    WiredFunctions wired(others);
    ZEB_Surface* inputs[10] = {&texture};
    Box box;
    float t = 10.0f;
    for (auto _ : state) {
        wired.Set(0, t);
        box.Trace(&out, wired.get(), inputs);
        t += SecondsPerTickSingle;
        benchmark::ClobberMemory();
    }
}

void BM_FDTunnel(benchmark::State& state) { RunBox<ZEB_BoxFDTunnel>(state, 256, 256, {0.0f, 1.0f}); }
BENCHMARK(BM_FDTunnel);

void BM_FDPlan(benchmark::State& state) { RunBox<ZEB_BoxFDPlan>(state, 256, 256, {0.0f, 1.0f, 1.0f}); }
BENCHMARK(BM_FDPlan);

// The plan at each instruction-set level of the batch forms (0 scalar, 1 SSE2, 2 AVX,
// 3 AVX-512).
void BM_FDPlanAtLevel(benchmark::State& state)
{
    const ZEB_VectorLevel initial = VectorLevelInUse();
    if (!SetVectorLevel(static_cast<ZEB_VectorLevel>(state.range(0)))) {
        state.SkipWithError("level not supported here");
        return;
    }
    RunBox<ZEB_BoxFDPlan>(state, 256, 256, {0.0f, 1.0f, 1.0f});
    SetVectorLevel(initial);
}
BENCHMARK(BM_FDPlanAtLevel)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

// One screen row of sines, the floor cast's batch, at each level.
void BM_SinRow(benchmark::State& state)
{
    const ZEB_VectorLevel initial = VectorLevelInUse();
    if (!SetVectorLevel(static_cast<ZEB_VectorLevel>(state.range(0)))) {
        state.SkipWithError("level not supported here");
        return;
    }
    double x[512], out[512];
    for (int i = 0; i < 512; ++i) x[i] = (i - 256) * 0.037;
    for (auto _ : state) {
        ZebSinArray(x, out, 512);
        benchmark::DoNotOptimize(out);
    }
    SetVectorLevel(initial);
}
BENCHMARK(BM_SinRow)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

void BM_FDBoule(benchmark::State& state) { RunBox<ZEB_BoxFDBoule>(state, 256, 256, {0.0f, 1.0f, 1.0f}); }
BENCHMARK(BM_FDBoule);

void BM_FDVoxel(benchmark::State& state) { RunBox<ZEB_BoxFDVoxel>(state, 256, 256, {0.0f, 1.0f, 1.0f}); }
BENCHMARK(BM_FDVoxel);

void BM_Deformation(benchmark::State& state)
{
    RunBox<ZEB_BoxDeformation>(state, 512, 256, {0.0f, 1.0f, 1.0f, 1.0f, 1.0f});
}
BENCHMARK(BM_Deformation);

// A ball of radius 100 in the middle of the screen; parameter 0 is its centre column.
void BM_BouleDeforme(benchmark::State& state)
{
    ZEB_Surface picture(512, 256), out(512, 256);
    PaintNoise(picture);
    PaintNoise(out);
    WiredFunctions wired{256.0f, 128.0f, 100.0f, 1.0f};
    ZEB_Surface* inputs[10] = {&picture};
    ZEB_BouleDeforme box;
    for (auto _ : state) {
        box.Trace(&out, wired.get(), inputs);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BouleDeforme);

} // namespace
