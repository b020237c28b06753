// ZEB_FnctConstante: a function that is always 0.0, whatever its parameter text.
#pragma once

#include "functions/ZEB_Fonction.h"

class ZEB_FnctConstante : public ZEB_Fonction {
public:
    int ReadParameters(const char* text) override; // reads nothing
};
