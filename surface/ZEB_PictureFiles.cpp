// Picture files into surfaces: uncompressed 24-bit BMP read by our own code, JPEG
// through libjpeg (version 62 API). Loads happen at set-up time only; LoadPicture
// ends the program on failure, LoadBmp and LoadJpeg return codes.
#include "surface/ZEB_Surface.h"

#include "base/ZEB_FatalError.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

uint16_t ReadU16LE(const unsigned char* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t ReadU32LE(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The last character picks the reader: 'p' (as in .bmp) reads BMP, anything else
// (an upper-case 'P' included) reads JPEG.
int ZEB_Surface::LoadPicture(const char* fileName)
{
    const size_t length = std::strlen(fileName);
    const bool bmp = length > 0 && fileName[length - 1] == 'p';
    const int result = bmp ? LoadBmp(fileName) : LoadJpeg(fileName);
    if (result != 0) FatalError("Impossible de charger le fichier %s", fileName);
    return 0;
}

namespace {

enum BmpResult {
    kBmpOk = 0,
    kBmpCannotOpen = 1,
    kBmpNoSignature = 2,
    kBmpNot24Bits = 3,
    kBmpWidthNotMultipleOf4 = 4,
    kBmpCompressed = 5,
    kBmpTruncatedOrInvalid = 6, // headers shorter than 54 bytes, sizes the file cannot hold
};

constexpr size_t kBmpHeaderBytes = 14 + 40;

int ReadBmpFile(std::FILE* file, int32_t* outWidth, int32_t* outHeight, unsigned char** outBytes)
{
    unsigned char header[kBmpHeaderBytes];
    if (std::fread(header, 1, kBmpHeaderBytes, file) != kBmpHeaderBytes) return kBmpTruncatedOrInvalid;
    if (ReadU16LE(header) != 0x4D42) return kBmpNoSignature;
    if (ReadU16LE(header + 28) != 24) return kBmpNot24Bits;
    const int32_t width = static_cast<int32_t>(ReadU32LE(header + 18));
    if (width % 4 != 0) return kBmpWidthNotMultipleOf4;
    const int64_t heightField = static_cast<int32_t>(ReadU32LE(header + 22));
    const int64_t height = heightField < 0 ? -heightField : heightField;
    if (ReadU32LE(header + 30) != 0) return kBmpCompressed;
    if (width < 0 || height > INT32_MAX) return kBmpTruncatedOrInvalid;

    // The pixel rows must lie wholly inside the file.
    const uint32_t offset = ReadU32LE(header + 10);
    if (std::fseek(file, 0, SEEK_END) != 0) return kBmpTruncatedOrInvalid;
    const long fileSize = std::ftell(file);
    if (fileSize < 0) return kBmpTruncatedOrInvalid;
    const uint64_t rowBytes = static_cast<uint64_t>(width) * 3;
    const uint64_t dataBytes = rowBytes * static_cast<uint64_t>(height); // < 2^31 * 2^31 * 3: no overflow
    if (offset > static_cast<uint64_t>(fileSize) || dataBytes > static_cast<uint64_t>(fileSize) - offset)
        return kBmpTruncatedOrInvalid;
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return kBmpTruncatedOrInvalid;

    unsigned char* bytes = new unsigned char[dataBytes];
    bool complete = true;
    if (heightField < 0) {
        complete = std::fread(bytes, 1, dataBytes, file) == dataBytes;
    } else {
        for (int64_t i = 0; i < height && complete; ++i)
            complete = std::fread(bytes + (height - 1 - i) * rowBytes, 1, rowBytes, file) == rowBytes;
    }
    if (!complete) {
        delete[] bytes;
        return kBmpTruncatedOrInvalid;
    }
    *outWidth = width;
    *outHeight = static_cast<int32_t>(height);
    *outBytes = bytes;
    return kBmpOk;
}

} // namespace

// On any failure the surface keeps what it held before: its sizes always match
// its pixel array.
int ZEB_Surface::LoadBmp(const char* fileName)
{
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) return kBmpCannotOpen;
    int32_t w = 0, h = 0;
    unsigned char* bytes = nullptr;
    const int result = ReadBmpFile(file, &w, &h, &bytes);
    std::fclose(file);
    if (result != kBmpOk) return result;

    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    uint32_t* picture = new uint32_t[count];
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = bytes + 3 * i; // blue, green, red
        picture[i] = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
    delete[] bytes;
    delete[] pixels;
    pixels = picture;
    width = w;
    height = h;
    return 0;
}

// Failure leaves the surface empty: no pixel array, width and height 0.
int ZEB_Surface::LoadJpeg(const char* fileName)
{
    delete[] pixels;
    pixels = nullptr;
    width = 0;
    height = 0;
    int w = 0, h = 0;
    unsigned char* bytes = DecodeJpegFile(fileName, &w, &h);
    if (bytes == nullptr) return 1;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    pixels = new uint32_t[count];
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = bytes + 3 * i;
        pixels[i] = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    width = w;
    height = h;
    delete[] bytes;
    return 0;
}

namespace {

// libjpeg's error manager with the point its fatal errors return to.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf returnPoint;
};

} // namespace

void JpegErrorExit(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text); // formatted, not shown
    std::printf("JPEG Fatal Error\n");
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->returnPoint, 1);
}

// Only pictures that decode to one (grey) or three (RGB) components are accepted;
// anything else (CMYK, YCCK) fails the load rather than leaving rows unfilled.
// Nothing with a destructor may live in this frame: JpegErrorExit jumps across it.
unsigned char* DecodeJpegFile(const char* fileName, int* width, int* height)
{
    *width = 0;
    *height = 0;
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) return nullptr;

    jpeg_decompress_struct info;
    JpegErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JpegErrorExit;
    unsigned char* volatile result = nullptr;
    if (setjmp(errors.returnPoint)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        delete[] result;
        *width = 0;
        *height = 0;
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    const int components = info.output_components;
    if (components != 1 && components != 3) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return nullptr;
    }

    const size_t rowBytes = static_cast<size_t>(info.output_width) * 3;
    result = new unsigned char[rowBytes * info.output_height];
    *width = static_cast<int>(info.output_width);
    *height = static_cast<int>(info.output_height);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * static_cast<JDIMENSION>(components), 1);
    while (info.output_scanline < info.output_height) {
        jpeg_read_scanlines(&info, row, 1);
        unsigned char* out = result + static_cast<size_t>(info.output_scanline - 1) * rowBytes;
        const unsigned char* in = row[0];
        if (components == 3) {
            std::memcpy(out, in, rowBytes);
        } else {
            for (JDIMENSION x = 0; x < info.output_width; ++x) {
                out[3 * x] = in[x];
                out[3 * x + 1] = in[x];
                out[3 * x + 2] = in[x];
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return result;
}
