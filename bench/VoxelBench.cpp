// The voxel boxes at 512 x 256: the fog and the twisted column with a generated
// palette or height picture, the tunnel with the example demo's height map and
// texture (its cost follows the terrain: a synthetic one costs several times the
// demo's). Read against BM_MemcpyBaseline.
#include "boxes/ZEB_VoxelBoxes.h"

#include "base/ZEB_Clock.h"
#include "boxes/ZEB_SharedBoxState.h"
#include "functions/ZEB_Fonction.h"
#include "support/FixedFunction.h"
#include "support/SurfacePixels.h"
#include "support/TestFiles.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string BenchFile(const char* name)
{
    // The process id in the name keeps two bench runs going at the same time from writing over
    // each other's files.
    return (std::filesystem::temp_directory_path() / ("zeb-voxel-bench-" + std::to_string(getpid()) + "-" + name))
        .string();
}

std::string WritePalette()
{
    // 256 entries of three bytes, 768 in all. The third byte wraps at 256: entry 100 is 100, 155
    // and 44, since 300 - 256 = 44.
    const std::string path = BenchFile("fog.pal");
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<unsigned char>(i));
        bytes.push_back(static_cast<unsigned char>(255 - i));
        bytes.push_back(static_cast<unsigned char>(i * 3));
    }
    WriteBytes(path, bytes);
    return path;
}

// A top-down 24-bit BMP of 256 x 256 rolling hills in the blue channel.
std::string WriteTwistHeights()
{
    constexpr int Side = 256;
    const std::string path = BenchFile("twist.bmp");
    WriteBytes(path, TopDownBmp(Side, Side, [](int i) {
                   const int x = i % Side, y = i / Side;
                   return static_cast<uint32_t>(static_cast<uint8_t>((x * 5 + y * 3) ^ (x * y >> 4)));
               }));
    return path;
}

// Parameter 0 steps by timeStep a frame (the demo's time scaled as its script
// scales it), the others are 1.
template <typename Box>
void RunBox(benchmark::State& state, Box& box, ZEB_Surface* texture, float timeStep = SecondsPerTickSingle)
{
    ZEB_Surface out(512, 256);
    out.Clear();
    FixedFunction time(0.0f), one(1.0f);
    ZEB_Fonction* functions[10] = {&time, &one, &one};
    ZEB_Surface* inputs[10] = {texture};
    for (auto _ : state) {
        time.value += timeStep;
        box.Trace(&out, functions, inputs);
        benchmark::ClobberMemory();
    }
}

void BM_VoxelEffect(benchmark::State& state)
{
    const std::string palette = WritePalette();
    LooseBoxState().random.Reset();
    ZEB_BoxVoxelEffect box;
    box.ReadParameters(palette.c_str());
    std::remove(palette.c_str());
    RunBox(state, box, nullptr);
}
BENCHMARK(BM_VoxelEffect);

// As the demo's tunnel scene draws it: its heights and texture, its time at half
// the demo's.
void BM_VoxelTunnel(benchmark::State& state)
{
    const std::string demo = std::string(ZEB_BINARY_DIR) + "/demo/";
    const std::string heights = demo + "voxel_tunnel_heights.bmp";
    ZEB_Surface texture;
    if (!std::filesystem::exists(heights) || texture.LoadJpeg((demo + "voxel_tunnel_texture.jpg").c_str()) != 0) {
        state.SkipWithError("the example demo is not built (target zebdemo)");
        return;
    }
    ZEB_BoxVoxelTunnel box;
    box.ReadParameters(heights.c_str());
    RunBox(state, box, &texture, 0.5f * SecondsPerTickSingle);
}
BENCHMARK(BM_VoxelTunnel);

void BM_VoxelTwist(benchmark::State& state)
{
    const std::string heights = WriteTwistHeights();
    ZEB_BoxVoxelTwist box;
    box.ReadParameters(heights.c_str());
    std::remove(heights.c_str());
    ZEB_Surface texture(256, 256);
    PaintNoise(texture);
    RunBox(state, box, &texture);
}
BENCHMARK(BM_VoxelTwist);

} // namespace
