// Picture and file writers for the asset tool: pictures as JPEG (libjpeg) or
// 24-bit BMP, and raw bytes. Output is a pure function of the input, so the demo
// folder comes out byte-identical on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture under construction: width x height words 0x00RRGGBB, row-major.
struct ZEB_AssetPicture {
    int width;
    int height;
    std::vector<uint32_t> pixels;

    ZEB_AssetPicture(int width, int height)
        : width(width), height(height), pixels(static_cast<size_t>(width) * height, 0)
    {
    }
    void Set(int x, int y, uint32_t rgb) { pixels[static_cast<size_t>(y) * width + x] = rgb & 0xFFFFFF; }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Channels clamped to 0..255 and packed as 0x00RRGGBB.
uint32_t PackRgb(int red, int green, int blue);

// Each returns 0 on success and 1 on failure, with a line on standard error.
int WriteJpegPicture(const std::string& fileName, const ZEB_AssetPicture& picture, int quality = 92);
// Bottom-up 24-bit BMP; the width must be a multiple of 4 (the player's reader
// refuses other widths).
int WriteBmpPicture(const std::string& fileName, const ZEB_AssetPicture& picture);
int WriteBinaryFile(const std::string& fileName, const std::vector<uint8_t>& bytes);
