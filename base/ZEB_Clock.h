// Time enters the program only here. TickCount() counts 1/50 s ticks since the
// program started, from the clock of the installed services (base/ZEB_Services.h):
// the player installs a wall clock, tests and the offline renderer a virtual clock
// they set by hand. Beside it, the
// words every part counts demo time in: the tick rate, a tick's length in seconds,
// a demo's length and the last tick that still shows within it.
#pragma once

#include <atomic>
#include <cstdint>

constexpr int32_t TicksPerSecond = 50;
// A tick's length as the stopwatch and the beat clock count it: 0.02 in single
// precision, and that value widened to double (so 50 ticks read as 0.99999998 s).
constexpr float SecondsPerTickSingle = 0.02f;
constexpr double SecondsPerTick = static_cast<double>(SecondsPerTickSingle);
static_assert(SecondsPerTick == 0.019999999552965164);

// A demo lasts this long unless its settings give another length, which may be at
// most a day.
constexpr double DefaultDemoSeconds = 283.0;
constexpr double LongestDemoSeconds = 86400.0;

// Whether a frame ticks after the demo's start still shows in a demo seconds long:
// its stopwatch reading, ticks x SecondsPerTick, is not above seconds. So 14150
// ticks still show in 283 s, 14151 end the run.
bool TickWithin(uint32_t ticks, double seconds);
// The last tick that shows in a demo seconds long (0 for lengths under a tick,
// at most 2e9).
int32_t LastTickWithin(double seconds);

class ZEB_TickSource {
public:
    virtual ~ZEB_TickSource() = default;
    virtual int32_t Ticks() = 0;
    // Back to tick 0 (a demo's opening, in the programs that run one after another).
    virtual void Restart() = 0;
};

// Wall-clock time at 50 ticks per second since the source was made.
class ZEB_WallClock : public ZEB_TickSource {
public:
    ZEB_WallClock();
    int32_t Ticks() override;
    void Restart() override;

private:
    int64_t startNanoseconds;
};

// A clock that only moves when told to.
class ZEB_VirtualClock : public ZEB_TickSource {
public:
    // Atomic: a thread loading beside the running engine reads the clock too.
    int32_t Ticks() override { return ticks.load(std::memory_order_relaxed); }
    void Restart() override { ticks.store(0, std::memory_order_relaxed); }
    void Set(int32_t value) { ticks.store(value, std::memory_order_relaxed); }
    void Advance(int32_t delta)
    {
        ticks.store(static_cast<int32_t>(static_cast<uint32_t>(Ticks()) + static_cast<uint32_t>(delta)),
                    std::memory_order_relaxed);
    }

private:
    std::atomic<int32_t> ticks{0};
};

// The installed clock's ticks; without one, a wall clock's started at its first use.
int32_t TickCount();
// Ticks from tick zero to now, as an unsigned difference: a counter that wrapped
// reads as a long time, never as a negative one.
uint32_t TicksSince(int32_t zero);
// The tick count ticks ago: the zero of a clock that reads ticks now.
int32_t TicksAgo(int32_t ticks);
