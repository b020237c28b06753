// Picture files into surfaces: uncompressed 24-bit BMP read by our own code, JPEG
// through libjpeg (version 62 API). Loads happen at set-up time only; LoadPicture
// ends the program on failure, LoadBmp and LoadJpeg return codes.
#include "surface/ZEB_Surface.h"

#include "base/ZEB_FatalError.h"
#include "base/ZEB_Files.h"

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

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
    if (result == 0) return 0;
    LoadError("Impossible de charger le fichier %s", fileName);
    return 1;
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
        ReportReason("%s: a picture of %lld x %lld pixels is over the limit (sides up to %d, %lld pixels in all)",
                     fileName, width, height, ZEB_Surface::MaxPictureSide, ZEB_Surface::MaxPicturePixels);
        return false;
    }
    if (width * height > fileBytes * pixelsPerByte) {
        ReportReason("%s: claims %lld x %lld pixels, which a file of %lld bytes cannot hold", fileName, width, height,
                     fileBytes);
        return false;
    }
    return true;
}

// The picture file open for reading, or null with a line on standard error when
// it cannot be read (missing, unreadable, a directory).
std::FILE* OpenRegularFile(const char* fileName)
{
    ZEB_OpenFailure failure;
    std::FILE* file = OpenDemoFile(fileName, &failure);
    if (file == nullptr) ReportReason("%s: cannot read: %s", fileName, failure.why.c_str());
    return file;
}

// What a file's first bytes say it holds, for a reader that finds no signature of its own.
const char* SignatureOf(const unsigned char* bytes)
{
    if (std::memcmp(bytes, "\x89PNG", 4) == 0) return "PNG signature";
    if (bytes[0] == 0xFF && bytes[1] == 0xD8) return "JPEG signature";
    if (bytes[0] == 'B' && bytes[1] == 'M') return "BMP signature";
    if (std::memcmp(bytes, "GIF8", 4) == 0) return "GIF signature";
    return "no known signature";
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
        ReportReason("%s: shorter than the %zu bytes of a BMP's headers", fileName, kBmpHeaderBytes);
        return kBmpTruncatedOrInvalid;
    }
    if (ReadU16LE(header) != 0x4D42) {
        ReportReason("%s: not a BMP file (%s)", fileName, SignatureOf(header));
        return kBmpNoSignature;
    }
    const int bits = ReadU16LE(header + 28);
    if (bits != 24) {
        ReportReason("%s: %d-bit BMP: only 24-bit is read", fileName, bits);
        return kBmpNot24Bits;
    }
    const int32_t width = static_cast<int32_t>(ReadU32LE(header + 18));
    if (width % 4 != 0) {
        ReportReason("%s: BMP %d pixels wide: only widths that are a multiple of 4 are read", fileName, width);
        return kBmpWidthNotMultipleOf4;
    }
    const int64_t heightField = static_cast<int32_t>(ReadU32LE(header + 22));
    const int64_t height = heightField < 0 ? -heightField : heightField;
    if (ReadU32LE(header + 30) != 0) {
        ReportReason("%s: compressed BMP (method %u): only uncompressed pictures are read", fileName,
                     ReadU32LE(header + 30));
        return kBmpCompressed;
    }
    if (width < 0 || height > INT32_MAX) {
        ReportReason("%s: impossible size %d x %lld", fileName, width, static_cast<long long>(heightField));
        return kBmpTruncatedOrInvalid;
    }

    // The pixel rows must lie wholly inside the file.
    const uint32_t offset = ReadU32LE(header + 10);
    const long long fileSize = RegularFileSize(file);
    if (!PictureSizeAllowed(fileName, width, height, fileSize, 1)) return kBmpTruncatedOrInvalid;
    const uint64_t rowBytes = static_cast<uint64_t>(width) * 3;
    const uint64_t dataBytes = rowBytes * static_cast<uint64_t>(height); // within the picture limit
    if (offset > static_cast<uint64_t>(fileSize) || dataBytes > static_cast<uint64_t>(fileSize) - offset) {
        ReportReason("%s: its %lld x %lld pixels do not fit in the file after offset %u", fileName,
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
        ReportReason("%s: the pixel rows cannot be read in full", fileName);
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
    const char* fileName;
    unsigned char start[8]; // the file's first bytes, zeros for a shorter file
};

} // namespace

void JpegErrorExit(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    SayOnStandardOutput("JPEG Fatal Error\n");
    JpegErrorManager* errors = reinterpret_cast<JpegErrorManager*>(info->err);
    // libjpeg's own words for a file that is no JPEG at all show only its first bytes.
    if (info->err->msg_code == JERR_NO_SOI)
        ReportReason("%s: not a JPEG file (%s)", errors->fileName, SignatureOf(errors->start));
    else
        ReportReason("%s: not a readable JPEG file: %s", errors->fileName, text);
    std::longjmp(errors->returnPoint, 1);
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
    errors.fileName = fileName;
    std::memset(errors.start, 0, sizeof errors.start);
    const size_t startBytes = std::fread(errors.start, 1, sizeof errors.start, file);
    (void)startBytes; // a short file keeps zeros, and libjpeg reports it
    std::rewind(file);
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
        ReportReason("%s: a JPEG of %d colour components: only colour (3) and grey (1) pictures are read", fileName,
                     components);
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
