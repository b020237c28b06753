// The beat clock: the time since the soundtrack started, as tracker positions
// (pattern of 64 rows, row, 256ths of a row) at the soundtrack's tempo, with
// eight rows per beat; the grid and its conversions are in ZEB_BeatGrid.h.
// Program-wide state, main thread only.
#pragma once

#include "base/ZEB_BeatGrid.h"

#include <cstdint>

// Written by the soundtrack start.
extern double MusicTempo;  // beats per minute, 140.0 until the configuration says otherwise
extern int MusicStartTick; // tick count of the first sound; 0 (program start) when none plays

// Written by UpdateBeatClock, read by the beat-driven functions.
extern int BeatPattern;  // rows elapsed / 64
extern int BeatRow;      // 0 to 63
extern int BeatFraction; // 0 to 255

// The clock's reading ticks (1/50 s) after its zero, at MusicTempo.
BeatPosition BeatPositionAt(uint32_t ticks);

// Back to the state a fresh process starts with: 140 beats a minute, its zero at
// tick 0, every position 0. For the opening of a demo.
void ResetBeatClock();

// Recomputes the three positions from TickCount; once per frame, before the
// functions are updated.
void UpdateBeatClock();
// Sets the three positions to the clock's reading ticks after its zero.
void SetBeatClockAt(uint32_t ticks);
