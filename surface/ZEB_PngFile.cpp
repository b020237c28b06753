// PNG writing through libpng, RGB at a fixed compression level, into a temporary
// file that is renamed once it is complete.
#include "surface/ZEB_PngFile.h"

#include "surface/ZEB_Surface.h"

#include <cerrno>
#include <cstdio>
#include <png.h>
#include <string>
#include <vector>

namespace {

// The whole PNG into file; 0 on success. Closes nothing.
int WritePngStream(FILE* file, const uint32_t* pixels, int width, int height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return 1;
    }
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 1;
    }
    png_init_io(png, file);
    // Fast, fixed compression: frames are written by the thousand and must be
    // byte-identical from run to run. The "up" filter alone (each row less the one
    // above) is much cheaper than trying every filter on every row and makes files
    // of about the same size from the demos' pictures.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* source = pixels + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            row[x * 3 + 0] = static_cast<png_byte>(source[x] >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(source[x] >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(source[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return 0;
}

} // namespace

int WritePng(const char* fileName, const uint32_t* pixels, int width, int height)
{
    if (pixels == nullptr || width <= 0 || height <= 0) return 1;
    // A full disk or an interrupted run must not leave a truncated picture that
    // looks finished: the file gets its name only once it is complete.
    const std::string partName = std::string(fileName) + PartialFileSuffix;
    FILE* file = std::fopen(partName.c_str(), "wb");
    if (file == nullptr) return 1;
    errno = 0;
    const int written = WritePngStream(file, pixels, width, height);
    int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (error == 0) error = errno;
    if (written == 0 && closed && std::rename(partName.c_str(), fileName) == 0) return 0;
    if (error == 0) error = errno;
    std::remove(partName.c_str());
    // The caller says why: the write's reason, not the clean-up's.
    errno = error != 0 ? error : EIO;
    return 1;
}

int WritePng(const char* fileName, const ZEB_Surface& surface)
{
    return WritePng(fileName, surface.pixels, surface.width, surface.height);
}
