// ZEB_FnctTime2: a straight line over the position within the current pattern
// (0 to just under 1, restarting with every pattern), (p - start) x speed + base.
// Parameters "%f %f %f": speed, start, base.
#pragma once

#include "functions/ZEB_Fonction.h"

class ZEB_FnctTime2 : public ZEB_Fonction {
public:
    int ReadParameters(const char* text) override;
    float GetValue() override { return value; }
    void Update(float time) override; // reads BeatRow and BeatFraction, ignores time

    float value = 0.0f;
    float speed = 1.0f;
    float start = 0.0f; // in patterns
    float base = 0.0f;
};
