// Blits: sampling of the stretched and zoomed walks, the blends, the two
// transparency tests, clipping against the destination and the source.
#include "surface/ZEB_Surface.h"

#include "support/PixelCompare.h"
#include "support/SurfacePixels.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A source whose pixel (x, y) names its own position: red = x + 1, green = y + 1.
void FillPositions(ZEB_Surface& s)
{
    // The + 1 keeps the sample at (0, 0) from being black, which the blits treat as transparent.
    // Coordinates must stay below 255 to fit a channel.
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) s.pixels[y * s.width + x] = Rgb(x + 1, y + 1, 0);
}

// The expected picture when destination (x, y) shows source (cols[x - x0], rows[y - y0])
// of a FillPositions source, background elsewhere.
std::vector<uint32_t> Sampled(int w, int h, uint32_t background, int x0, int y0, const std::vector<int>& cols,
                              const std::vector<int>& rows)
{
    std::vector<uint32_t> want(w * h, background);
    for (size_t j = 0; j < rows.size(); ++j)
        for (size_t i = 0; i < cols.size(); ++i) {
            const int x = x0 + static_cast<int>(i), y = y0 + static_cast<int>(j);
            // x0 and y0 may be negative, and cells off the destination are dropped here. A clipped
            // case can therefore list its samples as if nothing were clipped. With cols or rows
            // empty the whole picture is background.
            if (x >= 0 && x < w && y >= 0 && y < h) want[y * w + x] = Rgb(cols[i] + 1, rows[j] + 1, 0);
        }
    return want;
}

// FillPositions leaves blue at 0, so a pixel that was not drawn cannot be mistaken for a sample.
const uint32_t kBackground = Rgb(0, 0, 9);

} // namespace

TEST(SurfaceBlits, ZoomSamplesAdvanceBeforeUse)
{
    ZEB_Surface src(4, 4);
    FillPositions(src);
    {
        ZEB_Surface dst(6, 6);
        Fill(dst, kBackground);
        // The walk steps first and samples afterwards: 0.75, 1.5, 2.25 and 3.0 give 0, 1, 2, 3.
        // Sampling before the step would give 0, 0, 1, 2 and miss the last column. The picture is
        // centred on (2, 2), so it starts at (0, 0) and the last two rows and columns stay
        // background.
        dst.ZoomPut(&src, 2, 2, 1.0f); // steps of 0.75: samples 0, 1, 2, 3
        EXPECT_TRUE(SurfaceEquals("zoom1", dst, Sampled(6, 6, kBackground, 0, 0, {0, 1, 2, 3}, {0, 1, 2, 3})));
    }
    {
        ZEB_Surface dst(10, 10);
        Fill(dst, kBackground);
        // Eight steps of 0.375 reach 0.375, 0.75, 1.125, 1.5, 1.875, 2.25, 2.625 and 3.0; dropping
        // the fractions gives the list below.
        dst.ZoomPut(&src, 4, 4, 2.0f); // steps of 3/8
        const std::vector<int> s = {0, 0, 1, 1, 1, 2, 2, 3};
        EXPECT_TRUE(SurfaceEquals("zoom2", dst, Sampled(10, 10, kBackground, 0, 0, s, s)));
    }
}

TEST(SurfaceBlits, StretchSamplingShrinkAndClippedStart)
{
    ZEB_Surface src(8, 2);
    FillPositions(src);
    {
        // (7 << 16) / 4 = 1.75 pixels a step: columns 1, 3, 5, 7; rows step 1 / 2: 0, 1.
        ZEB_Surface dst(6, 3);
        Fill(dst, kBackground);
        // The source rectangle comes first and includes its last column and row, while the
        // destination's right and bottom edges are excluded: 1 to 5 is four columns. Stepping
        // before use gives 1.75, 3.5, 5.25 and 7.0 across, 0.5 and 1.0 down.
        dst.StretchPut(&src, 0, 0, 7, 1, 1, 0, 5, 2);
        EXPECT_TRUE(SurfaceEquals("shrink", dst, Sampled(6, 3, kBackground, 1, 0, {1, 3, 5, 7}, {0, 1})));
    }
    {
        // Columns clipped on the left still advance the walk: the visible part
        // is what the unclipped blit would show there.
        ZEB_Surface dst(4, 4);
        Fill(dst, kBackground);
        // Destination columns 0 to 3 are steps five to eight of the walk and show samples 4 to 7.
        // A walk restarted at the clipped edge would show 0 to 3 instead. Downwards the first of
        // the samples 0, 0, 0, 1 is hidden.
        dst.StretchPut(&src, 0, 0, 7, 1, -4, -1, 4, 3); // 8 columns, 4 rows: steps 7/8 and 1/4
        EXPECT_TRUE(SurfaceEquals("clippedStart", dst,
                                  Sampled(4, 4, kBackground, -4, -1, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 0, 1})));
    }
    {
        // An empty or reversed destination rectangle draws nothing.
        ZEB_Surface dst(4, 4);
        Fill(dst, kBackground);
        // The first call has no width, the second runs from 3 back to 1, and the third has no
        // height. The step is a division by the destination size, so an empty side must be caught
        // before it.
        dst.StretchPut(&src, 0, 0, 7, 1, 2, 0, 2, 4);
        dst.StretchPut(&src, 0, 0, 7, 1, 3, 0, 1, 4);
        dst.StretchAdd(&src, 0, 0, 7, 1, 0, 3, 4, 3);
        EXPECT_TRUE(SurfaceEquals("empty", dst, std::vector<uint32_t>(16, kBackground)));
    }
}

TEST(SurfaceBlits, BlendValues)
{
    // op hides the different argument lists, so one loop can run them all. s and d are the source
    // and destination colours before the call, want the destination afterwards.
    struct Case { const char* name; std::function<void(ZEB_Surface&, const ZEB_Surface*)> op; uint32_t s, d, want; };
    // Scaling is channel x alpha >> 8, fraction dropped: 101 x 128 >> 8 = 50 and 1 x 128 >> 8 = 0.
    // Sums stop at 255: with alpha 64, 200 gives 50, and 50 + 220 ends at 255. Differences stop at
    // 0. Alpha 256 is full strength in the stretches, while 255 falls just short: 255 x 255 >> 8 =
    // 254, which leaves 1 of 255. In the zooms 384 keeps its low 8 bits and acts as 128.
    const Case cases[] = {
        {"BlitAdd", [](ZEB_Surface& d, const ZEB_Surface* s) { d.BlitAdd(s, 0, 0); }, Rgb(200, 100, 50),
         Rgb(100, 100, 100), Rgb(255, 200, 150)},
        {"BlitMaxScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.BlitMaxScaled(s, 0, 0, 128); },
         Rgb(200, 100, 50), Rgb(90, 60, 10), Rgb(100, 60, 25)},
        {"BlitPutScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.BlitPutScaled(s, 0, 0, 128); },
         Rgb(200, 101, 1), Rgb(90, 60, 10), Rgb(100, 50, 0)},
        {"BlitAddScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.BlitAddScaled(s, 0, 0, 64); },
         Rgb(200, 100, 255), Rgb(220, 60, 10), Rgb(255, 85, 73)},
        {"BlitPut", [](ZEB_Surface& d, const ZEB_Surface* s) { d.BlitPut(s, 0, 0); }, Rgb(1, 2, 3), Rgb(90, 60, 10),
         Rgb(1, 2, 3)},
        {"StretchSubScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.StretchSubScaled(s, 0, 0, 1, 1, 0, 0, 2, 2, 255); },
         Rgb(255, 0, 0), Rgb(255, 10, 30), Rgb(1, 10, 30)},
        {"StretchSubScaledFloor", [](ZEB_Surface& d, const ZEB_Surface* s) { d.StretchSubScaled(s, 0, 0, 1, 1, 0, 0, 2, 2, 256); },
         Rgb(255, 200, 9), Rgb(100, 200, 10), Rgb(0, 0, 1)},
        {"StretchAddScaled256", [](ZEB_Surface& d, const ZEB_Surface* s) { d.StretchAddScaled(s, 0, 0, 1, 1, 0, 0, 2, 2, 256); },
         Rgb(10, 20, 30), Rgb(1, 2, 250), Rgb(11, 22, 255)},
        // Scaled values keep only their low 8 bits: 255 x 300 >> 8 = 298 -> 42.
        {"StretchPutScaled300", [](ZEB_Surface& d, const ZEB_Surface* s) { d.StretchPutScaled(s, 0, 0, 1, 1, 0, 0, 2, 2, 300); },
         Rgb(255, 0, 128), Rgb(1, 2, 3), Rgb(42, 0, 150)},
        {"StretchMaxScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.StretchMaxScaled(s, 0, 0, 1, 1, 0, 0, 2, 2, 128); },
         Rgb(200, 100, 50), Rgb(90, 60, 10), Rgb(100, 60, 25)},
        {"CenterAddScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.CenterAddScaled(s, 1, 1, 128); },
         Rgb(200, 100, 50), Rgb(90, 60, 10), Rgb(190, 110, 35)},
        // The zooms keep the low 8 bits of alpha: 256 is 0.
        {"ZoomPutScaled256", [](ZEB_Surface& d, const ZEB_Surface* s) { d.ZoomPutScaled(s, 1, 1, 256, 1.0f); },
         Rgb(200, 100, 50), Rgb(90, 60, 10), 0},
        {"ZoomAddScaled256", [](ZEB_Surface& d, const ZEB_Surface* s) { d.ZoomAddScaled(s, 1, 1, 256, 1.0f); },
         Rgb(200, 100, 50), Rgb(90, 60, 10), Rgb(90, 60, 10)},
        {"ZoomMaxScaled384", [](ZEB_Surface& d, const ZEB_Surface* s) { d.ZoomMaxScaled(s, 1, 1, 384, 1.0f); },
         Rgb(200, 100, 50), Rgb(90, 60, 10), Rgb(100, 60, 25)},
        {"ZoomSubScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.ZoomSubScaled(s, 1, 1, 128, 1.0f); },
         Rgb(200, 100, 50), Rgb(90, 60, 10), Rgb(0, 10, 0)},
    };
    for (const Case& c : cases) {
        // Flat colours make the choice of sample irrelevant, so a wrong pixel here points at the
        // blend. The positions in the table cover all four pixels.
        ZEB_Surface src(2, 2), dst(2, 2);
        Fill(src, c.s);
        Fill(dst, c.d);
        c.op(dst, &src);
        EXPECT_TRUE(SurfaceEquals(c.name, dst, std::vector<uint32_t>(4, c.want)));
    }
}

TEST(SurfaceBlits, TransparencyTests)
{
    // A pixel that is negative as a signed word but has bright channels: the
    // "skip 0" operations draw it, the "skip non-positive" ones do not. Black is
    // never drawn by anyone.
    using Op = std::function<void(ZEB_Surface&, const ZEB_Surface*)>;
    struct Case { const char* name; Op op; bool drawsNegative; };
    // The flag follows the operation, not the way it walks: StretchPut skips the negative pixel
    // while StretchPutScaled and BlitPut draw it. Changing one blend's test for the sake of
    // another would break a row here.
    const Case cases[] = {
        {"StretchPut", [](ZEB_Surface& d, const ZEB_Surface* s) { d.StretchPut(s, 0, 0, 3, 3, 0, 0, 4, 4); }, false},
        {"StretchPutScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.StretchPutScaled(s, 0, 0, 3, 3, 0, 0, 4, 4, 200); }, true},
        {"StretchAdd", [](ZEB_Surface& d, const ZEB_Surface* s) { d.StretchAdd(s, 0, 0, 3, 3, 0, 0, 4, 4); }, false},
        {"StretchAddScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.StretchAddScaled(s, 0, 0, 3, 3, 0, 0, 4, 4, 200); }, true},
        {"StretchSubScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.StretchSubScaled(s, 0, 0, 3, 3, 0, 0, 4, 4, 200); }, false},
        {"StretchMaxScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.StretchMaxScaled(s, 0, 0, 3, 3, 0, 0, 4, 4, 200); }, false},
        {"ZoomPut", [](ZEB_Surface& d, const ZEB_Surface* s) { d.ZoomPut(s, 2, 2, 1.0f); }, false},
        {"ZoomAdd", [](ZEB_Surface& d, const ZEB_Surface* s) { d.ZoomAdd(s, 2, 2, 1.0f); }, false},
        {"ZoomPutScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.ZoomPutScaled(s, 2, 2, 200, 1.0f); }, true},
        {"ZoomAddScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.ZoomAddScaled(s, 2, 2, 200, 1.0f); }, true},
        {"ZoomSubScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.ZoomSubScaled(s, 2, 2, 200, 1.0f); }, false},
        {"ZoomMaxScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.ZoomMaxScaled(s, 2, 2, 200, 1.0f); }, false},
        {"BlitPut", [](ZEB_Surface& d, const ZEB_Surface* s) { d.BlitPut(s, 0, 0); }, true},
        {"BlitAdd", [](ZEB_Surface& d, const ZEB_Surface* s) { d.BlitAdd(s, 0, 0); }, true},
        {"BlitPutScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.BlitPutScaled(s, 0, 0, 200); }, true},
        {"BlitAddScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.BlitAddScaled(s, 0, 0, 200); }, true},
        {"BlitMaxScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.BlitMaxScaled(s, 0, 0, 200); }, false},
        {"CenterPut", [](ZEB_Surface& d, const ZEB_Surface* s) { d.CenterPut(s, 2, 2); }, true},
        {"CenterAdd", [](ZEB_Surface& d, const ZEB_Surface* s) { d.CenterAdd(s, 2, 2); }, true},
        {"CenterPutScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.CenterPutScaled(s, 2, 2, 200); }, true},
        {"CenterAddScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.CenterAddScaled(s, 2, 2, 200); }, true},
        {"CenterMaxScaled", [](ZEB_Surface& d, const ZEB_Surface* s) { d.CenterMaxScaled(s, 2, 2, 200); }, false},
    };
    // Chosen so that drawing 0x80102030 shows in each blend. At alpha 200 its channels become 12,
    // 25 and 37: all above 5, so the maximum changes the pixel, and subtracting them takes it to
    // 0.
    const uint32_t dest = Rgb(5, 5, 5);
    for (const Case& c : cases) {
        for (const uint32_t value : {0u, 0x80102030u}) {
            ZEB_Surface src(4, 4), dst(4, 4);
            Fill(src, value);
            Fill(dst, dest);
            c.op(dst, &src);
            const bool drawn = value != 0 && c.drawsNegative;
            int changed = 0;
            for (int i = 0; i < 16; ++i) changed += dst.pixels[i] != dest;
            // The positions in the table cover the whole 4 x 4 destination, so either all 16
            // pixels change or none do; a partial count would mean a clipping or sampling error.
            EXPECT_EQ(changed, drawn ? 16 : 0) << c.name << " source 0x" << std::hex << value;
        }
    }
}

TEST(SurfaceBlits, SpritesPartlyOrWhollyOutside)
{
    ZEB_Surface src(4, 4);
    FillPositions(src);
    // x0 and y0 are where the sprite's top left corner falls before clipping, which is what
    // Sampled expects. They have no effect in the rows that use none.
    struct Case { const char* name; std::function<void(ZEB_Surface&)> op; int x0, y0; std::vector<int> cols, rows; };
    const std::vector<int> all = {0, 1, 2, 3}, none = {};
    // Several cases sit right on the edge: column 6 is the first one past a 6-wide destination,
    // and a 4-high sprite at -4 ends just above row 0. farOutside puts the position near both ends
    // of the int range. zoomHalf is 4 x 4 centred on (0, 6), hence its corner at (-2, 4). A
    // negative zoom factor draws nothing.
    const Case cases[] = {
        {"topLeftHalf", [&](ZEB_Surface& d) { d.BlitPut(&src, -2, -1); }, -2, -1, all, all},
        {"bottomRightHalf", [&](ZEB_Surface& d) { d.BlitPutScaled(&src, 4, 3, 256); }, 4, 3, all, all},
        {"outsideRight", [&](ZEB_Surface& d) { d.BlitPut(&src, 6, 0); }, 0, 0, none, none},
        {"outsideAbove", [&](ZEB_Surface& d) { d.BlitPutScaled(&src, 0, -4, 256); }, 0, 0, none, none},
        {"farOutside", [&](ZEB_Surface& d) { d.BlitPut(&src, 2147483600, -2147483600); }, 0, 0, none, none},
        // trunc(1 - 2.0) = -1 and trunc(5 - 2.0) = 3.
        {"centerHalf", [&](ZEB_Surface& d) { d.CenterPut(&src, 1, 5); }, -1, 3, all, all},
        {"centerOutside", [&](ZEB_Surface& d) { d.CenterAdd(&src, -2, 2); }, 0, 0, none, none},
        {"zoomHalf", [&](ZEB_Surface& d) { d.ZoomPut(&src, 0, 6, 1.0f); }, -2, 4, all, all},
        {"zoomOutside", [&](ZEB_Surface& d) { d.ZoomAdd(&src, 20, 2, 1.0f); }, 0, 0, none, none},
        {"zoomNegative", [&](ZEB_Surface& d) { d.ZoomPut(&src, 3, 3, -1.0f); }, 0, 0, none, none},
        {"stretchOutside", [&](ZEB_Surface& d) { d.StretchPut(&src, 0, 0, 3, 3, -9, 0, -5, 4); }, 0, 0, none, none},
    };
    for (const Case& c : cases) {
        ZEB_Surface dst(6, 6);
        Fill(dst, kBackground);
        c.op(dst);
        EXPECT_TRUE(SurfaceEquals(c.name, dst, Sampled(6, 6, kBackground, c.x0, c.y0, c.cols, c.rows)));
    }
}

TEST(SurfaceBlits, CenterTruncatesTowardZero)
{
    // A 3-wide sprite centred on 1: 1 - 1.5 = -0.5 truncates to 0, not -1.
    ZEB_Surface src(3, 3), dst(5, 5);
    FillPositions(src);
    Fill(dst, kBackground);
    dst.CenterPut(&src, 1, 4); // rows: trunc(4 - 1.5) = 2
    // Rounding down would start the sprite at column -1, lose its first column and show samples 1
    // and 2 in columns 0 and 1.
    EXPECT_TRUE(SurfaceEquals("centerTrunc", dst, Sampled(5, 5, kBackground, 0, 2, {0, 1, 2}, {0, 1, 2})));
}

TEST(SurfaceBlits, SamplesOutsideTheSourceAreSkipped)
{
    ZEB_Surface src(4, 4);
    FillPositions(src);
    struct Case { const char* name; std::function<void(ZEB_Surface&)> op; std::vector<uint32_t> want; };
    const uint32_t B = 0; // black destination: every blend then shows the source sample
    // Same colours as FillPositions. With the + 1 no sample equals B, so a skipped pixel stands
    // out from a drawn one.
    auto P = [](int x, int y) { return Rgb(x + 1, y + 1, 0); };
    // The destination is one row high, so the vertical walk takes a single step before it is used:
    // source rows 0 to 1 show row 1, and 3 to 4 ask for row 4. reversed steps by -1 from 3 and
    // gets 2, 1, 0, then -1 to -3, which are skipped. farRight steps by 15000. Positions are 16.16
    // fixed point in 32 bits, so the whole part runs from -32768 to 32767 and wraps beyond that.
    const Case cases[] = {
        // Columns 1..7 of a 4-wide source: samples 4..7 are not there.
        {"pastRight", [&](ZEB_Surface& d) { d.StretchPut(&src, 0, 0, 7, 0, 0, 0, 7, 1); },
         {P(1, 0), P(2, 0), P(3, 0), B, B, B, B, B}},
        // Step 1 from -4: samples -3 .. 2, row 1.
        {"beforeLeft", [&](ZEB_Surface& d) { d.StretchAdd(&src, -4, 0, 2, 1, 0, 0, 6, 1); },
         {B, B, B, P(0, 1), P(1, 1), P(2, 1), B, B}},
        // Row -1 (the walk advances from -2 before use) and row 4 do not exist.
        {"rowAbove", [&](ZEB_Surface& d) { d.StretchPut(&src, 0, -2, 3, -1, 0, 0, 4, 1); }, {B, B, B, B, B, B, B, B}},
        {"rowBelow", [&](ZEB_Surface& d) { d.StretchAddScaled(&src, 0, 3, 3, 4, 0, 0, 4, 1, 256); },
         {B, B, B, B, B, B, B, B}},
        // Walking right to left past column 0.
        {"reversed", [&](ZEB_Surface& d) { d.StretchMaxScaled(&src, 3, 2, -3, 2, 0, 0, 6, 1, 256); },
         {P(2, 2), P(1, 2), P(0, 2), B, B, B, B, B}},
        // Samples far beyond the source.
        {"farRight", [&](ZEB_Surface& d) { d.StretchPut(&src, 0, 0, 30000, 0, 0, 0, 2, 1); }, {B, B, B, B, B, B, B, B}},
        // 65530 << 16 wraps to -6 << 16: samples -5 .. 2, as the 32-bit walk gives them.
        {"wrappedStart", [&](ZEB_Surface& d) { d.StretchPut(&src, 65530, 0, 65538, 0, 0, 0, 8, 1); },
         {B, B, B, B, B, P(0, 0), P(1, 0), P(2, 0)}},
        // 32766 << 16 + steps of one pixel overflows the accumulator mid-row.
        {"wrapMidRow", [&](ZEB_Surface& d) { d.StretchPut(&src, 32766, 0, 32770, 0, 0, 0, 4, 1); },
         {B, B, B, B, B, B, B, B}},
        // A zoom whose top half is clipped: destination row 0 is the walk's fifth
        // row, 5 x 3/8 = 1.875, so source row 1.
        {"zoomClippedRows", [&](ZEB_Surface& d) { d.ZoomPut(&src, 4, 0, 2.0f); },
         {P(0, 1), P(0, 1), P(1, 1), P(1, 1), P(1, 1), P(2, 1), P(2, 1), P(3, 1)}},
    };
    for (const Case& c : cases) {
        // Eight columns wide for all cases; where the blit covers fewer, the rest of want is B
        // because nothing touches it.
        ZEB_Surface dst(8, 1);
        Fill(dst, B);
        c.op(dst);
        EXPECT_TRUE(SurfaceEquals(c.name, dst, c.want));
    }
}

TEST(SurfaceBlits, MissingSurfacesDrawNothing)
{
    // empty has neither size nor pixels. As a source it must behave like a null pointer, in the
    // plain, stretched and centred blits alike.
    ZEB_Surface src(4, 4), empty, dst(4, 4);
    FillPositions(src);
    Fill(dst, kBackground);
    dst.BlitPut(nullptr, 0, 0);
    dst.BlitPut(&empty, 0, 0);
    dst.StretchPut(&empty, 0, 0, 3, 3, 0, 0, 4, 4);
    dst.ZoomAdd(nullptr, 2, 2, 1.0f);
    dst.CenterPut(&empty, 2, 2);
    EXPECT_TRUE(SurfaceEquals("missing", dst, std::vector<uint32_t>(16, kBackground)));
    // The other way round: a destination without pixels has nowhere to draw, and the call must not
    // give it any.
    empty.BlitPut(&src, 0, 0);
    empty.ZoomPut(&src, 0, 0, 1.0f);
    EXPECT_EQ(empty.pixels, nullptr);
}

TEST(SurfaceBlits, BlitOntoItsOwnSurfaceReadsWhatItHasWritten)
{
    // Columns 1 to 39 take columns 0 to 38 of the same row at full strength, in
    // order: each adds the column just written, so the row counts 1, 2, 3 ...
    ZEB_Surface s(40, 1);
    Fill(s, 0x000001);
    s.StretchAddScaled(&s, -1, -1, 38, 0, 1, 0, 40, 1, 256);
    std::vector<uint32_t> want(40);
    for (int x = 0; x < 40; ++x) want[x] = static_cast<uint32_t>(x + 1);
    EXPECT_TRUE(SurfaceEquals("own-surface", s, want));
}

TEST(SurfaceBlits, ZoomDrawnRowBandByRowBandIsTheWholeZoom)
{
    // Zooms that shrink and grow, cut by the surface's edges and centred above,
    // below or beside a band (where a shifted centre would truncate the other way);
    // bands of 1, 3 and 7 rows, and windows past the surface's edges.
    ZEB_Surface src(7, 5);
    PaintNoise(src);
    src.pixels[8] = 0; // a transparent sample
    struct Case {
        int cx, cy;
        float zoom;
        unsigned alpha;
    };
    const Case cases[] = {
        {9, 10, 0.64f, 81}, {3, 1, 2.3f, 200}, {10, 22, 1.7f, 255}, {0, 0, 3.1f, 300}, {18, 11, 0.3f, 128}};
    for (const Case& c : cases) {
        ZEB_Surface whole(20, 23);
        PaintSequence(whole, 0x102030, 0x030201);
        ZEB_Surface banded(20, 23);
        PaintSequence(banded, 0x102030, 0x030201);
        whole.ZoomAddScaled(&src, c.cx, c.cy, c.alpha, c.zoom);
        for (int rows : {1, 3, 7}) {
            ZEB_Surface band(20, 23);
            PaintSequence(band, 0x102030, 0x030201);
            for (int top = -rows; top < 23 + rows; top += rows)
                band.ZoomAddScaledRows(&src, c.cx, c.cy, c.alpha, c.zoom, top, top + rows);
            const std::string name = "bands-" + std::to_string(c.cx) + "-" + std::to_string(rows);
            EXPECT_TRUE(SurfaceEquals(name.c_str(), band, PixelsOf(whole))) << name;
        }
        // One band alone writes its rows as the whole zoom does, and no others.
        banded.ZoomAddScaledRows(&src, c.cx, c.cy, c.alpha, c.zoom, 4, 13);
        ZEB_Surface want(20, 23);
        PaintSequence(want, 0x102030, 0x030201);
        std::copy(whole.pixels + 4 * 20, whole.pixels + 13 * 20, want.pixels + 4 * 20);
        EXPECT_TRUE(SurfaceEquals("one-band", banded, PixelsOf(want))) << c.cx << "," << c.cy;
    }
}
