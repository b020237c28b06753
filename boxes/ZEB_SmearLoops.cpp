// The vertical smears: every column is independent, so a row of them is one loop
// that the compiler vectorises across the columns.
#include "boxes/ZEB_SmearLoops.h"

#include "base/ZEB_Screen.h"

namespace {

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

const ZEB_SmearLoops ZEB_THIS_COPY(ZEB_SmearLoops) = {Columns, ColumnsShaped};
