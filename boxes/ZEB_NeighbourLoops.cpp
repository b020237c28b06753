// The four-neighbour blur. Apart from its input a row is one loop the compiler
// vectorises. In place each pixel reads the blurred pixels to its left and above
// it, a chain along the row: the row's upper, lower and right neighbours, final or
// still untouched, are summed first for the whole row (a loop the compiler
// vectorises), and the chain then only adds the pixel just blurred to each sum,
// all three channels in one 64-bit word.
#include "boxes/ZEB_NeighbourLoops.h"

#include "base/ZEB_Screen.h"

namespace {

// Per channel the sum of the four neighbours of row[x], divided by 4, on whole words.
inline uint32_t Average(const uint32_t* row, int x)
{
    const uint32_t up = row[x - ScreenWidth], down = row[x + ScreenWidth], left = row[x - 1], right = row[x + 1];
    const uint32_t blue = (((up & 0x0000FF) + (down & 0x0000FF) + (left & 0x0000FF) + (right & 0x0000FF)) >> 2) &
                          0x0000FF;
    const uint32_t green = (((up & 0x00FF00) + (down & 0x00FF00) + (left & 0x00FF00) + (right & 0x00FF00)) >> 2) &
                           0x00FF00;
    const uint32_t red = (((up & 0xFF0000) + (down & 0xFF0000) + (left & 0xFF0000) + (right & 0xFF0000)) >> 2) &
                         0xFF0000;
    return red | green | blue;
}

void RowApart(const uint32_t* __restrict source, uint32_t* __restrict destination, int y)
{
    const uint32_t* row = source + y * ScreenWidth;
    uint32_t* out = destination + y * ScreenWidth;
    for (int x = 1; x < ScreenWidth - 1; ++x) out[x] = Average(row, x);
}

// A pixel's channels spread into 16-bit fields (blue, green, red): four of them
// add without a carry between channels.
inline uint64_t Spread(uint32_t pixel)
{
    return (pixel & 0xFFu) | static_cast<uint64_t>(pixel & 0xFF00u) << 8 |
           static_cast<uint64_t>(pixel & 0xFF0000u) << 16;
}

inline uint32_t Packed(uint64_t fields)
{
    return static_cast<uint32_t>((fields & 0xFFu) | (fields >> 8 & 0xFF00u) | (fields >> 16 & 0xFF0000u));
}

// Of each field of a sum of four spread pixels divided by 4, the channel: the bits
// the shift brings down from the field above fall outside it.
constexpr uint64_t ChannelFields = 0x0000'00FF'00FF'00FFull;

inline void ChainInPlace(uint32_t* pixels, int first, int count, int begin, int end)
{
    uint64_t others[ScreenWidth]; // per pixel, its upper, lower and right neighbours
    for (int r = 0; r < count; ++r) {
        uint32_t* row = pixels + (first + r) * ScreenWidth;
        const uint32_t* above = row - ScreenWidth;
        const uint32_t* below = row + ScreenWidth;
        for (int x = begin; x < end; ++x) others[x] = Spread(above[x]) + Spread(below[x]) + Spread(row[x + 1]);
        uint64_t left = Spread(row[begin - 1]);
        for (int x = begin; x < end; ++x) {
            left = (others[x] + left) >> 2 & ChannelFields;
            row[x] = Packed(left);
        }
    }
}

// Whole rows: the bounds are constants the compiler builds the loop around.
void RowsInPlace(uint32_t* pixels, int first, int count)
{
    ChainInPlace(pixels, first, count, 1, ScreenWidth - 1);
}

void ColumnsInPlace(uint32_t* pixels, int first, int count, int begin, int end)
{
    ChainInPlace(pixels, first, count, begin, end);
}

} // namespace

const ZEB_NeighbourLoops ZEB_THIS_COPY(ZEB_NeighbourLoops) = {RowApart, RowsInPlace, ColumnsInPlace};
