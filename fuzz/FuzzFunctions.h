// The functions of a wiring line with fixed values, for driving one box directly.
#pragma once

#include "boxes/ZEB_FX_Generator.h"
#include "functions/ZEB_Fonction.h"

#include <initializer_list>

class FuzzFunctions {
public:
    FuzzFunctions(std::initializer_list<float> values)
    {
        int k = 0;
        for (float v : values) {
            fixed[k].value = v;
            array[k] = &fixed[k];
            ++k;
        }
    }
    ZEB_Fonction** get() { return array; }

private:
    struct Fixed : ZEB_Fonction {
        float value = 0.0f;
        float GetValue() override { return value; }
    };
    Fixed fixed[ZEB_FX_Generator::MaxWired];
    ZEB_Fonction* array[ZEB_FX_Generator::MaxWired] = {};
};
