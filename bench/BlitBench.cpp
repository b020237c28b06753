// Blits (sprites at zoom 1 and 2, a full-screen stretch) and the five drawing
// operations on 512 x 256 surfaces; read them against BM_MemcpyBaseline.
#include "support/SurfacePixels.h"
#include "surface/ZEB_Surface.h"

#include <benchmark/benchmark.h>

namespace {

// A 64 x 64 sprite: a bright disc on black, so the transparency test matters.
void FillSprite(ZEB_Surface& s)
{
    // The index y * s.width + x assumes rows stored back to back with no padding between them.
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            // Offsets from the centre, which is (32, 32) for a 64 x 64 sprite.
            const int dx = x - s.width / 2, dy = y - s.height / 2;
            // The squared distance is compared with 900, strictly, so dx = 30, dy = 0 is already
            // black. The centre pixel gets 0x804020 + 64 = 0x804060. Inside the disc x + y reaches
            // 106 at most, which keeps the sum within the lowest byte (0x20 + 106 = 0x8A).
            s.pixels[y * s.width + x] = dx * dx + dy * dy < 30 * 30 ? 0x804020u + static_cast<uint32_t>(x + y) : 0u;
        }
}

// Each benchmark builds its own set before its timed loop, so filling is not measured and no
// benchmark sees pixels another one left behind.
struct Surfaces {
    ZEB_Surface screen{512, 256};
    ZEB_Surface sprite{64, 64};
    ZEB_Surface picture{512, 256};
    Surfaces()
    {
        FillNoise(screen, 1);
        FillNoise(picture, 2);
        FillSprite(sprite);
    }
};

void BM_ZoomAddScaled(benchmark::State& state)
{
    Surfaces s;
    const float zoom = static_cast<float>(state.range(0));
    for (auto _ : state) {
        // The screen is not refilled between iterations: each blit works on what the one before it
        // left.
        s.screen.ZoomAddScaled(&s.sprite, 256, 128, 200, zoom);
        // Makes the compiler treat the pixels as read here, so it cannot drop the blit's writes as
        // unused.
        benchmark::ClobberMemory();
    }
}
// Registers two runs; state.range(0) is 1 in the first and 2 in the second, and becomes the zoom.
BENCHMARK(BM_ZoomAddScaled)->Arg(1)->Arg(2);

void BM_ZoomPut(benchmark::State& state)
{
    Surfaces s;
    const float zoom = static_cast<float>(state.range(0));
    for (auto _ : state) {
        s.screen.ZoomPut(&s.sprite, 256, 128, zoom);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ZoomPut)->Arg(1)->Arg(2);

void BM_BlitAdd(benchmark::State& state)
{
    Surfaces s;
    for (auto _ : state) {
        s.screen.BlitAdd(&s.sprite, 200, 100);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlitAdd);

void BM_StretchPutFullScreen(benchmark::State& state)
{
    Surfaces s;
    for (auto _ : state) {
        // 511 and 255 are the last column and row of the screen, 512 and 256 the picture's full
        // width and height.
        s.screen.StretchPut(&s.picture, 0, 0, 511, 255, 0, 0, 512, 256);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StretchPutFullScreen);

void BM_DrawGlowLine(benchmark::State& state)
{
    Surfaces s;
    // The constructor filled the screen with noise; this blanks it once, before timing, so later
    // iterations draw over the earlier lines.
    s.screen.Clear();
    for (auto _ : state) {
        // Read as x, y pairs, this line runs 489.5 across and 210.5 down, the next 20.5 across and
        // 245 down, so one iteration times a mainly horizontal and a mainly vertical line
        // together.
        s.screen.DrawGlowLine(40, 10.5f, 20.25f, 500.0f, 230.75f);
        s.screen.DrawGlowLine(40, 300.0f, 5.0f, 320.5f, 250.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawGlowLine);

void BM_ShiftRowsWave(benchmark::State& state)
{
    Surfaces s;
    for (auto _ : state) {
        s.screen.ShiftRowsWave(0.8f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShiftRowsWave);

void BM_DisplaceByMap(benchmark::State& state)
{
    Surfaces s;
    // Filled before the loop, so the timing covers the displacement alone.
    ZEB_Surface map(512, 256);
    FillNoise(map, 3);
    for (auto _ : state) {
        s.screen.DisplaceByMap(&s.picture, &map, 0.7f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DisplaceByMap);

void BM_RotoWobble(benchmark::State& state)
{
    Surfaces s;
    for (auto _ : state) {
        s.screen.RotoWobble(&s.picture, 0.7f, 0.3f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RotoWobble);

void BM_RadialSmear(benchmark::State& state)
{
    Surfaces s;
    for (auto _ : state) {
        s.screen.RadialSmear(256, 128);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RadialSmear);

} // namespace
