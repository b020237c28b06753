// The beat grid's conversions. Each keeps the precision (single or double) of the
// clock it stands for, so that positions, and the pictures that follow them, match
// to the bit.
#include "base/ZEB_BeatGrid.h"

#include "base/ZEB_Clock.h"
#include "base/ZEB_Math.h"

#include <algorithm>
#include <cmath>

float BeatSecondsAt(uint32_t ticks)
{
    return static_cast<float>(ticks) * SecondsPerTickSingle;
}

float RowsAtSeconds(float seconds, double tempo)
{
    // 0.13333334028720856 is 2/15 in single precision widened: seconds x tempo x 8 / 60.
    return static_cast<float>(static_cast<double>(seconds) * tempo * 0.13333334028720856);
}

double RowPositionAtSeconds(float seconds, double tempo)
{
    // 60 seconds a minute over 8 rows a beat, one division as written.
    constexpr double secondsPerMinuteOverRowsPerBeat = 60.0 / RowsPerBeat;
    const double position = static_cast<double>(seconds) * tempo / secondsPerMinuteOverRowsPerBeat;
    // The two counts differ by a few units in the last place: only at a row's start
    // can they fall on either side of it.
    const double row = std::floor(static_cast<double>(RowsAtSeconds(seconds, tempo)));
    return std::clamp(position, row, std::nextafter(row + 1.0, row));
}

BeatPosition BeatPositionAt(uint32_t ticks, double tempo)
{
    const float rows = RowsAtSeconds(BeatSecondsAt(ticks), tempo);
    // Conversions saturate instead of overflowing, for a tempo read from the
    // configuration that is absurdly large (or NaN).
    BeatPosition position;
    position.pattern = TruncToInt(rows * (1.0f / RowsPerPattern));
    position.row = TruncToInt(rows - static_cast<float>(WrapMul(position.pattern, RowsPerPattern))) & LastRowOfPattern;
    // Only the row is taken away: the pattern part is a multiple of 256 the mask removes.
    position.fraction = TruncToInt((rows - static_cast<float>(position.row)) * 256.0f) & 255;
    return position;
}

int64_t RowIndexAt(uint32_t ticks, double tempo)
{
    const BeatPosition position = BeatPositionAt(ticks, tempo);
    return PatternStartRow(position.pattern) + position.row;
}

int32_t FirstTickOfRow(int64_t rowIndex, double tempo)
{
    if (rowIndex <= 0) return 0;
    if (!(tempo > 0.0) || RowIndexAt(INT32_MAX, tempo) < rowIndex) return -1;
    // The count never goes back as ticks go on: halve the span between a tick
    // before the row (lo) and one at or after it (hi).
    int32_t lo = 0;
    int32_t hi = INT32_MAX;
    while (hi - lo > 1) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (RowIndexAt(static_cast<uint32_t>(mid), tempo) >= rowIndex)
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

int32_t PatternStartTick(int64_t pattern, double tempo)
{
    return FirstTickOfRow(PatternStartRow(pattern), tempo);
}

double PatternSeconds(double tempo)
{
    return 60.0 * RowsPerPattern / (RowsPerBeat * tempo);
}
