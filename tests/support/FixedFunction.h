// A function whose value a test sets directly, for driving boxes without an engine.
#pragma once

#include "functions/ZEB_Fonction.h"

#include <array>
#include <initializer_list>
#include <limits>

// Parameter values for the edge cases: NaN keeps every gate closed.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

class FixedFunction : public ZEB_Fonction {
public:
    explicit FixedFunction(float value = 0.0f) : value(value) {}
    float GetValue() override { return value; }
    float value;
};

// The functions array of a wiring line: the given values, then null entries.
class WiredFunctions {
public:
    WiredFunctions(std::initializer_list<float> values)
    {
        int k = 0;
        for (float v : values) {
            fixed[k].value = v;
            array[k] = &fixed[k];
            ++k;
        }
    }
    void Set(int k, float v) { fixed[k].value = v; array[k] = &fixed[k]; }
    ZEB_Fonction** get() { return array.data(); }

private:
    std::array<FixedFunction, 10> fixed; // each starts at 0.0
    std::array<ZEB_Fonction*, 10> array{};
};
