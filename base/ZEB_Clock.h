// Time enters the program only here. TickCount() counts 1/50 s ticks since the
// program started, from an injectable source: the player installs a wall clock,
// tests and the offline renderer a virtual clock they set by hand.
#pragma once

#include <cstdint>

// The demo clock's rate: a tick is 1/50 s.
constexpr int32_t TicksPerSecond = 50;

class ZEB_TickSource {
public:
    virtual ~ZEB_TickSource() = default;
    virtual int32_t Ticks() = 0;
};

// Wall-clock time at 50 ticks per second since the source was made.
class ZEB_WallClock : public ZEB_TickSource {
public:
    ZEB_WallClock();
    int32_t Ticks() override;
private:
    int64_t startNanoseconds;
};

// A clock that only moves when told to.
class ZEB_VirtualClock : public ZEB_TickSource {
public:
    int32_t Ticks() override { return ticks; }
    void Set(int32_t value) { ticks = value; }
    void Advance(int32_t delta) { ticks = static_cast<int32_t>(static_cast<uint32_t>(ticks) + static_cast<uint32_t>(delta)); }
private:
    int32_t ticks = 0;
};

// Installs the source TickCount reads (not owned; must outlive its use).
// Until one is installed, or after null is installed, TickCount reads a wall
// clock started at its first use.
void SetTickSource(ZEB_TickSource* source);

int32_t TickCount();
