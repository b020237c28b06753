// Whole-surface operations on 512 x 256 surfaces, and the memcpy baseline of one
// such surface that every other benchmark of the player is read against.
#include "support/SurfacePixels.h"
#include "surface/ZEB_Surface.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 256;

void BM_MemcpyBaseline(benchmark::State& state)
{
    ZEB_Surface src(kWidth, kHeight), dst(kWidth, kHeight);
    PaintNoise(src);
    for (auto _ : state) {
        std::memcpy(dst.pixels, src.pixels, sizeof(uint32_t) * kWidth * kHeight);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyBaseline);

void BM_SurfaceClear(benchmark::State& state)
{
    ZEB_Surface s(kWidth, kHeight);
    for (auto _ : state) {
        s.Clear();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SurfaceClear);

void BM_SurfaceCopyFrom(benchmark::State& state)
{
    ZEB_Surface src(kWidth, kHeight), dst(kWidth, kHeight);
    PaintNoise(src);
    for (auto _ : state) {
        dst.CopyFrom(&src);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SurfaceCopyFrom);

// The channel operations run on a fresh pattern's worth of data each time; they
// are idempotent enough (saturating) that the values stay representative.
template <typename Op>
void RunInPlace(benchmark::State& state, Op op)
{
    ZEB_Surface s(kWidth, kHeight);
    PaintNoise(s);
    for (auto _ : state) {
        op(s);
        benchmark::ClobberMemory();
    }
}

void BM_SurfaceBrighten(benchmark::State& state) { RunInPlace(state, [](ZEB_Surface& s) { s.Brighten(3); }); }
BENCHMARK(BM_SurfaceBrighten);
void BM_SurfaceDarken(benchmark::State& state) { RunInPlace(state, [](ZEB_Surface& s) { s.Darken(3); }); }
BENCHMARK(BM_SurfaceDarken);
void BM_SurfaceScaleBrightness(benchmark::State& state)
{
    RunInPlace(state, [](ZEB_Surface& s) { s.ScaleBrightness(250); });
}
BENCHMARK(BM_SurfaceScaleBrightness);
void BM_SurfaceInvert(benchmark::State& state) { RunInPlace(state, [](ZEB_Surface& s) { s.Invert(); }); }
BENCHMARK(BM_SurfaceInvert);

} // namespace
