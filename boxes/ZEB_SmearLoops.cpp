// The smears. Vertically every column is independent, so a row of them is one loop
// that the compiler vectorises across the columns; horizontally a group of rows
// is smeared side by side, one pixel of each row per step.
#include "boxes/ZEB_SmearLoops.h"

#include "base/ZEB_Screen.h"

namespace {

void Rows(uint32_t* pixels, int first, ZEB_SmearWeights w)
{
    uint32_t* rows[SmearRowGroup];
    uint32_t previous[SmearRowGroup];
    for (int r = 0; r < SmearRowGroup; ++r) {
        rows[r] = pixels + (first + r) * ScreenWidth;
        rows[r][0] = previous[r] = 0;
    }
    for (int x = 1; x < ScreenWidth; ++x)
        for (int r = 0; r < SmearRowGroup; ++r)
            rows[r][x] = previous[r] = Smear(previous[r], rows[r][x], w.current, w.previous);
}

void Columns(uint32_t* pixels, ZEB_SmearWeights w)
{
    for (int x = 0; x < ScreenWidth; ++x) pixels[x] = 0;
    for (int y = 1; y < ScreenHeight; ++y) {
        const uint32_t* above = pixels + (y - 1) * ScreenWidth;
        uint32_t* row = pixels + y * ScreenWidth;
        for (int x = 0; x < ScreenWidth; ++x) row[x] = Smear(above[x], row[x], w.current, w.previous);
    }
}

void ColumnsShaped(uint32_t* pixels, const ZEB_SmearWeights* w)
{
    for (int x = 0; x < ScreenWidth; ++x) pixels[x] = 0;
    for (int y = 1; y < ScreenHeight; ++y) {
        const uint32_t* above = pixels + (y - 1) * ScreenWidth;
        uint32_t* row = pixels + y * ScreenWidth;
        for (int x = 0; x < ScreenWidth; ++x) row[x] = Smear(above[x], row[x], w[x].current, w[x].previous);
    }
}

} // namespace

const ZEB_SmearLoops ZEB_THIS_COPY(ZEB_SmearLoops) = {Rows, Columns, ColumnsShaped};
