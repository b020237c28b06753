// The voxel boxes at 512 x 256: the fog, the tunnel and the twisted column, each
// with a generated palette or height picture. Read against BM_MemcpyBaseline.
#include "boxes/ZEB_VoxelBoxes.h"

#include "base/ZEB_Clock.h"
#include "base/ZEB_Random.h"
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

// A top-down 24-bit BMP of side x side rolling hills in the blue channel.
std::string WriteHeights(int side)
{
    const std::string path = BenchFile(side == 512 ? "tunnel.bmp" : "twist.bmp");
    // The callback gets the pixel's running index and splits it into column and row. The cast to
    // uint8_t keeps the value in the low byte: x = 20, y = 10 gives 130 ^ 12 = 142.
    WriteBytes(path, TopDownBmp(side, side, [side](int i) {
                   const int x = i % side, y = i / side;
                   return static_cast<uint32_t>(static_cast<uint8_t>((x * 5 + y * 3) ^ (x * y >> 4)));
               }));
    return path;
}

template <typename Box>
void RunBox(benchmark::State& state, Box& box, ZEB_Surface* texture)
{
    // The surface is cleared once, outside the timed loop, so each later frame is drawn over the
    // one before. Slots 3 to 9 of functions and 1 to 9 of inputs are null.
    ZEB_Surface out(512, 256);
    out.Clear();
    FixedFunction time(0.0f), one(1.0f);
    ZEB_Fonction* functions[10] = {&time, &one, &one};
    ZEB_Surface* inputs[10] = {texture};
    for (auto _ : state) {
        // Parameter 0 moves on by one tick per iteration, so the loop times a moving picture
        // instead of one frame repeated.
        time.value += SecondsPerTickSingle;
        box.Trace(&out, functions, inputs);
        benchmark::ClobberMemory();
    }
}

void BM_VoxelEffect(benchmark::State& state)
{
    const std::string palette = WritePalette();
    // The reset comes before the box exists, so that numbers drawn while it is built or read
    // already follow it.
    RandomReset();
    ZEB_BoxVoxelEffect box;
    box.ReadParameters(palette.c_str());
    std::remove(palette.c_str());
    RunBox(state, box, nullptr);
}
BENCHMARK(BM_VoxelEffect);

void BM_VoxelTunnel(benchmark::State& state)
{
    const std::string heights = WriteHeights(512);
    ZEB_BoxVoxelTunnel box;
    box.ReadParameters(heights.c_str());
    // The file is needed only while ReadParameters runs. Removing it here leaves nothing behind in
    // the temporary folder, even if the timed loop is interrupted.
    std::remove(heights.c_str());
    ZEB_Surface texture(512, 512);
    PaintNoise(texture);
    RunBox(state, box, &texture);
}
BENCHMARK(BM_VoxelTunnel);

void BM_VoxelTwist(benchmark::State& state)
{
    const std::string heights = WriteHeights(256);
    ZEB_BoxVoxelTwist box;
    box.ReadParameters(heights.c_str());
    std::remove(heights.c_str());
    ZEB_Surface texture(256, 256);
    PaintNoise(texture);
    RunBox(state, box, &texture);
}
BENCHMARK(BM_VoxelTwist);

} // namespace
