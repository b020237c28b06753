// The 3D object box at 512 x 256: a 576-triangle torus in wireframe, flat and
// environment-mapped modes, and with the radial smear, one frame per iteration while
// the camera circles; read against BM_MemcpyBaseline in SurfaceBench.cpp.
#include "boxes/ZEB_BoxObjet3D.h"

#include "../tests/support/FixedFunction.h"
#include "base/ZEB_Math.h"
#include "tools/assets/ZEB_Lwo2Writer.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::string TorusFile()
{
    static const std::string path = [] {
        const std::string name = (std::filesystem::temp_directory_path() / "zebbench-torus.lwo").string();
        const std::vector<unsigned char> bytes = Lwo2Bytes(MakeTorusMesh(1.0, 0.4, 24, 12));
        std::FILE* file = std::fopen(name.c_str(), "wb");
        if (file != nullptr) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        return name;
    }();
    return path;
}

void RunObject(benchmark::State& state, const char* modeText)
{
    ZEB_BoxObjet3D box;
    box.ReadParameters((TorusFile() + " " + modeText).c_str());
    ZEB_Surface out(512, 256), texture(256, 256);
    for (int i = 0; i < 256 * 256; ++i) texture.pixels[i] = (static_cast<uint32_t>(i) * 2654435761u) & 0xFFFFFFu;
    ZEB_Surface* inputs[10] = {&texture};
    WiredFunctions wired{0, 0, 0, 0, 0, 0, 1, 1};
    double angle = 0.0;
    for (auto _ : state) {
        out.Clear();
        wired.Set(0, static_cast<float>(3.0 * ZebCos(angle)));
        wired.Set(1, 1.2f);
        wired.Set(2, static_cast<float>(3.0 * ZebSin(angle)));
        box.Trace(&out, wired.get(), inputs);
        angle += 0.02;
        benchmark::ClobberMemory();
    }
}

void BM_Objet3DWireframe(benchmark::State& state) { RunObject(state, "0 0"); }
void BM_Objet3DFlat(benchmark::State& state) { RunObject(state, "1 0"); }
void BM_Objet3DEnvironment(benchmark::State& state) { RunObject(state, "2 0"); }
void BM_Objet3DEnvironmentRadial(benchmark::State& state)
{
    RunObject(state, "2 1");
}

} // namespace

BENCHMARK(BM_Objet3DWireframe);
BENCHMARK(BM_Objet3DFlat);
BENCHMARK(BM_Objet3DEnvironment);
BENCHMARK(BM_Objet3DEnvironmentRadial);
