// Writes pixel arrays as 8-bit RGB PNG files: the offline renderer's frames and
// the pictures a failing pixel test leaves behind.
#pragma once

#include <cstdint>

class ZEB_Surface;

// Added to a file's name while it is written: a complete file is renamed to the
// name asked for, a failed one removed, so no truncated file carries that name.
// The offline renderer's video is written the same way.
constexpr const char* PartialFileSuffix = ".part";

// pixels: width x height words 0x00RRGGBB, row stride = width. Returns 0 on
// success, else 1 with errno saying why.
int WritePng(const char* fileName, const uint32_t* pixels, int width, int height);
int WritePng(const char* fileName, const ZEB_Surface& surface);
