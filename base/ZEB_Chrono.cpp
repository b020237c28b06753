// ZEB_Chrono: the stopwatch over TickCount.
#include "base/ZEB_Chrono.h"

#include "base/ZEB_Clock.h"

#include <cstdint>

// Keeps only the tick it started at; each reading subtracts that from the current tick, so reading
// never disturbs the count.
ZEB_Chrono::ZEB_Chrono() : startTick(TickCount()) {}

void ZEB_Chrono::Reset()
{
    startTick = TickCount();
}

double ZEB_Chrono::Elapsed()
{
    const uint32_t ticks = static_cast<uint32_t>(TickCount()) - static_cast<uint32_t>(startTick);
    return static_cast<double>(ticks) * SecondsPerTick;
}
