// One frame of each sprite-family box at 512 x 256: a zoomed, faded sprite, a
// full-screen sprite, an animator frame and explosion frames at the start and in flight.
// Read them against BM_MemcpyBaseline (bench/SurfaceBench.cpp).
#include "boxes/ZEB_BoxSprite.h"
#include "boxes/ZEB_ExplosionBoxes.h"
#include "boxes/ZEB_SharedBoxState.h"
#include "functions/ZEB_Fonction.h"
#include "support/FixedFunction.h"
#include "support/SurfacePixels.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 256;

void RunSprite(benchmark::State& state, const char* mode, int sourceWidth, int sourceHeight, float zoom,
               float intensity)
{
    ZEB_Surface source(sourceWidth, sourceHeight), out(kWidth, kHeight);
    PaintNoise(source);
    PaintNoise(out);
    ZEB_BoxSprite sprite;
    sprite.ReadParameters(mode);
    FixedFunction x(256.0f), y(128.0f), z(zoom), a(intensity), gate(1.0f);
    ZEB_Fonction* functions[10] = {&x, &y, &z, &a, &gate};
    ZEB_Surface* inputs[10] = {&source};
    for (auto _ : state) {
        sprite.Trace(&out, functions, inputs);
        benchmark::ClobberMemory();
    }
}

void BM_SpriteAddZoomedFaded(benchmark::State& state) { RunSprite(state, "add", 64, 64, 4.0f, 0.7f); }
BENCHMARK(BM_SpriteAddZoomedFaded);
void BM_SpritePutFullScreen(benchmark::State& state) { RunSprite(state, "put", kWidth, kHeight, 1.0f, 1.0f); }
BENCHMARK(BM_SpritePutFullScreen);

void BM_AnimatorFrame(benchmark::State& state)
{
    ZEB_Surface strip(kWidth, kHeight * 4), out(kWidth, kHeight);
    PaintNoise(strip);
    ZEB_BoxAnimator animator;
    animator.ReadParameters("put 256");
    FixedFunction x(256.0f), y(128.0f), one(1.0f), frame(0.2f);
    ZEB_Fonction* functions[10] = {&x, &y, &one, &one, &one, &frame};
    ZEB_Surface* inputs[10] = {&strip};
    for (auto _ : state) {
        animator.Trace(&out, functions, inputs);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AnimatorFrame);

// An explosion frame seconds after its start at t = 10: at 0 every shard still
// lies flat and the 400 of them cover the screen (the costliest frame); half a
// second in (s = 1) the centre shards have turned and come closer, most of the
// picture is still on screen.
void RunExplosion(benchmark::State& state, float seconds)
{
    LooseBoxState().random.Reset();
    ZEB_Surface picture(kWidth, kHeight), out(kWidth, kHeight);
    PaintNoise(picture);
    auto explosion = std::make_unique<ZEB_Box_Explosion>();
    FixedFunction t(10.0f), one(1.0f);
    ZEB_Fonction* functions[10] = {&t, &one, &one};
    ZEB_Surface* inputs[10] = {&picture};
    explosion->Trace(&out, functions, inputs); // starts it: t0 = 10
    t.value = 10.0f + seconds;
    for (auto _ : state) {
        explosion->Trace(&out, functions, inputs);
        benchmark::ClobberMemory();
    }
}

void BM_ExplosionStart(benchmark::State& state)
{
    RunExplosion(state, 0.0f);
}
BENCHMARK(BM_ExplosionStart);
void BM_ExplosionFrame(benchmark::State& state)
{
    RunExplosion(state, 0.5f);
}
BENCHMARK(BM_ExplosionFrame);

} // namespace
