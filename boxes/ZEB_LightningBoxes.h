// Lightning and dispersion. ZEB_BoxEclair: gates parameters 1 and 2, time parameter 0;
// at random moments flashes its 512 x 256 output and draws a forked grey bolt down from
// the top. ZEB_BoxDispersion: gate parameter 1, strength parameter 0; scatters input 0
// by the blue channel of the map in input 1 (both as large as the output).
#pragma once

#include "boxes/ZEB_BoxNeeds.h"
#include "boxes/ZEB_FX_Generator.h"

class ZEB_BoxEclair : public ZEB_FX_Generator {
public:
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(1, 2);
    static constexpr ZEB_BoxNeeds Needs{0, 3, ZEB_SurfaceNeed::Screen(), {}};
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;

    // One bolt from (x, y), falling about one pixel per step, and its forks; the output
    // is 512 x 256. depth 5 draws nothing; count is the length already used (bolts end at 300).
    void DrawBolt(ZEB_Surface* output, int depth, int count, float x, float y);

private:
    // Time value of the last flash and wait before the next, in the time parameter's
    // units. Kept per box: two lightning boxes flash independently.
    float lastFlashTime = 0.0f;
    float flashInterval = 0.0f;
};

class ZEB_BoxDispersion : public ZEB_FX_Generator {
public:
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(1);
    static constexpr ZEB_BoxNeeds Needs{
        2, 2, ZEB_SurfaceNeed::AnySize(), {ZEB_SurfaceNeed::Covering(), ZEB_SurfaceNeed::Covering()}};
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
};
