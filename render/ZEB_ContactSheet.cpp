// Contact sheet: thumbnails taken from the renderer's frames at their ticks, laid out
// in a grid with their labels, written as one PNG file.
#include "render/ZEB_ContactSheet.h"

#include "surface/ZEB_PngFile.h"
#include "surface/ZEB_Surface.h"

#include <cstdio>

namespace {

constexpr int GlyphWidth = 5;
constexpr int GlyphHeight = 7;
constexpr int Advance = GlyphWidth + 1;

// One row per byte, bit 4 the leftmost pixel.
struct Glyph {
    char c;
    uint8_t rows[GlyphHeight];
};

const Glyph Font[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
};

const Glyph* FindGlyph(char c)
{
    for (const Glyph& glyph : Font)
        if (glyph.c == c) return &glyph;
    return nullptr;
}

} // namespace

int DrawSheetText(uint32_t* pixels, int width, int height, int x, int y, const char* text, uint32_t ink)
{
    int count = 0;
    for (; text[count] != '\0'; ++count) {
        const Glyph* glyph = FindGlyph(text[count]);
        if (glyph == nullptr) continue;
        const int left = x + count * Advance;
        for (int gy = 0; gy < GlyphHeight; ++gy) {
            const int py = y + gy;
            if (py < 0 || py >= height) continue;
            uint32_t* row = pixels + static_cast<size_t>(py) * width;
            for (int gx = 0; gx < GlyphWidth; ++gx) {
                const int px = left + gx;
                if (px >= 0 && px < width && (glyph->rows[gy] >> (GlyphWidth - 1 - gx) & 1) != 0) row[px] = ink;
            }
        }
    }
    return count > 0 ? count * Advance - 1 : 0;
}

ZEB_ContactSheet::ZEB_ContactSheet(int everySeconds, int columns, int shrink)
    : everyTicks((everySeconds < 1 ? 1 : everySeconds) * TicksPerSecond), columns(columns < 1 ? 1 : columns),
      shrink(shrink == 1 || shrink == 2 ? shrink : 4)
{
}

bool ZEB_ContactSheet::OfferFrame(const ZEB_Surface& screen, int32_t ticks, int pattern, int row)
{
    if (ticks < nextTick || screen.pixels == nullptr || screen.width != FrameWidth || screen.height != FrameHeight)
        return false;
    nextTick = (ticks / everyTicks + 1) * everyTicks;

    const int tw = ThumbWidth(), th = ThumbHeight();
    const unsigned area = static_cast<unsigned>(shrink * shrink);
    thumbs.reserve(thumbs.size() + static_cast<size_t>(tw) * th);
    for (int ty = 0; ty < th; ++ty) {
        for (int tx = 0; tx < tw; ++tx) {
            unsigned r = 0, g = 0, b = 0;
            for (int y = ty * shrink; y < (ty + 1) * shrink; ++y) {
                const uint32_t* source = screen.pixels + static_cast<size_t>(y) * FrameWidth + tx * shrink;
                for (int x = 0; x < shrink; ++x) {
                    r += source[x] >> 16 & 0xFF;
                    g += source[x] >> 8 & 0xFF;
                    b += source[x] & 0xFF;
                }
            }
            thumbs.push_back((r / area) << 16 | (g / area) << 8 | (b / area));
        }
    }

    const int seconds = ticks / TicksPerSecond;
    char label[48];
    std::snprintf(label, sizeof label, "%02d:%02d P%02d:%02d", seconds / 60, seconds % 60, pattern, row);
    labels.emplace_back(label);
    return true;
}

int ZEB_ContactSheet::Columns() const
{
    return Count() < columns ? (Count() > 0 ? Count() : 1) : columns;
}

int ZEB_ContactSheet::SheetWidth() const
{
    return Gap + Columns() * (ThumbWidth() + Gap);
}

int ZEB_ContactSheet::SheetHeight() const
{
    const int rows = Count() > 0 ? (Count() + Columns() - 1) / Columns() : 1;
    return Gap + rows * (ThumbHeight() + LabelHeight + Gap);
}

int ZEB_ContactSheet::ThumbX(int i) const
{
    return Gap + (i % Columns()) * (ThumbWidth() + Gap);
}

int ZEB_ContactSheet::ThumbY(int i) const
{
    return Gap + (i / Columns()) * (ThumbHeight() + LabelHeight + Gap);
}

std::vector<uint32_t> ZEB_ContactSheet::Compose() const
{
    const int width = SheetWidth(), height = SheetHeight();
    const int tw = ThumbWidth(), th = ThumbHeight();
    std::vector<uint32_t> sheet(static_cast<size_t>(width) * height, Background);
    for (int i = 0; i < Count(); ++i) {
        const uint32_t* thumb = thumbs.data() + static_cast<size_t>(i) * tw * th;
        uint32_t* row = sheet.data() + static_cast<size_t>(ThumbY(i)) * width + ThumbX(i);
        for (int y = 0; y < th; ++y, row += width, thumb += tw)
            for (int x = 0; x < tw; ++x) row[x] = thumb[x];
        DrawSheetText(sheet.data(), width, height, ThumbX(i), LabelTop(i), labels[i].c_str(), Ink);
    }
    return sheet;
}

int ZEB_ContactSheet::Save(const char* fileName) const
{
    const std::vector<uint32_t> sheet = Compose();
    return WritePng(fileName, sheet.data(), SheetWidth(), SheetHeight());
}
