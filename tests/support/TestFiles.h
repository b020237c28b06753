// Files that tests and benchmarks write for the code under test to read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The bytes as the whole file at path; false when it cannot be written.
inline bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// The whole file at path as text ("" when it cannot be read).
inline std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A top-down 24-bit BMP (negative height) whose pixel i, in reading order, is
// pixel(i) as 0x00RRGGBB. width must be a multiple of 4: rows carry no padding.
template <typename Pixel>
std::vector<uint8_t> TopDownBmp(int width, int height, Pixel pixel)
{
    std::vector<uint8_t> bytes(54, 0);
    const auto put32 = [&bytes](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<uint32_t>(54 + width * height * 3));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(-height));
    bytes[26] = 1;
    bytes[28] = 24;
    for (int i = 0; i < width * height; ++i) {
        const uint32_t c = pixel(i);
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
        bytes.push_back(static_cast<uint8_t>(c >> 16));
    }
    return bytes;
}
