// ZEB_FnctTracker: a tracker-style column of 64 hexadecimal steps (0 to 15), one
// per row of the beat clock, scaled by scale / 15. Mode 0 steps from row to row;
// mode 1 glides linearly to the next row's step and adds base; other modes stay 0.
// Parameters "%d %f %f %s": mode, scale, base, a word of 64 hexadecimal digits.
#pragma once

#include "base/ZEB_BeatGrid.h"
#include "functions/ZEB_Fonction.h"

#include <cstdint>

class ZEB_FnctTracker : public ZEB_Fonction {
public:
    // Returns 1, after printing "ZEB_FnctTracker not valid, error \n!!", when the
    // word's first 64 characters are not all hexadecimal digits; the steps
    // before the first bad character are kept, the rest stay 0.
    int ReadParameters(const char* text) override;
    float GetValue() override { return value; }
    void Update(float time) override; // reads BeatRow and BeatFraction, ignores time

    float scale = 0.0f;
    float value = 0.0f;
    float base = 0.0f;
    uint8_t steps[RowsPerPattern] = {}; // one a row, each 0 to 15
    int mode = 0;
};
