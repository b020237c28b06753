// Four-neighbour average blur: per channel the sum of the pixels above, below, left
// and right, divided by 4, formed on whole words with three masks.
#include "boxes/ZEB_NeighbourBlur.h"

#include "base/ZEB_Workers.h"

#include <cstdio>

void ZEB_BoxBlur::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    std::fputs("** ZEB_BoxBlur::Trace\n", stdout);
    if (!GatesOpen(functions, 0, 1)) return;
    ZEB_Surface* input = Input(inputs, 0);
    if (!HasScreenSize(output) || !HasScreenSize(input)) return;

    const uint32_t* src = input->pixels;
    uint32_t* dst = output->pixels;
    // Into its own input, each row reads the row above as already blurred.
    constexpr int64_t RowNanoseconds = 1'400; // one row blurred, on one core
    ForEachIndexIf(input != output, ScreenHeight - 2, RowNanoseconds, [&](int i) {
        const int y = i + 1;
        const uint32_t* row = src + y * ScreenWidth;
        uint32_t* out = dst + y * ScreenWidth;
        for (int x = 1; x < ScreenWidth - 1; ++x) {
            const uint32_t up = row[x - ScreenWidth], down = row[x + ScreenWidth], left = row[x - 1],
                           right = row[x + 1];
            const uint32_t blue = (((up & 0x0000FF) + (down & 0x0000FF) + (left & 0x0000FF) + (right & 0x0000FF)) >> 2) & 0x0000FF;
            const uint32_t green = (((up & 0x00FF00) + (down & 0x00FF00) + (left & 0x00FF00) + (right & 0x00FF00)) >> 2) & 0x00FF00;
            const uint32_t red = (((up & 0xFF0000) + (down & 0xFF0000) + (left & 0xFF0000) + (right & 0xFF0000)) >> 2) & 0xFF0000;
            out[x] = red | green | blue;
        }
    });
}
