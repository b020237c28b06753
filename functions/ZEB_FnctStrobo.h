// ZEB_FnctStrobo: 1.0 for the first onLength rows of every period rows of the
// beat clock, counted from row offset, else 0.0. Parameters "%d %d %d":
// period, onLength, offset.
#pragma once

#include "functions/ZEB_Fonction.h"

class ZEB_FnctStrobo : public ZEB_Fonction {
public:
    int ReadParameters(const char* text) override;
    float GetValue() override { return value; }
    // Reads BeatRow, ignores time. The remainder truncates toward zero, so rows
    // before offset give negative remainders, which count as "on". A period of
    // 0 yields 0.0.
    void Update(float time) override;

    int offset = 0;
    int period = 0;
    int onLength = 0;
    float value = 0.0f;
};
