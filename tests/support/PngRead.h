// Reading back the PNG frames the programs write, with libpng's simplified API.
#pragma once

#include <cstdint>
#include <png.h>
#include <string>
#include <vector>

// The RGB bytes of an 8-bit RGB PNG, row by row; empty when the file is missing or
// holds anything else (our writers only ever write 8-bit RGB).
inline std::vector<uint8_t> ReadPngRgb(const std::string& fileName, int* width, int* height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, fileName.c_str())) return {};
    if (image.format != PNG_FORMAT_RGB) {
        png_image_free(&image);
        return {};
    }
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return rgb;
}

// 0x00RRGGBB pixels from RGB bytes.
inline std::vector<uint32_t> PixelsOfRgb(const std::vector<uint8_t>& rgb)
{
    std::vector<uint32_t> pixels(rgb.size() / 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(rgb[i * 3]) << 16 | static_cast<uint32_t>(rgb[i * 3 + 1]) << 8 |
                    rgb[i * 3 + 2];
    return pixels;
}

// ReadPngRgb as 0x00RRGGBB pixels.
inline std::vector<uint32_t> ReadPngPixels(const std::string& fileName, int* width, int* height)
{
    return PixelsOfRgb(ReadPngRgb(fileName, width, height));
}
