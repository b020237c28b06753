// The small font: every printable sign has its own glyph, descenders stay within
// one row below the glyph, and what it cannot draw only advances.
#include "surface/ZEB_SmallFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int CellRows = SmallGlyphHeight + SmallDescent;

// The pixels one character draws in a cell with a row of margin all round, as a
// string of '#' and '.' rows, so a failing case prints the glyph.
std::string Draw(char c, int* width = nullptr)
{
    const int w = SmallGlyphWidth + 2, h = CellRows + 2;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0);
    const char text[2] = {c, '\0'};
    const int drawn = DrawSmallText(pixels.data(), w, h, 1, 1, text, 1);
    if (width != nullptr) *width = drawn;
    std::string picture;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) picture += pixels[static_cast<size_t>(y) * w + x] != 0 ? '#' : '.';
        picture += '\n';
    }
    return picture;
}

bool RowLit(const std::string& picture, int glyphRow)
{
    const size_t rowLength = SmallGlyphWidth + 3; // with its margin and the '\n'
    return picture.substr((glyphRow + 1) * rowLength, rowLength).find('#') != std::string::npos;
}

} // namespace

TEST(SmallFont, EveryPrintableSignHasAGlyphOfItsOwn)
{
    std::map<std::string, char> seen;
    for (char c = '!'; c <= '~'; ++c) {
        const std::string picture = Draw(c);
        EXPECT_NE(picture.find('#'), std::string::npos) << "'" << c << "' draws nothing";
        const auto [at, fresh] = seen.emplace(picture, c);
        EXPECT_TRUE(fresh) << "'" << c << "' looks like '" << at->second << "':\n" << picture;
        // The margin stays dark: no glyph spills out of its 5 columns.
        const size_t rowLength = SmallGlyphWidth + 3;
        for (size_t row = 0; row * rowLength < picture.size(); ++row) {
            EXPECT_EQ(picture[row * rowLength], '.') << c;
            EXPECT_EQ(picture[row * rowLength + SmallGlyphWidth + 1], '.') << c;
        }
    }
}

TEST(SmallFont, OnlyTheDescendingLettersReachBelowTheLine)
{
    // Labels are laid out for 7 rows of text (the contact sheet's among them): only
    // these letters may use the row beneath, and they must.
    const std::string descenders = "gjpqy";
    for (char c = '!'; c <= '~'; ++c) {
        const std::string picture = Draw(c);
        EXPECT_EQ(RowLit(picture, SmallGlyphHeight), descenders.find(c) != std::string::npos) << "'" << c << "':\n"
                                                                                              << picture;
        EXPECT_FALSE(RowLit(picture, CellRows)) << c;
    }
    // Lower case stands on the capitals' line and, but for the tall letters, below their top.
    for (const char c : std::string("acemnorsuvwxz")) {
        const std::string picture = Draw(c);
        EXPECT_FALSE(RowLit(picture, 0)) << c;
        EXPECT_TRUE(RowLit(picture, SmallGlyphHeight - 1)) << c;
    }
}

TEST(SmallFont, UndrawableCharactersAdvanceAndTheWidthEndsAtTheLastColumn)
{
    struct Case {
        const char* text;
        int width;
        bool lit;
    } cases[] = {
        {"", 0, false},
        {"a", SmallGlyphWidth, true},
        {"Ab", 2 * SmallAdvance - 1, true},
        {"\t\x7F\xC3\xA9", 4 * SmallAdvance - 1, false},
        {" ", SmallGlyphWidth, false},
    };
    for (const Case& c : cases) {
        const int w = 64, h = CellRows;
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0);
        EXPECT_EQ(DrawSmallText(pixels.data(), w, h, 0, 0, c.text, 7), c.width) << c.text;
        bool lit = false;
        for (uint32_t p : pixels) lit = lit || p != 0;
        EXPECT_EQ(lit, c.lit) << c.text;
    }
    // A character after one that draws nothing lands in its own cell.
    std::vector<uint32_t> pixels(static_cast<size_t>(64) * CellRows, 0);
    DrawSmallText(pixels.data(), 64, CellRows, 0, 0, "\x01|", 7);
    EXPECT_EQ(pixels[SmallAdvance + 2], 7u);
    EXPECT_EQ(pixels[2], 0u);
}

TEST(SmallFont, ClipsAtEveryEdge)
{
    // An 8 x 5 array between two guard bands: text hanging over any edge, descenders
    // included, writes only inside it.
    const int w = 8, h = 5, guard = 64;
    std::vector<uint32_t> memory(static_cast<size_t>(w) * h + 2 * guard, 0xAB);
    uint32_t* pixels = memory.data() + guard;
    for (size_t i = guard; i < guard + static_cast<size_t>(w) * h; ++i) memory[i] = 0;
    for (const int x : {-9, -4, 0, 5, 7})
        for (const int y : {-7, -1, 0, 3, 4}) DrawSmallText(pixels, w, h, x, y, "gW@yj", 9);
    for (size_t i = 0; i < memory.size(); ++i) {
        const bool inside = i >= guard && i < guard + static_cast<size_t>(w) * h;
        if (inside)
            EXPECT_TRUE(memory[i] == 0u || memory[i] == 9u) << i;
        else
            EXPECT_EQ(memory[i], 0xABu) << i;
    }
}
