// Small files that boxes read at set-up, written byte by byte: a 24-bit BMP height
// picture and an LWO2 tetrahedron.
#pragma once

#include "support/TestFiles.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

inline void PutLE(std::vector<unsigned char>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

inline void PutBE(std::vector<unsigned char>& out, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A 24-bit bottom-up BMP with a ramp of heights.
inline std::vector<unsigned char> Bitmap(int w, int h)
{
    std::vector<unsigned char> out = {'B', 'M'};
    const uint32_t image = static_cast<uint32_t>(w * 3 * h);
    PutLE(out, 54 + image, 4);
    PutLE(out, 0, 4);
    PutLE(out, 54, 4);
    PutLE(out, 40, 4);
    PutLE(out, static_cast<uint32_t>(w), 4);
    PutLE(out, static_cast<uint32_t>(h), 4);
    PutLE(out, 1, 2);
    PutLE(out, 24, 2);
    for (int i = 0; i < 6; ++i) PutLE(out, 0, 4);
    for (uint32_t i = 0; i < image; ++i) out.push_back(static_cast<unsigned char>(i * 7));
    return out;
}

// An LWO2 tetrahedron: four points, four triangles, then a chunk that is passed over.
inline std::vector<unsigned char> Tetrahedron()
{
    const float points[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const uint16_t faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    std::vector<unsigned char> body = {'L', 'W', 'O', '2', 'P', 'N', 'T', 'S'};
    PutBE(body, 48, 4);
    for (const auto& p : points)
        for (float c : p) {
            uint32_t bits;
            std::memcpy(&bits, &c, 4);
            PutBE(body, bits, 4);
        }
    body.insert(body.end(), {'P', 'O', 'L', 'S'});
    PutBE(body, 36, 4);
    body.insert(body.end(), {'F', 'A', 'C', 'E'});
    for (const auto& f : faces) {
        PutBE(body, 3, 2);
        for (uint16_t index : f) PutBE(body, index, 2);
    }
    body.insert(body.end(), {'P', 'T', 'A', 'G', 0, 0, 0, 4, 'S', 'U', 'R', 'F'});
    std::vector<unsigned char> out = {'F', 'O', 'R', 'M'};
    PutBE(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A palette of 768 bytes, a 32 x 32 height picture and the tetrahedron, written
// under one base name and removed again with the set.
struct BoxFileSet {
    explicit BoxFileSet(const std::string& base) : palette(base + ".pal"), heights(base + ".bmp"), object(base + ".lwo")
    {
        WriteBytes(palette, std::vector<unsigned char>(768, 0x55));
        WriteBytes(heights, Bitmap(32, 32));
        WriteBytes(object, Tetrahedron());
    }
    ~BoxFileSet()
    {
        for (const std::string* file : {&palette, &heights, &object}) std::remove(file->c_str());
    }
    BoxFileSet(const BoxFileSet&) = delete;
    BoxFileSet& operator=(const BoxFileSet&) = delete;

    const std::string palette, heights, object;
};
