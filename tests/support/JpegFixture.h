// JPEG pictures for tests, encoded with libjpeg at quality 100: any component
// count and stored colour space, baseline or progressive.
#pragma once

#include <cstdio>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <string>
#include <vector>

struct JpegOptions {
    J_COLOR_SPACE input = JCS_RGB;
    int components = 3;
    J_COLOR_SPACE stored = JCS_YCbCr;
    bool progressive = false;
};

// Encodes width x height pixels of one value per component list at quality 100.
inline void WriteJpeg(const std::string& path, int width, int height, const JpegOptions& o,
                      const std::vector<unsigned char>& samples)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = width;
    info.image_height = height;
    info.input_components = o.components;
    info.in_color_space = o.input;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, o.stored);
    jpeg_set_quality(&info, 100, TRUE);
    if (o.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(samples.begin(), samples.end());
    while (info.next_scanline < info.image_height) {
        JSAMPROW r = row.data() + static_cast<size_t>(info.next_scanline) * width * o.components;
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
}
