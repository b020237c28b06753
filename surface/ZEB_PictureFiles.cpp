// Picture files into surfaces: uncompressed 24-bit BMP read by our own code, JPEG
// through libjpeg (version 62 API). Loads happen at set-up time only; LoadPicture
// ends the program on failure, LoadBmp and LoadJpeg return codes.
#include "surface/ZEB_Surface.h"

#include "base/ZEB_FatalError.h"
#include "base/ZEB_Files.h"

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

// The fewest pixels per file byte that a complete picture can hold. A 24-bit BMP
// stores 3 bytes per pixel. A Huffman-coded JPEG spends at least one bit on every
// 8 x 8 block of its first component, so 512 pixels per byte; arithmetic coding
// can go lower, and is granted 64 times more.
constexpr long long HuffmanJpegPixelsPerByte = 512;
constexpr long long ArithmeticJpegPixelsPerByte = 64 * HuffmanJpegPixelsPerByte;

// Whether a picture of the declared size may be loaded from a file of fileBytes
// bytes holding at most pixelsPerByte pixels per byte; says why not on standard error.
bool PictureSizeAllowed(const char* fileName, long long width, long long height, long long fileBytes,
                        long long pixelsPerByte)
{
    if (width > ZEB_Surface::MaxPictureSide || height > ZEB_Surface::MaxPictureSide ||
        width * height > ZEB_Surface::MaxPicturePixels) {
        std::fprintf(stderr,
                     "%s: a picture of %lld x %lld pixels is over the limit (sides up to %d, %lld pixels in all)\n",
                     fileName, width, height, ZEB_Surface::MaxPictureSide, ZEB_Surface::MaxPicturePixels);
        return false;
    }
    if (width * height > fileBytes * pixelsPerByte) {
        std::fprintf(stderr, "%s: claims %lld x %lld pixels, which a file of %lld bytes cannot hold\n", fileName,
                     width, height, fileBytes);
        return false;
    }
    return true;
}

// The picture file open for reading, or null with a line on standard error when
// it cannot be read (missing, unreadable, a directory).
std::FILE* OpenRegularFile(const char* fileName)
{
    std::FILE* file = std::fopen(fileName, "rb");
    if (file != nullptr && RegularFileSize(file) >= 0) return file;
    if (file != nullptr) std::fclose(file);
    std::fprintf(stderr, "%s: cannot read: %s\n", fileName, file != nullptr ? "not a regular file" : "no such readable file");
    return nullptr;
}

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

int ReadBmpFile(const char* fileName, std::FILE* file, int32_t* outWidth, int32_t* outHeight,
                unsigned char** outBytes)
{
    unsigned char header[kBmpHeaderBytes];
    if (std::fread(header, 1, kBmpHeaderBytes, file) != kBmpHeaderBytes) {
        std::fprintf(stderr, "%s: shorter than the %zu bytes of a BMP's headers\n", fileName, kBmpHeaderBytes);
        return kBmpTruncatedOrInvalid;
    }
    if (ReadU16LE(header) != 0x4D42) return kBmpNoSignature;
    if (ReadU16LE(header + 28) != 24) return kBmpNot24Bits;
    const int32_t width = static_cast<int32_t>(ReadU32LE(header + 18));
    if (width % 4 != 0) return kBmpWidthNotMultipleOf4;
    const int64_t heightField = static_cast<int32_t>(ReadU32LE(header + 22));
    const int64_t height = heightField < 0 ? -heightField : heightField;
    if (ReadU32LE(header + 30) != 0) return kBmpCompressed;
    if (width < 0 || height > INT32_MAX) {
        std::fprintf(stderr, "%s: impossible size %d x %lld\n", fileName, width, static_cast<long long>(heightField));
        return kBmpTruncatedOrInvalid;
    }

    // The pixel rows must lie wholly inside the file.
    const uint32_t offset = ReadU32LE(header + 10);
    const long long fileSize = RegularFileSize(file);
    if (!PictureSizeAllowed(fileName, width, height, fileSize, 1)) return kBmpTruncatedOrInvalid;
    const uint64_t rowBytes = static_cast<uint64_t>(width) * 3;
    const uint64_t dataBytes = rowBytes * static_cast<uint64_t>(height); // within the picture limit
    if (offset > static_cast<uint64_t>(fileSize) || dataBytes > static_cast<uint64_t>(fileSize) - offset) {
        std::fprintf(stderr, "%s: its %lld x %lld pixels do not fit in the file after offset %u\n", fileName,
                     static_cast<long long>(width), static_cast<long long>(height), offset);
        return kBmpTruncatedOrInvalid;
    }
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
    std::FILE* file = OpenRegularFile(fileName);
    if (file == nullptr) return kBmpCannotOpen;
    int32_t w = 0, h = 0;
    unsigned char* bytes = nullptr;
    const int result = ReadBmpFile(fileName, file, &w, &h, &bytes);
    std::fclose(file);
    static const char* const reasons[] = {nullptr, nullptr, "no \"BM\" signature", "not 24 bits per pixel",
                                          "width not a multiple of 4", "compressed"};
    if (result >= kBmpNoSignature && result <= kBmpCompressed)
        std::fprintf(stderr, "%s: not a picture this program reads: %s\n", fileName, reasons[result]);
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
    std::FILE* file = OpenRegularFile(fileName);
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
    // Checked before the decompressor allocates anything of the picture's size.
    const long long fileBytes = RegularFileSize(file);
    if (!PictureSizeAllowed(fileName, info.image_width, info.image_height, fileBytes,
                            info.arith_code ? ArithmeticJpegPixelsPerByte : HuffmanJpegPixelsPerByte)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return nullptr;
    }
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
