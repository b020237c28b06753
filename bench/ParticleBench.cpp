// The particle swarms at 512 x 256 with 100 and 1,000 particles: the 2D swarm
// costs count^2 force terms per frame, the 3D one count x 200. Read against
// BM_MemcpyBaseline.
#include "boxes/ZEB_ParticleBoxes.h"

#include "base/ZEB_Clock.h"
#include "boxes/ZEB_SharedBoxState.h"
#include "functions/ZEB_Fonction.h"
#include "support/FixedFunction.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

template <typename Box>
void RunSwarm(benchmark::State& state, ZEB_Fonction** functions, FixedFunction& time)
{
    LooseBoxState().random.Reset();
    Box box;
    box.ReadParameters(std::to_string(state.range(0)).c_str());
    ZEB_Surface sprite(16, 16);
    for (int i = 0; i < 256; ++i) sprite.pixels[i] = (i % 16) * 0x040404u + 0x101010u;
    ZEB_Surface out(512, 256);
    ZEB_Surface* inputs[10] = {&sprite};
    for (auto _ : state) {
        out.Clear();
        time.value += SecondsPerTickSingle;
        box.Trace(&out, functions, inputs);
        benchmark::ClobberMemory();
    }
}

void BM_Particules(benchmark::State& state)
{
    FixedFunction time(0.0f), zoom(0.5f), one(1.0f);
    ZEB_Fonction* functions[10] = {&time, &zoom, &one, &one};
    RunSwarm<ZEB_BoxParticules>(state, functions, time);
}
BENCHMARK(BM_Particules)->Arg(100)->Arg(1000);

void BM_Particules3D(benchmark::State& state)
{
    FixedFunction time(0.0f), gain(0.5f), speed(1.0f), one(1.0f);
    ZEB_Fonction* functions[10] = {&time, &gain, &speed, &one};
    RunSwarm<ZEB_BoxParticules3D>(state, functions, time);
}
BENCHMARK(BM_Particules3D)->Arg(100)->Arg(1000);

} // namespace
