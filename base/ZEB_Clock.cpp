// The tick source: a steady wall clock counted in 1/50 s ticks, replaceable by
// any ZEB_TickSource (tests and the offline renderer install a virtual clock).
#include "base/ZEB_Clock.h"

#include "base/ZEB_Services.h"

#include <chrono>
#include <cmath>

namespace {

int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ZEB_TickSource& DefaultClock()
{
    static ZEB_WallClock clock; // starts at the first TickCount
    return clock;
}

} // namespace

ZEB_WallClock::ZEB_WallClock() : startNanoseconds(SteadyNanoseconds()) {}

void ZEB_WallClock::Restart()
{
    startNanoseconds = SteadyNanoseconds();
}

int32_t ZEB_WallClock::Ticks()
{
    constexpr int64_t nanosecondsPerTick = 1000000000 / TicksPerSecond;
    const int64_t ticks = (SteadyNanoseconds() - startNanoseconds) / nanosecondsPerTick;
    // Like a 32-bit hardware counter, wraps after about 2.7 years.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ticks)));
}

int32_t TickCount()
{
    ZEB_TickSource* clock = Services().clock;
    return clock != nullptr ? clock->Ticks() : DefaultClock().Ticks();
}

uint32_t TicksSince(int32_t zero)
{
    return static_cast<uint32_t>(TickCount()) - static_cast<uint32_t>(zero);
}

int32_t TicksAgo(int32_t ticks)
{
    return static_cast<int32_t>(static_cast<uint32_t>(TickCount()) - static_cast<uint32_t>(ticks));
}

bool TickWithin(uint32_t ticks, double seconds)
{
    return static_cast<double>(ticks) * SecondsPerTick <= seconds;
}

int32_t LastTickWithin(double seconds)
{
    constexpr int32_t mostTicks = 2000000000;
    if (!(seconds > 0.0)) return 0;
    const double estimate = std::floor(seconds / SecondsPerTick);
    int32_t last = estimate > mostTicks ? mostTicks : static_cast<int32_t>(estimate);
    // The division may land a tick off either way; the rule itself decides.
    while (last > 0 && !TickWithin(static_cast<uint32_t>(last), seconds)) --last;
    while (last < mostTicks && TickWithin(static_cast<uint32_t>(last) + 1, seconds)) ++last;
    return last;
}
