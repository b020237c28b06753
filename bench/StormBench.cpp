// Lightning (a flash and a bolt every frame), dispersion, the demo's hail and the
// parasite row wave, each at 512 x 256, one frame per iteration; read against
// BM_MemcpyBaseline in SurfaceBench.cpp.
#include "boxes/ZEB_HailBoxes.h"
#include "boxes/ZEB_LightningBoxes.h"

#include "../tests/support/FixedFunction.h"
#include "support/SurfacePixels.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

void BM_EclairFlashEveryFrame(benchmark::State& state)
{
    ZEB_BoxEclair box;
    ZEB_Surface out(512, 256);
    PaintNoise(out);
    WiredFunctions wired{0.0f, 1.0f, 1.0f};
    float time = 0.0f;
    for (auto _ : state) {
        // Half a unit on: past any drawn interval, so every frame flashes.
        time += 0.5f;
        wired.Set(0, time);
        box.Trace(&out, wired.get(), nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EclairFlashEveryFrame);

void BM_Dispersion(benchmark::State& state)
{
    ZEB_BoxDispersion box;
    ZEB_Surface out(512, 256), picture(512, 256), map(512, 256);
    PaintNoise(picture);
    PaintNoise(map);
    ZEB_Surface* inputs[10] = {&picture, &map};
    WiredFunctions wired{0.7f, 1.0f};
    for (auto _ : state) {
        box.Trace(&out, wired.get(), inputs);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Dispersion);

// The demo's hail: 220 white stones in the storm scene, 120 coloured ones in the
// scatter scene.
void BM_Grelle(benchmark::State& state)
{
    ZEB_BoxGrelle box;
    const std::string text = std::to_string(state.range(0)) + (state.range(1) ? " c" : "");
    box.ReadParameters(text.c_str());
    ZEB_Surface out(512, 256);
    PaintNoise(out);
    WiredFunctions wired{1.0f};
    for (auto _ : state) {
        box.Trace(&out, wired.get(), nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Grelle)->Args({220, 0})->Args({120, 1});

void BM_Parasitize(benchmark::State& state)
{
    ZEB_BoxParasitize box;
    ZEB_Surface out(512, 256);
    PaintNoise(out);
    WiredFunctions wired{0.3f, 1.0f, 1.0f};
    for (auto _ : state) {
        box.Trace(&out, wired.get(), nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Parasitize);

} // namespace
