// A small built-in font for labels drawn on pictures (the contact sheet's, the
// author mode's overlay): 5 x 7 glyphs on a 6-pixel advance, digits, letters in
// both cases and the printable punctuation; g j p q y reach one row below. Drawn straight into a pixel array, never
// through a surface of the demo.
#pragma once

#include <cstdint>

constexpr int SmallGlyphWidth = 5;
constexpr int SmallGlyphHeight = 7;
constexpr int SmallDescent = 1; // rows below the glyph's 7, for descenders only
constexpr int SmallAdvance = SmallGlyphWidth + 1;

// Draws text at (x, y) (top-left of the first character) in ink: digits, a to z,
// A to Z, the space and every printable ASCII sign; other characters (control
// characters, bytes above 127) are left blank but advance. Clipped to the
// width x height pixel array, row stride width. Returns the text's width in pixels.
int DrawSmallText(uint32_t* pixels, int width, int height, int x, int y, const char* text, uint32_t ink);
