// The contact sheet: which frames it keeps, where their thumbnails and labels go,
// how a thumbnail averages the screen, and the label font.
#include "render/ZEB_ContactSheet.h"

#include "support/SurfacePixels.h"
#include "surface/ZEB_Surface.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The pixels of a w x h rectangle of the sheet.
std::vector<uint32_t> Region(const std::vector<uint32_t>& sheet, int sheetWidth, int x, int y, int w, int h)
{
    std::vector<uint32_t> region;
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col) region.push_back(sheet[static_cast<size_t>(row) * sheetWidth + col]);
    return region;
}

} // namespace

TEST(ContactSheet, KeepsTheFirstFrameAtOrAfterEachMultipleOfTheInterval)
{
    ZEB_Surface screen(512, 256);
    Fill(screen, 0);
    struct Case {
        std::vector<int32_t> ticks;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        // 50 frames a second to the end of the demo (tick 14150): 0, 10, ..., 280 s.
        {{}, {}},
        // Repeated ticks (60 frames a second) keep one; a frame past a due tick is taken late.
        {{0, 0, 3, 499, 500, 500, 1100, 1499, 1600}, {"00:00 P00:00", "00:10 P05:00", "00:22 P11:00", "00:32 P16:00"}},
        // Frames that begin after tick 0 start the sheet where they begin.
        {{3020, 3500, 3510}, {"01:00 P30:20", "01:10 P35:00"}},
    };
    for (const Case& c : cases) {
        ZEB_ContactSheet sheet(10);
        std::vector<int32_t> ticks = c.ticks;
        if (ticks.empty())
            for (int32_t t = 0; t <= 14150; ++t) ticks.push_back(t);
        std::vector<std::string> kept;
        for (int32_t t : ticks)
            if (sheet.OfferFrame(screen, t, t / 100, t % 100)) kept.push_back(sheet.Label(sheet.Count() - 1));
        if (c.ticks.empty()) {
            ASSERT_EQ(kept.size(), 29u);
            EXPECT_EQ(kept[1], "00:10 P05:00");
            EXPECT_EQ(kept[28], "04:40 P140:00");
        } else {
            EXPECT_EQ(kept, c.labels);
        }
    }

    // Only screens are taken.
    ZEB_ContactSheet sheet(1);
    ZEB_Surface other(256, 256);
    Fill(other, 0);
    EXPECT_FALSE(sheet.OfferFrame(other, 0, 0, 0));
    EXPECT_TRUE(sheet.OfferFrame(screen, 0, 0, 0));
}

TEST(ContactSheet, LaysThumbnailsOutInRowsWithTheirLabelsBelow)
{
    ZEB_Surface screen(512, 256);
    ZEB_ContactSheet sheet(1, 8, 4);
    for (int i = 0; i < 19; ++i) {
        Fill(screen, 0x010101u * (i + 1));
        ASSERT_TRUE(sheet.OfferFrame(screen, i * 50, i, 63 - i));
    }
    ASSERT_EQ(sheet.Count(), 19);
    ASSERT_EQ(sheet.ThumbWidth(), 128);
    ASSERT_EQ(sheet.ThumbHeight(), 64);
    // Cells 132 wide and 78 high (64 + 10 of label + 4 of gap), 4 pixels from the edges.
    EXPECT_EQ(sheet.SheetWidth(), 4 + 8 * 132);
    EXPECT_EQ(sheet.SheetHeight(), 4 + 3 * 78);
    const int positions[][3] = {{0, 4, 4}, {7, 928, 4}, {8, 4, 82}, {18, 268, 160}};
    for (const auto& p : positions) {
        EXPECT_EQ(sheet.ThumbX(p[0]), p[1]) << p[0];
        EXPECT_EQ(sheet.ThumbY(p[0]), p[2]) << p[0];
    }

    const std::vector<uint32_t> pixels = sheet.Compose();
    const int w = sheet.SheetWidth();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(w) * sheet.SheetHeight());
    for (int i = 0; i < sheet.Count(); ++i) {
        const int x = sheet.ThumbX(i), y = sheet.ThumbY(i);
        EXPECT_EQ(Region(pixels, w, x, y, 128, 64), std::vector<uint32_t>(128 * 64, 0x010101u * (i + 1))) << i;
        // The gap left of and above each thumbnail stays background.
        EXPECT_EQ(Region(pixels, w, x - 4, y - 4, 4, 68), std::vector<uint32_t>(4 * 68, ZEB_ContactSheet::Background)) << i;
        EXPECT_EQ(Region(pixels, w, x, y - 4, 128, 4), std::vector<uint32_t>(128 * 4, ZEB_ContactSheet::Background)) << i;

        // Label "00:0s Pii:rr": ink only in rows 0 to 6 of the strip and in its first 71 columns.
        const int top = sheet.LabelTop(i);
        EXPECT_EQ(top, y + 66);
        int ink = 0, stray = 0;
        for (int row = y + 64; row < y + 64 + ZEB_ContactSheet::LabelHeight; ++row)
            for (int col = x; col < x + 128; ++col) {
                const bool lit = pixels[static_cast<size_t>(row) * w + col] == ZEB_ContactSheet::Ink;
                const bool inText = row >= top && row < top + 7 && col < x + 71;
                ink += lit && inText;
                stray += lit && !inText;
            }
        EXPECT_GT(ink, 60) << i;
        EXPECT_EQ(stray, 0) << i;
        // The colon after the minutes: two dots, at columns 13 and 14 of rows 1, 2, 4 and 5.
        for (int row : {1, 2, 4, 5})
            for (int col = 12; col <= 16; ++col)
                EXPECT_EQ(pixels[static_cast<size_t>(top + row) * w + x + col] == ZEB_ContactSheet::Ink,
                          col == 13 || col == 14)
                    << i << " colon at " << col << ", " << row;
    }
    // Different labels give different pixels.
    const int top0 = sheet.LabelTop(0), top1 = sheet.LabelTop(1);
    EXPECT_NE(Region(pixels, w, sheet.ThumbX(0), top0, 71, 7), Region(pixels, w, sheet.ThumbX(1), top1, 71, 7));
}

TEST(ContactSheet, AThumbnailPixelIsTheTruncatedAverageOfItsBlock)
{
    ZEB_Surface screen(512, 256);
    Fill(screen, 0x804020);
    // Block (5, 3) of 4 x 4 pixels: blue 0 to 15 average to 7.5, kept as 7.
    for (int k = 0; k < 16; ++k) screen.pixels[(12 + k / 4) * 512 + 20 + k % 4] = 0x804000u | static_cast<uint32_t>(k);
    screen.pixels[255 * 512 + 511] = 0xFFFFFF; // the last block: 15 x 0x804020 + white
    ZEB_ContactSheet sheet(5, 4, 4);
    ASSERT_TRUE(sheet.OfferFrame(screen, 0, 0, 0));
    const std::vector<uint32_t> pixels = sheet.Compose();
    const int w = sheet.SheetWidth();
    const auto at = [&](int tx, int ty) { return pixels[static_cast<size_t>(sheet.ThumbY(0) + ty) * w + sheet.ThumbX(0) + tx]; };
    EXPECT_EQ(at(5, 3), 0x804007u);
    EXPECT_EQ(at(4, 3), 0x804020u);
    EXPECT_EQ(at(127, 63), static_cast<uint32_t>((0x80 * 15 + 255) / 16 << 16 | (0x40 * 15 + 255) / 16 << 8 | (0x20 * 15 + 255) / 16));
}

TEST(ContactSheet, FontDrawsEachKnownCharacterDistinctlyAndClips)
{
    std::set<std::vector<uint32_t>> seen;
    for (const char c : std::string("0123456789:P")) {
        std::vector<uint32_t> cell(5 * 7, 0);
        const char text[2] = {c, 0};
        EXPECT_EQ(DrawSheetText(cell.data(), 5, 7, 0, 0, text, 1), 5);
        EXPECT_NE(cell, std::vector<uint32_t>(5 * 7, 0)) << c;
        EXPECT_TRUE(seen.insert(cell).second) << c << " looks like another character";
    }
    // Control characters and the space draw nothing but still advance.
    std::vector<uint32_t> cell(20 * 7, 0);
    EXPECT_EQ(DrawSheetText(cell.data(), 20, 7, 0, 0, " \t\x7F", 1), 17);
    EXPECT_EQ(cell, std::vector<uint32_t>(20 * 7, 0));
    // Text running off any edge is clipped to the array: an 8 x 8 array between two guard zones.
    std::vector<uint32_t> guarded(16 + 64 + 16, 0);
    DrawSheetText(guarded.data() + 16, 8, 8, -3, -3, "88888", 1);
    DrawSheetText(guarded.data() + 16, 8, 8, 5, 5, "88888", 1);
    EXPECT_EQ(std::vector<uint32_t>(guarded.begin(), guarded.begin() + 16), std::vector<uint32_t>(16, 0));
    EXPECT_EQ(std::vector<uint32_t>(guarded.end() - 16, guarded.end()), std::vector<uint32_t>(16, 0));
    EXPECT_EQ(guarded[16 + 0 * 8 + 0], 1u); // row 3, column 3 of the first '8'
    EXPECT_EQ(guarded[16 + 7 * 8 + 7], 0u); // row 2, column 2 of the last one: blank
}

TEST(ContactSheet, SavesAPngAndReportsAFileItCannotWrite)
{
    ZEB_Surface screen(512, 256);
    Fill(screen, 0x336699);
    ZEB_ContactSheet sheet(1);
    sheet.OfferFrame(screen, 0, 0, 0);
    const std::string path = testing::TempDir() + "zeb-contact-sheet-" + std::to_string(getpid()) + ".png";
    ASSERT_EQ(sheet.Save(path.c_str()), 0);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    unsigned char header[24] = {};
    ASSERT_EQ(std::fread(header, 1, sizeof header, file), sizeof header);
    std::fclose(file);
    std::remove(path.c_str());
    // PNG signature, then the IHDR width and height (big-endian).
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header) + 1, 3), "PNG");
    EXPECT_EQ(header[16] << 24 | header[17] << 16 | header[18] << 8 | header[19], sheet.SheetWidth());
    EXPECT_EQ(header[20] << 24 | header[21] << 16 | header[22] << 8 | header[23], sheet.SheetHeight());
    EXPECT_NE(sheet.Save("/nonexistent-folder/sheet.png"), 0);
}

// zebrender --sheet on a small demo folder: the sheet covers the whole demo even when
// no frame is written.
TEST(ContactSheet, ZebrenderWritesASheetOfTheWholeDemo)
{
    char folder[] = "/tmp/zeb-sheet-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    std::FILE* ini = std::fopen((dir + "/Engine.ini").c_str(), "w");
    std::fputs("[ZEB_SCRIPT]\nFileName = demo.txt\n", ini);
    std::fclose(ini);
    std::FILE* script = std::fopen((dir + "/demo.txt").c_str(), "w");
    std::fputs("[ZEB_FX_Generator]\nZEB_BoxClearSurface clear\n[/ZEB_FX_Generator]\n[ZEB_Fonction]\n"
               "ZEB_FnctSin on 0 0 0 1\n[/ZEB_Fonction]\n[ZEB_Surface]\n[/ZEB_Surface]\n[CABLAGE]\nclear OUT on on\n"
               "[/CABLAGE]\n",
               script);
    std::fclose(script);

    const std::string command = "cd " + dir + " && " ZEB_BINARY_DIR "/bin/zebrender --fps 1 --frames 0 --quiet "
                                "--sheet sheet.png --every 60 >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    unsigned char header[24] = {};
    std::FILE* file = std::fopen((dir + "/sheet.png").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fread(header, 1, sizeof header, file), sizeof header);
    std::fclose(file);
    // Seconds 0, 60, 120, 180 and 240 of the 283: one row of five.
    EXPECT_EQ(header[16] << 24 | header[17] << 16 | header[18] << 8 | header[19], 4 + 5 * 132);
    EXPECT_EQ(header[20] << 24 | header[21] << 16 | header[22] << 8 | header[23], 4 + 78);
    std::system(("rm -rf " + dir).c_str());
}
