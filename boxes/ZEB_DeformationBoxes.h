// Redraws a 512 x 256 picture (input 0) through a distortion: concentric ripples
// from the screen centre (parameters 0 phase, 1 strength, 2 zoom; 3 then 4 gate) and
// a magnifying ball (parameters 0, 1 centre, 2 radius; 3 gates). No parameter text.
#pragma once

#include "boxes/ZEB_FDGrid.h"
#include "boxes/ZEB_BoxNeeds.h"
#include "boxes/ZEB_FX_Generator.h"

#include <vector>

class ZEB_BoxDeformation : public ZEB_FX_Generator {
public:
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(3, 4);
    static constexpr ZEB_BoxNeeds Needs{1, 5, ZEB_SurfaceNeed::Screen(), {ZEB_SurfaceNeed::Screen()}};
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
    // Casts the grid for phase a, ripple strength b and zoom c.
    static void FillGrid(float a, float b, float c, ZEB_FDGrid& grid);

private:
    ZEB_FDGrid grid;
};

// Draws only the disc around the centre; the centre pixel and everything outside
// the disc keep what the output held. A disc that reaches past an edge draws only
// the pixels whose destination and source both lie inside the 512 x 256 surfaces.
class ZEB_BouleDeforme : public ZEB_FX_Generator {
public:
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(3);
    static constexpr ZEB_BoxNeeds Needs{1, 4, ZEB_SurfaceNeed::Screen(), {ZEB_SurfaceNeed::Screen()}};
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
    // Magnification factor of radius R for table index i (0..R-1), single precision.
    static float Factor(int i, int R);

private:
    // Factors for the table indices one call can reach, rebuilt on every call. Sized
    // for the largest span met (at most the radius, and only the indices the visible
    // part of the disc uses), so once a radius has been seen a frame allocates nothing.
    std::vector<float> factors;
};
