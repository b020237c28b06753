// Writes pixel arrays as 8-bit RGB PNG files: the offline renderer's frames and
// the pictures a failing pixel test leaves behind.
#pragma once

#include <cstdint>

class ZEB_Surface;

// pixels: width x height words 0x00RRGGBB, row stride = width. Returns 0 on success.
int WritePng(const char* fileName, const uint32_t* pixels, int width, int height);
int WritePng(const char* fileName, const ZEB_Surface& surface);
