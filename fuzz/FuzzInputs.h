// One input of each fuzz target, met as the program meets its files: the bytes
// become a file in the working folder (the readers take names, and the suffix
// picks the picture reader), which is then read and, where the program would go
// on, drawn for a frame. Shared by the fuzz targets and by the regression test
// that replays the inputs they found (tests/fuzz/). A fatal exit inside ends
// the input through EndProgram: the fuzz targets' hook unwinds back to them.
#pragma once

#include "boxes/ZEB_BoxObjet3D.h"
#include "boxes/ZEB_VoxelBoxes.h"
#include "engine/ZEB_DemoEngine.h"
#include "startup/ZEB_Demo.h"
#include "startup/ZEB_DemoCheck.h"
#include "tests/support/FixedFunction.h"
#include "surface/ZEB_Surface.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fuzzinputs {

inline std::string WriteInput(const char* name, const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return name;
}

// Cleared once: the output of the single-box inputs and their input 0.
inline ZEB_Surface& Blank(ZEB_Surface& surface)
{
    surface.Clear();
    return surface;
}

} // namespace fuzzinputs

// Engine.ini: the INI reader into the settings record, and the settings check
// (the files it names are the working folder's media, or none).
inline void RunIniInput(const uint8_t* data, size_t size)
{
    const std::string name = fuzzinputs::WriteInput("Engine.ini", data, size);
    const ZEB_DemoSettings settings = ReadDemoSettings(name.c_str());
    CheckDemoSettings(settings, nullptr);
}

// A script: a demo naming it opened as the programs open one (media named from
// the working folder), started, and one frame of its wiring drawn on the screen.
inline void RunScriptInput(const uint8_t* data, size_t size)
{
    static const uint8_t ini[] = "[OPTIONS]\n[ZEB_SCRIPT]\nFileName = script.txt\n[ZEB_ZIK]\nType = 0\n";
    fuzzinputs::WriteInput("Engine.ini", ini, sizeof ini - 1);
    fuzzinputs::WriteInput("script.txt", data, size);
    ZEB_CheckProblem problem;
    if (OpenDemo(ZEB_DemoOpening(), &problem) != 0) return;
    StartDemo();
    DemoEngine->RenderFrame(ScreenSurface);
    CloseDemo();
}

// A picture through one reader; a loaded picture is read whole, so that a pixel
// the reader left unset shows under the sanitizers.
inline void RunPictureInput(const char* name, const uint8_t* data, size_t size, bool bmp)
{
    fuzzinputs::WriteInput(name, data, size);
    ZEB_Surface picture;
    if ((bmp ? picture.LoadBmp(name) : picture.LoadJpeg(name)) != 0) return;
    uint32_t sum = 0;
    for (long long i = 0; i < static_cast<long long>(picture.width) * picture.height; ++i) sum += picture.pixels[i];
    volatile uint32_t seen = sum;
    (void)seen;
}

inline void RunBmpInput(const uint8_t* data, size_t size)
{
    RunPictureInput("picture.bmp", data, size, true);
}

inline void RunJpegInput(const uint8_t* data, size_t size)
{
    RunPictureInput("picture.jpg", data, size, false);
}

// An LWO2 object: six floats of camera (eye, target) and a byte of mode (bits 0-1;
// bit 2 the radial smear) first, then the file, read and drawn once.
inline void RunObjectInput(const uint8_t* data, size_t size)
{
    float camera[6] = {3.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f};
    uint8_t mode = 2;
    if (size > sizeof camera) {
        std::memcpy(camera, data, sizeof camera);
        mode = data[sizeof camera];
        data += sizeof camera + 1;
        size -= sizeof camera + 1;
    }
    const std::string name = fuzzinputs::WriteInput("object.lwo", data, size);
    static ZEB_Surface output(512, 256);
    static ZEB_Surface texture(256, 256);
    ZEB_Surface* inputs[ZEB_FX_Generator::MaxWired] = {&fuzzinputs::Blank(texture)};
    WiredFunctions functions({camera[0], camera[1], camera[2], camera[3], camera[4], camera[5], 1.0f, 1.0f});
    ZEB_BoxObjet3D box;
    box.ReadParameters((name + " " + std::to_string(mode & 3) + " " + std::to_string(mode >> 2 & 1)).c_str());
    box.Trace(&fuzzinputs::Blank(output), functions.get(), inputs);
}

// A palette file of ZEB_BoxVoxelEffect through its reader.
inline void RunPaletteInput(const uint8_t* data, size_t size)
{
    const std::string name = fuzzinputs::WriteInput("palette.pal", data, size);
    uint32_t colours[256];
    ZEB_BoxVoxelEffect::LoadPalette(name.c_str(), colours);
}

// A height picture through the readers of ZEB_BoxVoxelTunnel and ZEB_BoxVoxelTwist:
// the first byte chooses JPEG (bit 0) or BMP, and the twist's map (bit 1) or the
// tunnel's. Every byte is a valid height, so the frames add nothing the box tests miss.
inline void RunHeightInput(const uint8_t* data, size_t size)
{
    if (size == 0) return;
    const bool jpeg = (data[0] & 1) != 0;
    const bool twist = (data[0] & 2) != 0;
    const std::string name = fuzzinputs::WriteInput(jpeg ? "heights.jpg" : "heights.bmp", data + 1, size - 1);
    static uint8_t heights[ZEB_BoxVoxelTunnel::HeightSide * ZEB_BoxVoxelTunnel::HeightSide];
    if (twist)
        ZEB_BoxVoxelTwist::LoadHeightMap(name.c_str(), heights);
    else
        ZEB_BoxVoxelTunnel::LoadHeightMap(name.c_str(), heights);
}
