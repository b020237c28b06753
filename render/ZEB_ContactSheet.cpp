// Contact sheet: thumbnails taken from the renderer's frames at their ticks, laid out
// in a grid with their labels, written as one PNG file.
#include "render/ZEB_ContactSheet.h"

#include "surface/ZEB_PngFile.h"
#include "surface/ZEB_SmallFont.h"
#include "surface/ZEB_Surface.h"

#include <cstdio>

// Shrinks chosen frames to thumbnails as they are rendered and later pastes them with their labels
// into one picture. OfferFrame appends pixels to thumbs and a text to labels, which must grow
// together because Count() is the number of labels and Compose finds thumbnail i at i times its
// size. The layout methods derive from Count(), so positions are final once the last frame has
// been offered.
int DrawSheetText(uint32_t* pixels, int width, int height, int x, int y, const char* text, uint32_t ink)
{
    return DrawSmallText(pixels, width, height, x, y, text, ink);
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
    // With an interval of 500 ticks a frame at tick 1030 sets 1500, so marks passed over in one
    // step yield a single thumbnail.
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
            // Dividing each sum before shifting keeps its channel within 8 bits.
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
    // An empty sheet counts 1 column, so it still has the size of one cell.
    return Count() < columns ? (Count() > 0 ? Count() : 1) : columns;
}

int ZEB_ContactSheet::SheetWidth() const
{
    return Gap + Columns() * (ThumbWidth() + Gap);
}

int ZEB_ContactSheet::SheetHeight() const
{
    // Rounds up: 10 thumbnails in 8 columns make (10 + 7) / 8 = 2 rows.
    const int rows = Count() > 0 ? (Count() + Columns() - 1) / Columns() : 1;
    return Gap + rows * (ThumbHeight() + LabelHeight + Gap);
}

int ZEB_ContactSheet::ThumbX(int i) const
{
    return Gap + (i % Columns()) * (ThumbWidth() + Gap);
}

int ZEB_ContactSheet::ThumbY(int i) const
{
    // At shrink 4 with 8 columns thumbnail 9 is in row 1, at 4 + 78 = 82.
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
        // row steps a whole sheet line while thumb, stored without gaps, moves on by its own
        // width.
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
