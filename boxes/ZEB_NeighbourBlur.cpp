// Four-neighbour average blur: per channel the sum of the pixels above, below, left
// and right, divided by 4, formed on whole words with three masks.
#include "boxes/ZEB_NeighbourBlur.h"

#include "boxes/ZEB_NeighbourLoops.h"

#include "base/ZEB_CodeCopy.h"
#include "base/ZEB_Screen.h"
#include "base/ZEB_Workers.h"

#include <algorithm>
#include <cstdio>

namespace {
// Main thread only, as every Trace.
bool TraceCounted = false;
int64_t TraceCount = 0;
} // namespace

void SetBoxBlurTraceCounted(bool counted)
{
    if (counted && !TraceCounted) TraceCount = 0;
    TraceCounted = counted;
}

int64_t CountedBoxBlurTraces()
{
    return TraceCount;
}

void ZEB_BoxBlur::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    if (TraceCounted)
        ++TraceCount;
    else
        std::printf("%s\n", BoxBlurTraceLine);
    if (!GatesOpen(functions, Gates)) return;
    ZEB_Surface* input = Input(inputs, 0);
    if (!HasScreenSize(output) || !HasScreenSize(input)) return;

    const ZEB_NeighbourLoops& loops = ZEB_COPY_IN_USE(ZEB_NeighbourLoops);
    if (input != output) {
        constexpr int64_t RowNanoseconds = 1'400; // one row blurred, on one core
        ForEachIndex(ScreenHeight - 2, RowNanoseconds,
                     [&](int i) { loops.rowApart(input->pixels, output->pixels, i + 1); });
        return;
    }
    // Into its own input, each row reads the row above as already blurred.
    for (int first = 1; first < ScreenHeight - 1; first += NeighbourRowGroup)
        loops.rowsInPlace(output->pixels, first, std::min(NeighbourRowGroup, ScreenHeight - 1 - first));
}
