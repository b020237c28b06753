// PNG writing: RGB rows, each filtered by the row above, compressed in one piece by
// libdeflate at level 1, into a temporary file that is renamed once it is complete.
#include "surface/ZEB_PngFile.h"

#include "surface/ZEB_Surface.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <libdeflate.h>
#include <string>
#include <vector>

namespace {

// Wider or taller pictures are refused before anything is allocated.
constexpr int MaxPngSide = 16384;

// Frames are written by the thousand, by several writer threads at once: each
// thread keeps its compressor and buffers from one picture to the next.
struct PngScratch {
    libdeflate_compressor* compressor = nullptr;
    std::vector<uint8_t> filtered;
    std::vector<uint8_t> file;
    PngScratch() = default;
    PngScratch(const PngScratch&) = delete;
    PngScratch& operator=(const PngScratch&) = delete;
    ~PngScratch() { libdeflate_free_compressor(compressor); }
};

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                              static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    out.insert(out.end(), bytes, bytes + 4);
}

// A chunk whose type and data are already at out[start + 4 ...]: its length before
// them, its CRC (over type and data) after them.
void CloseChunk(std::vector<uint8_t>& out, size_t start)
{
    const size_t length = out.size() - start - 8;
    const uint8_t lengthBytes[4] = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                                    static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    std::memcpy(out.data() + start, lengthBytes, 4);
    PutBigEndian(out, libdeflate_crc32(0, out.data() + start + 4, length + 4));
}

void OpenChunk(std::vector<uint8_t>& out, const char* type)
{
    out.insert(out.end(), 4, 0); // the length, once the data is in
    out.insert(out.end(), type, type + 4);
}

// The whole PNG file in scratch.file; false when the compressor cannot be had.
bool BuildPng(PngScratch& scratch, const uint32_t* pixels, int width, int height)
{
    if (scratch.compressor == nullptr) scratch.compressor = libdeflate_alloc_compressor(1);
    if (scratch.compressor == nullptr) return false;
    // Filter type 2 ("up") on every row: each byte less the one above it, the row
    // above the first taking zeros. Much cheaper than trying every filter on every
    // row, and about the same size from the demos' pictures.
    const size_t rowBytes = 1 + static_cast<size_t>(width) * 3;
    std::vector<uint8_t>& filtered = scratch.filtered;
    filtered.resize(rowBytes * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uint32_t* source = pixels + static_cast<size_t>(y) * width;
        const uint32_t* above = y > 0 ? source - width : nullptr;
        uint8_t* out = filtered.data() + rowBytes * static_cast<size_t>(y);
        out[0] = 2;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = source[x], q = above != nullptr ? above[x] : 0;
            out[1 + x * 3 + 0] = static_cast<uint8_t>((p >> 16) - (q >> 16));
            out[1 + x * 3 + 1] = static_cast<uint8_t>((p >> 8) - (q >> 8));
            out[1 + x * 3 + 2] = static_cast<uint8_t>(p - q);
        }
    }

    static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t>& file = scratch.file;
    file.assign(Signature, Signature + 8);
    size_t start = file.size();
    OpenChunk(file, "IHDR");
    PutBigEndian(file, static_cast<uint32_t>(width));
    PutBigEndian(file, static_cast<uint32_t>(height));
    const uint8_t format[5] = {8, 2, 0, 0, 0}; // 8 bits, RGB, deflate, adaptive filters, not interlaced
    file.insert(file.end(), format, format + 5);
    CloseChunk(file, start);

    start = file.size();
    OpenChunk(file, "IDAT");
    const size_t bound = libdeflate_zlib_compress_bound(scratch.compressor, filtered.size());
    const size_t data = file.size();
    file.resize(data + bound);
    const size_t compressed = libdeflate_zlib_compress(scratch.compressor, filtered.data(), filtered.size(),
                                                       file.data() + data, bound);
    if (compressed == 0) return false;
    file.resize(data + compressed);
    CloseChunk(file, start);

    start = file.size();
    OpenChunk(file, "IEND");
    CloseChunk(file, start);
    return true;
}

} // namespace

int WritePng(const char* fileName, const uint32_t* pixels, int width, int height)
{
    if (pixels == nullptr || width <= 0 || height <= 0 || width > MaxPngSide || height > MaxPngSide) return 1;
    thread_local PngScratch scratch;
    if (!BuildPng(scratch, pixels, width, height)) return 1;
    // A full disk or an interrupted run must not leave a truncated picture that
    // looks finished: the file gets its name only once it is complete.
    const std::string partName = std::string(fileName) + PartialFileSuffix;
    FILE* file = std::fopen(partName.c_str(), "wb");
    if (file == nullptr) return 1;
    const bool written = std::fwrite(scratch.file.data(), 1, scratch.file.size(), file) == scratch.file.size();
    int error = written ? 0 : errno;
    const bool closed = std::fclose(file) == 0;
    if (error == 0 && !closed) error = errno;
    if (written && closed && std::rename(partName.c_str(), fileName) == 0) return 0;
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
