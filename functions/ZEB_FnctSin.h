// ZEB_FnctSin: sin(frequency x time + phase) x amplitude + offset over engine
// time in seconds. Parameters "%f %f %f %f": frequency, phase, amplitude, offset.
#pragma once

#include "functions/ZEB_Fonction.h"

class ZEB_FnctSin : public ZEB_Fonction {
public:
    int ReadParameters(const char* text) override;
    float GetValue() override { return value; }
    void Update(float time) override;

    float phase = 0.0f;     // radians
    float frequency = 0.0f; // radians per second
    float amplitude = 0.0f;
    float offset = 0.0f;
    float value = 0.0f;
};
