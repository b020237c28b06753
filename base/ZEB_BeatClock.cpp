// The beat clock's state, read through the beat grid at MusicTempo.
#include "base/ZEB_BeatClock.h"

#include "base/ZEB_Clock.h"

#include <cstdint>

double MusicTempo = 140.0;
int MusicStartTick = 0;
int BeatPattern = 0;
int BeatRow = 0;
int BeatFraction = 0;

BeatPosition BeatPositionAt(uint32_t ticks)
{
    return BeatPositionAt(ticks, MusicTempo);
}

void ResetBeatClock()
{
    // Repeats the initialisers above, so a changed default must change in both places.
    MusicTempo = 140.0;
    MusicStartTick = 0;
    BeatPattern = BeatRow = BeatFraction = 0;
}

void UpdateBeatClock()
{
    SetBeatClockAt(TicksSince(MusicStartTick));
}

void SetBeatClockAt(uint32_t ticks)
{
    // At 140 beats a minute, 100 ticks are 2 s or 37.33 rows: pattern 0, row 37, fraction 85.
    const BeatPosition position = BeatPositionAt(ticks);
    BeatPattern = position.pattern;
    BeatRow = position.row;
    BeatFraction = position.fraction;
}
