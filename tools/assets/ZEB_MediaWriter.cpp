// Picture and file writers for the asset tool (JPEG through libjpeg, BMP by hand).
#include "tools/assets/ZEB_MediaWriter.h"

#include <algorithm>
#include <cstdio>
#include <jpeglib.h>

// Turns pictures and raw bytes into files on disk. Both picture writers read pixels through
// ZEB_AssetPicture::At and split the same packed word that PackRgb builds. The JPEG path streams
// one row at a time into an open file, while the BMP path builds the whole file in memory and
// hands it to WriteBinaryFile. The functions share no state, so they can be called in any order.
uint32_t PackRgb(int red, int green, int blue)
{
    // Clamping before the shifts keeps an out-of-range channel from spilling into its neighbour:
    // (300, -5, 16) packs as 0xFF0010.
    const auto clamp = [](int c) { return static_cast<uint32_t>(std::clamp(c, 0, 255)); };
    return clamp(red) << 16 | clamp(green) << 8 | clamp(blue);
}

int WriteJpegPicture(const std::string& fileName, const ZEB_AssetPicture& picture, int quality)
{
    FILE* file = std::fopen(fileName.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "zebassets: cannot write %s\n", fileName.c_str());
        return 1;
    }
    // libjpeg's default error handler ends the process on a fatal error, which is
    // what a build tool should do with an encoder failure.
    jpeg_compress_struct encoder;
    jpeg_error_mgr errors;
    // The error handler is set before jpeg_create_compress because that call can already report
    // errors through it.
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    jpeg_stdio_dest(&encoder, file);
    encoder.image_width = static_cast<JDIMENSION>(picture.width);
    encoder.image_height = static_cast<JDIMENSION>(picture.height);
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality comes after, since
    // the defaults would overwrite it.
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, quality, TRUE);
    jpeg_start_compress(&encoder, TRUE);

    std::vector<JSAMPLE> row(static_cast<size_t>(picture.width) * 3);
    // jpeg_write_scanlines advances next_scanline, so the loop has no counter of its own.
    while (encoder.next_scanline < encoder.image_height) {
        const int y = static_cast<int>(encoder.next_scanline);
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t rgb = picture.At(x, y);
            row[x * 3 + 0] = static_cast<JSAMPLE>(rgb >> 16 & 0xFF);
            row[x * 3 + 1] = static_cast<JSAMPLE>(rgb >> 8 & 0xFF);
            row[x * 3 + 2] = static_cast<JSAMPLE>(rgb & 0xFF);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    // The error flag is read while the stream is still open; fclose then flushes the rest and can
    // fail by itself.
    const bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed) {
        std::fprintf(stderr, "zebassets: cannot write %s\n", fileName.c_str());
        return 1;
    }
    return 0;
}

// Low byte first, as BMP requires: 0x1234 is stored as 34 12.
static void PutU16(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

static void PutU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    PutU16(bytes, value & 0xFFFF);
    PutU16(bytes, value >> 16);
}

int WriteBmpPicture(const std::string& fileName, const ZEB_AssetPicture& picture)
{
    // BMP rows are padded to a multiple of 4 bytes. A width of 8 gives 24 bytes, already aligned,
    // so the pixel loop below never writes padding.
    if (picture.width % 4 != 0) {
        std::fprintf(stderr, "zebassets: %s: BMP width %d is not a multiple of 4\n", fileName.c_str(),
                     picture.width);
        return 1;
    }
    const uint32_t dataSize = static_cast<uint32_t>(picture.width) * picture.height * 3;
    std::vector<uint8_t> bytes;
    bytes.reserve(54 + dataSize);
    bytes.push_back('B');
    bytes.push_back('M');
    PutU32(bytes, 54 + dataSize); // file size
    PutU32(bytes, 0);             // reserved
    PutU32(bytes, 54);            // pixel data offset
    PutU32(bytes, 40);            // information header size
    PutU32(bytes, static_cast<uint32_t>(picture.width));
    PutU32(bytes, static_cast<uint32_t>(picture.height)); // positive: bottom row first
    PutU16(bytes, 1);                                     // planes
    PutU16(bytes, 24);                                    // bits per pixel
    PutU32(bytes, 0);                                     // no compression
    PutU32(bytes, dataSize);
    PutU32(bytes, 2835); // 72 dpi, both ways
    PutU32(bytes, 2835);
    PutU32(bytes, 0);
    PutU32(bytes, 0);
    // Rows run upwards to match the positive height in the header, and each pixel is stored blue,
    // green, red.
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t rgb = picture.At(x, y);
            bytes.push_back(static_cast<uint8_t>(rgb & 0xFF));
            bytes.push_back(static_cast<uint8_t>(rgb >> 8 & 0xFF));
            bytes.push_back(static_cast<uint8_t>(rgb >> 16 & 0xFF));
        }
    }
    return WriteBinaryFile(fileName, bytes);
}

int WriteBinaryFile(const std::string& fileName, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(fileName.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "zebassets: cannot write %s\n", fileName.c_str());
        return 1;
    }
    const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    // fclose stands first in the condition so that the file is closed even after a short write.
    if (std::fclose(file) != 0 || written != bytes.size()) {
        std::fprintf(stderr, "zebassets: cannot write %s\n", fileName.c_str());
        return 1;
    }
    return 0;
}
