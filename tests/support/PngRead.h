// Reading back the PNG files our programs write, for tests.
#pragma once

#include <cstdint>
#include <png.h>
#include <string>
#include <vector>

// Decodes an 8-bit RGB PNG into 0x00RRGGBB words; empty when the file is missing
// or holds anything but 8-bit RGB.
inline std::vector<uint32_t> ReadPng(const std::string& name, int* width, int* height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, name.c_str())) return {};
    if (image.format != PNG_FORMAT_RGB) {
        png_image_free(&image);
        return {};
    }
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return {};
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    std::vector<uint32_t> pixels(static_cast<size_t>(*width) * *height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(bytes[i * 3]) << 16 | bytes[i * 3 + 1] << 8 | bytes[i * 3 + 2];
    return pixels;
}
