// The beat clock. Every step keeps its own precision (single or double) so the
// positions, and the pictures that follow them, match to the bit.
#include "base/ZEB_BeatClock.h"

#include "base/ZEB_Clock.h"
#include "base/ZEB_Math.h"

#include <cstdint>

double MusicTempo = 140.0;
int MusicStartTick = 0;
int BeatPattern = 0;
int BeatRow = 0;
int BeatFraction = 0;

BeatPosition BeatPositionAt(uint32_t ticks)
{
    const float seconds = static_cast<float>(ticks) * SecondsPerTickSingle;
    // 0.13333334028720856 is 2/15 in single precision widened: seconds x tempo x 8 / 60.
    const float rows = static_cast<float>(static_cast<double>(seconds) * MusicTempo * 0.13333334028720856);
    // Conversions saturate instead of overflowing, for a tempo read from the
    // configuration that is absurdly large (or NaN).
    BeatPosition position;
    position.pattern = TruncToInt(rows * 0.015625f);
    position.row = TruncToInt(rows - static_cast<float>(WrapMul(position.pattern, 64))) & 63;
    // Only the row is taken away: the pattern part is a multiple of 256 the mask removes.
    position.fraction = TruncToInt((rows - static_cast<float>(position.row)) * 256.0f) & 255;
    return position;
}

void ResetBeatClock()
{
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
    const BeatPosition position = BeatPositionAt(ticks);
    BeatPattern = position.pattern;
    BeatRow = position.row;
    BeatFraction = position.fraction;
}
