// The 3D object box at 512 x 256: a 576-triangle torus in wireframe, flat and
// environment-mapped modes, and with the radial smear, one frame per iteration while
// the camera circles; then a 4,096-triangle torus seen from close by, whose fill
// is enough work to be shared by the worker threads. Read against
// BM_MemcpyBaseline in SurfaceBench.cpp.
#include "boxes/ZEB_BoxObjet3D.h"

#include "../tests/support/FixedFunction.h"
#include "base/ZEB_Math.h"
#include "tools/assets/ZEB_Lwo2Writer.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::string TorusFile(const char* name, const ZEB_Mesh& mesh)
{
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    const std::vector<unsigned char> bytes = Lwo2Bytes(mesh);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

// The camera circles at distance `distance` from the torus's centre, 1.2 above it.
void RunObject(benchmark::State& state, const std::string& file, const char* modeText, double distance)
{
    ZEB_BoxObjet3D box;
    box.ReadParameters((file + " " + modeText).c_str());
    ZEB_Surface out(512, 256), texture(256, 256);
    for (int i = 0; i < 256 * 256; ++i) texture.pixels[i] = (static_cast<uint32_t>(i) * 2654435761u) & 0xFFFFFFu;
    ZEB_Surface* inputs[10] = {&texture};
    WiredFunctions wired{0, 0, 0, 0, 0, 0, 1, 1};
    double angle = 0.0;
    for (auto _ : state) {
        out.Clear();
        wired.Set(0, static_cast<float>(distance * ZebCos(angle)));
        wired.Set(1, 1.2f);
        wired.Set(2, static_cast<float>(distance * ZebSin(angle)));
        box.Trace(&out, wired.get(), inputs);
        angle += 0.02;
        benchmark::ClobberMemory();
    }
}

void RunObject(benchmark::State& state, const char* modeText)
{
    static const std::string file = TorusFile("zebbench-torus.lwo", MakeTorusMesh(1.0, 0.4, 24, 12));
    RunObject(state, file, modeText, 3.0);
}

void BM_Objet3DWireframe(benchmark::State& state) { RunObject(state, "0 0"); }
void BM_Objet3DFlat(benchmark::State& state) { RunObject(state, "1 0"); }
void BM_Objet3DEnvironment(benchmark::State& state) { RunObject(state, "2 0"); }
void BM_Objet3DEnvironmentRadial(benchmark::State& state) { RunObject(state, "2 1"); }
void BM_Objet3DEnvironmentNear(benchmark::State& state)
{
    static const std::string file = TorusFile("zebbench-fine-torus.lwo", MakeTorusMesh(1.0, 0.45, 64, 32));
    RunObject(state, file, "2 0", 1.6);
}

} // namespace

BENCHMARK(BM_Objet3DWireframe);
BENCHMARK(BM_Objet3DFlat);
BENCHMARK(BM_Objet3DEnvironment);
BENCHMARK(BM_Objet3DEnvironmentRadial);
BENCHMARK(BM_Objet3DEnvironmentNear);
