// ZEB_FnctTime: a straight line over engine time, (time - start) x speed + base,
// in single precision. Parameters "%f %f %f": speed, start, base.
#pragma once

#include "functions/ZEB_Fonction.h"

class ZEB_FnctTime : public ZEB_Fonction {
public:
    int ReadParameters(const char* text) override;
    float GetValue() override { return value; }
    void Update(float time) override; // time in seconds

    float value = 0.0f;
    float speed = 1.0f;
    float start = 0.0f; // seconds
    float base = 0.0f;
};
