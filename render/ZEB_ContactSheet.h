// The contact sheet behind "zebrender --sheet FILE.png": one picture holding a
// thumbnail of the screen at every N-th second of the demo, each labelled with its
// time (mm:ss) and beat position (P pattern:row) in a small built-in font.
#pragma once

#include "base/ZEB_Clock.h"

#include <cstdint>
#include <string>
#include <vector>

class ZEB_Surface;

// The labels' text, in the small font (surface/ZEB_SmallFont.h): at (x, y) (top-left
// of the first character) in ink, 5 x 7 glyphs on a 6-pixel advance, clipped to the
// width x height pixel array. Returns the text's width.
int DrawSheetText(uint32_t* pixels, int width, int height, int x, int y, const char* text, uint32_t ink);

class ZEB_ContactSheet {
public:
    static constexpr int FrameWidth = 512;   // the screen the frames come from
    static constexpr int FrameHeight = 256;
    static constexpr int Gap = 4;            // pixels around and between cells
    static constexpr int LabelHeight = 10;   // below each thumbnail: 2 blank rows, 7 of text, 1 blank
    static constexpr uint32_t Background = 0x202020;
    static constexpr uint32_t Ink = 0xFFFFFF;

    // A thumbnail every everySeconds (>= 1) of demo time, starting at tick 0, laid
    // out in rows of columns cells; thumbnails are the screen shrunk by shrink (1, 2
    // or 4, any other value counts as 4: a label needs 71 of the 128 columns of the
    // smallest), each pixel the truncated average of a shrink x shrink block.
    explicit ZEB_ContactSheet(int everySeconds, int columns = 8, int shrink = 4);

    // Hand it every rendered frame, in tick order, right after the frame is drawn
    // (pattern and row are that frame's BeatPattern and BeatRow). Keeps the first
    // frame at or after each multiple of the interval; true when it kept this one.
    // Frames of another size than the screen are passed over.
    bool OfferFrame(const ZEB_Surface& screen, int32_t ticks, int pattern, int row);

    int Count() const { return static_cast<int>(labels.size()); }
    int ThumbWidth() const { return FrameWidth / shrink; }
    int ThumbHeight() const { return FrameHeight / shrink; }
    // Columns actually used: fewer when there are fewer thumbnails than columns.
    int Columns() const;
    int SheetWidth() const;
    int SheetHeight() const;
    // Top-left pixel of thumbnail i; its label starts LabelTop(i) rows down, at ThumbX(i).
    int ThumbX(int i) const;
    int ThumbY(int i) const;
    int LabelTop(int i) const { return ThumbY(i) + ThumbHeight() + 2; }
    // "mm:ss Ppp:rr" of thumbnail i.
    const std::string& Label(int i) const { return labels[i]; }

    // The whole sheet, SheetWidth() x SheetHeight(), row stride SheetWidth().
    std::vector<uint32_t> Compose() const;
    // Composes and writes the sheet as a PNG file; 0 on success.
    int Save(const char* fileName) const;

private:
    int32_t everyTicks;
    int columns;
    int shrink;
    int32_t nextTick = 0;                // the next multiple of the interval to keep
    std::vector<uint32_t> thumbs;        // Count() thumbnails, one after the other
    std::vector<std::string> labels;
};
