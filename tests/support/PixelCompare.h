// Pixel assertions for tests: on a mismatch they report the first differing pixel
// as (x, y, got, want) and leave both pictures as PNG files in the build folder.
#pragma once

#include "surface/ZEB_PngFile.h"
#include "surface/ZEB_Surface.h"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Compares two pictures word by word in row order and stops at the first difference, so a failure
// names the topmost differing row and its leftmost mismatch. PixelsEqual needs both arrays to hold
// width x height words with no gap between rows; SurfaceEquals checks the expected vector's length
// before handing over to it.
inline ::testing::AssertionResult PixelsEqual(const char* name, const uint32_t* got, const uint32_t* want,
                                              int width, int height)
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t g = got[y * width + x];
            const uint32_t w = want[y * width + x];
            // All 32 bits take part, so a difference in the top byte alone also fails.
            if (g != w) {
                const std::string base = std::string(ZEB_BINARY_DIR) + "/failed-" + name;
                WritePng((base + "-got.png").c_str(), got, width, height);
                WritePng((base + "-want.png").c_str(), want, width, height);
                // A long name is cut at 159 characters here; the path is streamed separately and
                // stays whole.
                char text[160];
                std::snprintf(text, sizeof text, "%s: first difference at (%d, %d): got 0x%06X, want 0x%06X",
                              name, x, y, g, w);
                return ::testing::AssertionFailure() << text << " (pictures in " << base << "-*.png)";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult SurfaceEquals(const char* name, const ZEB_Surface& got,
                                                const std::vector<uint32_t>& want)
{
    // Keeps the comparison from reading past the end of want, which carries no shape: 1024 values
    // fit 32 x 32 as well as 64 x 16.
    if (static_cast<size_t>(got.width) * got.height != want.size())
        return ::testing::AssertionFailure() << name << ": surface holds " << got.width << " x " << got.height
                                             << " pixels, expected " << want.size();
    return PixelsEqual(name, got.pixels, want.data(), got.width, got.height);
}
