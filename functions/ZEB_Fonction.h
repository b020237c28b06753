// Base of the animation functions: numbers that follow engine time or the beat
// clock. Each is updated once per frame before any box runs; boxes read the value.
#pragma once

class ZEB_Fonction {
public:
    virtual ~ZEB_Fonction() = default;
    // Called once at load with the declaration's parameter text.
    virtual int ReadParameters(const char* text) { (void)text; return 0; }
    virtual float GetValue() { return 0.0f; }
    // time: engine time in seconds.
    virtual void Update(float time) { (void)time; }
};
