// ZEB_FnctSound: the soundtrack's level in a band of frequencies at the frame's
// time, 0 to 1, computed at load on the grid of one value a tick
// (base/ZEB_SoundLevels.h). Parameters "LOW HIGH [SMOOTH]": the band in Hz, the
// seconds it is smoothed over (0.1 when not given). With no soundtrack it reads 0.
#pragma once

#include "base/ZEB_SoundLevels.h"
#include "functions/ZEB_Fonction.h"

#include <string>
#include <vector>

class ZEB_FnctSound : public ZEB_Fonction {
public:
    // Reads the band and computes its levels from the sound being loaded. A band
    // out of its limits is reported on standard error and ends the program.
    int ReadParameters(const char* text) override;
    float GetValue() override { return value; }
    void Update(float time) override;

    // The band of a parameter text into band: "" when it can be used, else why not.
    static std::string ReadBand(const char* text, ZEB_SoundBand* band);

    ZEB_SoundBand band;
    std::vector<float> levels; // one a tick from the sound's start; empty: no sound
    std::string whyNoSound;    // why levels is empty, for the check
    float value = 0.0f;
};
