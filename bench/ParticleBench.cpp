// The particle swarms at 512 x 256: the 2D swarm costs count^2 force terms per
// frame, the 3D one count x 200 attractor terms and then count sprites drawn. The
// 3D swarm runs at the example demo's counts (400 in the swarms scene, 240 in the
// blaze scene) with a 20 x 20 glow, whole and moving alone, so the drawing is the
// difference. Read against BM_MemcpyBaseline.
#include "boxes/ZEB_ParticleBoxes.h"

#include "base/ZEB_Clock.h"
#include "boxes/ZEB_SharedBoxState.h"
#include "functions/ZEB_Fonction.h"
#include "support/FixedFunction.h"

#include <benchmark/benchmark.h>
#include <string>
#include <type_traits>

namespace {

// A round glow, black in the corners as the demo's sprites are.
void PaintGlow(ZEB_Surface& sprite)
{
    const int w = sprite.width, h = sprite.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = 2 * x + 1 - w, dy = 2 * y + 1 - h;
            const int fall = w * w - dx * dx - dy * dy;
            const uint32_t level = fall > 0 ? static_cast<uint32_t>(fall * 255 / (w * w)) : 0u;
            sprite.pixels[y * w + x] = level * 0x010101u;
        }
}

// draw false: the 3D swarm only moves, as in its trial frames.
template <typename Box>
void RunSwarm(benchmark::State& state, ZEB_Fonction** functions, FixedFunction& time, int spriteSide, bool draw = true)
{
    LooseBoxState().random.Reset();
    Box box;
    box.ReadParameters(std::to_string(state.range(0)).c_str());
    ZEB_Surface sprite(spriteSide, spriteSide);
    PaintGlow(sprite);
    ZEB_Surface out(512, 256);
    ZEB_Surface* inputs[10] = {&sprite};
    for (auto _ : state) {
        out.Clear();
        time.value += SecondsPerTickSingle;
        if constexpr (std::is_same_v<Box, ZEB_BoxParticules3D>) {
            if (!draw) {
                box.Step(nullptr, nullptr, time.value, functions[1]->GetValue(), functions[2]->GetValue());
                continue;
            }
        }
        box.Trace(&out, functions, inputs);
        benchmark::ClobberMemory();
    }
}

void BM_Particules(benchmark::State& state)
{
    FixedFunction time(0.0f), zoom(0.5f), one(1.0f);
    ZEB_Fonction* functions[10] = {&time, &zoom, &one, &one};
    RunSwarm<ZEB_BoxParticules>(state, functions, time, 16);
}
BENCHMARK(BM_Particules)->Arg(100)->Arg(1000);

void BM_Particules3D(benchmark::State& state)
{
    FixedFunction time(0.0f), gain(0.5f), speed(1.0f), one(1.0f);
    ZEB_Fonction* functions[10] = {&time, &gain, &speed, &one};
    RunSwarm<ZEB_BoxParticules3D>(state, functions, time, 20);
}
BENCHMARK(BM_Particules3D)->Arg(240)->Arg(400);

void BM_Particules3DMove(benchmark::State& state)
{
    FixedFunction time(0.0f), gain(0.5f), speed(1.0f), one(1.0f);
    ZEB_Fonction* functions[10] = {&time, &gain, &speed, &one};
    RunSwarm<ZEB_BoxParticules3D>(state, functions, time, 20, false);
}
BENCHMARK(BM_Particules3DMove)->Arg(240)->Arg(400);

} // namespace
