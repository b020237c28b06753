// Small media files that fuzzed scripts can name, written into the fuzz targets'
// working folder and into the seed corpora: pictures, a texture, an object, a
// palette and a height picture, each a few KB at most.
#pragma once

#include <string>

// Writes s.bmp (16 x 16), s.jpg (16 x 16), t.jpg (256 x 256 texture), o.lwo (a
// cube), p.pal (768 bytes) and h.bmp (64 x 64 heights) into folder.
void WriteFuzzMedia(const std::string& folder);
