// ZEB_FnctIntervale: 1.0 while the beat clock's pattern lies in [first, last],
// 0.0 otherwise. Parameters "%d %d": first, last.
#pragma once

#include "functions/ZEB_Fonction.h"

class ZEB_FnctIntervale : public ZEB_Fonction {
public:
    int ReadParameters(const char* text) override;
    float GetValue() override { return value; }
    void Update(float time) override; // reads BeatPattern, ignores time

    int first = 0;
    int last = 0;
    float value = 0.0f;
};
