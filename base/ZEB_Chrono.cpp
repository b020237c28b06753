// ZEB_Chrono: the stopwatch over TickCount.
#include "base/ZEB_Chrono.h"

#include "base/ZEB_Clock.h"

ZEB_Chrono::ZEB_Chrono() : startTick(TickCount()) {}

void ZEB_Chrono::Reset()
{
    // Nothing accumulates: Elapsed works from startTick alone, so moving it restarts the count
    // from zero.
    startTick = TickCount();
}

double ZEB_Chrono::Elapsed()
{
    return static_cast<double>(TicksSince(startTick)) * SecondsPerTick;
}
