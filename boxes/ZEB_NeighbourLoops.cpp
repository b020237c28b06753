// The four-neighbour blur. Apart from its input a row is one loop the compiler
// vectorises. In place each pixel reads the blurred pixels to its left and above
// it, a chain along the row: a group of rows goes through as a skewed wave, row r
// of the group one pixel behind row r - 1, so that every step blurs one pixel of
// each row, all of whose inputs are final (left and above) or still untouched
// (right and below), as in the row-by-row order.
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

inline void WaveInPlace(uint32_t* pixels, int first, int count, int begin, int end)
{
    for (int step = begin; step < end + count - 1; ++step) {
        for (int r = 0; r < count; ++r) {
            const int x = step - r;
            if (x < begin || x >= end) continue;
            uint32_t* row = pixels + (first + r) * ScreenWidth;
            row[x] = Average(row, x);
        }
    }
}

// Whole rows: the bounds are constants the compiler builds the loop around.
void RowsInPlace(uint32_t* pixels, int first, int count)
{
    WaveInPlace(pixels, first, count, 1, ScreenWidth - 1);
}

void ColumnsInPlace(uint32_t* pixels, int first, int count, int begin, int end)
{
    WaveInPlace(pixels, first, count, begin, end);
}

} // namespace

const ZEB_NeighbourLoops ZEB_THIS_COPY(ZEB_NeighbourLoops) = {RowApart, RowsInPlace, ColumnsInPlace};
