// The beat grid: tracker rows, eight to a beat and 64 to a pattern, counted from
// the beat clock's zero at a tempo in beats a minute, and every conversion between
// ticks, seconds, rows and patterns. The beat clock (ZEB_BeatClock.h) reads its
// positions here, and so do the timeline's ruler, the transport's and the key
// editor's moves, the keys functions, ZEB_FnctTracker and the overlay, so that a
// row and a pattern begin at the same tick for all of them. Rows are counted in
// single precision, as the beat clock counts them: those are the rows the picture
// shows.
#pragma once

#include <cstdint>

constexpr int RowsPerBeat = 8;
constexpr int RowsPerPattern = 64;
constexpr int LastRowOfPattern = RowsPerPattern - 1;
static_assert((RowsPerPattern & LastRowOfPattern) == 0, "a row within its pattern is a mask away");

// A row index counts rows from the zero: pattern x RowsPerPattern + row (0 or more).
constexpr int64_t PatternStartRow(int64_t pattern)
{
    return pattern * RowsPerPattern;
}
constexpr int64_t PatternOfRow(int64_t rowIndex)
{
    return rowIndex / RowsPerPattern;
}
constexpr int RowInPattern(int64_t rowIndex)
{
    return static_cast<int>(rowIndex % RowsPerPattern);
}

// The beat clock's seconds ticks after its zero: ticks x 0.02 in single precision.
float BeatSecondsAt(uint32_t ticks);
// The beat clock's row count seconds after its zero: the product seconds x tempo x
// 2/15 (8 rows a beat over 60 seconds a minute, 2/15 in single precision) formed in
// double and rounded to single precision.
float RowsAtSeconds(float seconds, double tempo);
// The row position seconds after the zero in double, seconds x tempo / 7.5, as the
// keys functions read their keys, kept within the row RowsAtSeconds counts: where
// the two round to either side of a row's start, the beat clock's row holds.
double RowPositionAtSeconds(float seconds, double tempo);

struct BeatPosition {
    int pattern = 0;  // rows / 64, truncated
    int row = 0;      // 0 to 63
    int fraction = 0; // 256ths of the row, 0 to 255
};
// The beat clock's reading ticks after its zero at tempo.
BeatPosition BeatPositionAt(uint32_t ticks, double tempo);
// The row index of that reading: pattern x 64 + row.
int64_t RowIndexAt(uint32_t ticks, double tempo);

// The first tick at which the beat clock at tempo reads rowIndex or later; 0 for a
// negative index, -1 when it never gets there (a tempo of 0 or less, or later than
// a 32-bit tick count reaches).
int32_t FirstTickOfRow(int64_t rowIndex, double tempo);
// The first tick of pattern at tempo (FirstTickOfRow of its row 0).
int32_t PatternStartTick(int64_t pattern, double tempo);
// A pattern's length in seconds at tempo, for scales: 60 x 64 / (8 x tempo). Where
// a pattern begins is PatternStartTick.
double PatternSeconds(double tempo);
