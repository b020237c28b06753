// Four-neighbour average blur: per channel the sum of the pixels above, below, left
// and right, divided by 4, formed on whole words with three masks.
#include "boxes/ZEB_NeighbourBlur.h"

#include "boxes/ZEB_NeighbourLoops.h"

#include "base/ZEB_CodeCopy.h"
#include "base/ZEB_Screen.h"
#include "base/ZEB_Workers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <thread>

namespace {
// Main thread only, as every Trace.
bool TraceCounted = false;
int64_t TraceCount = 0;

// One row blurred, on one core, from another surface (a loop of whole vectors:
// the picture takes about 35 us, which stays on one thread) and in place.
constexpr int64_t RowNanoseconds = 140;
constexpr int64_t InPlaceRowNanoseconds = 525;

// In place, bands of rows go down the picture together, each a few columns behind
// the band above it. Within a band, columns are taken a block at a time, each row
// of the band over the block from the top down: a pixel is then blurred after its
// left and upper neighbours and before its right and lower ones, which is all the
// row-by-row order asks. A band starts a block once the band above has finished
// that block: its first row then reads the blurred row above it, and the band above
// has read, as its lower neighbours, the pixels the block replaces.
constexpr int Bands = 16;
constexpr int BlockColumns = 64;

void BlurInPlace(const ZEB_NeighbourLoops& loops, uint32_t* pixels)
{
    constexpr int Rows = ScreenHeight - 2; // rows 1 to 254
    // On one thread, one band of whole rows.
    const bool split = ThreadsForWork(Bands, InPlaceRowNanoseconds * Rows / Bands) > 1;
    const int bands = split ? Bands : 1;
    const int blockColumns = split ? BlockColumns : ScreenWidth - 2;
    // Blocks of each band finished, published with release, read with acquire.
    std::array<std::atomic<int>, Bands> blocksDone{};
    // Bands are handed out in order whatever index a thread is given, so that a
    // band only ever waits for one that a running thread holds.
    std::atomic<int> nextBand{0};
    ForEachIndex(bands, InPlaceRowNanoseconds * Rows / bands, [&](int) {
        const int band = nextBand.fetch_add(1, std::memory_order_relaxed);
        const int top = 1 + band * Rows / bands, bottom = 1 + (band + 1) * Rows / bands;
        for (int block = 0, begin = 1; begin < ScreenWidth - 1; ++block, begin += blockColumns) {
            const int end = std::min(begin + blockColumns, ScreenWidth - 1);
            if (band > 0)
                for (int spins = 0; blocksDone[band - 1].load(std::memory_order_acquire) <= block; ++spins)
                    spins < 1000 ? PauseWhileSpinning() : std::this_thread::yield();
            split ? loops.columnsInPlace(pixels, top, bottom - top, begin, end)
                  : loops.rowsInPlace(pixels, top, bottom - top);
            blocksDone[band].store(block + 1, std::memory_order_release);
        }
    });
}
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
        ForEachIndex(ScreenHeight - 2, RowNanoseconds,
                     [&](int i) { loops.rowApart(input->pixels, output->pixels, i + 1); });
        return;
    }
    // Into its own input, each pixel reads the pixels left of it and above it
    // already blurred, those right of it and below it not yet: BlurInPlace keeps
    // that order on several threads.
    BlurInPlace(loops, output->pixels);
}
