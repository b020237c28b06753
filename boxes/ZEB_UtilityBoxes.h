// The plumbing boxes. ZEB_BoxClearSurface blacks out its output and ZEB_BoxCopier
// copies input 0 into it, both gated by parameters 0 and 1; ZEB_BoxFader darkens,
// brightens or scales its output in place by parameter 0, gated by parameters 1 and 2.
#pragma once

#include "boxes/ZEB_BoxNeeds.h"
#include "boxes/ZEB_FX_Generator.h"

class ZEB_BoxClearSurface : public ZEB_FX_Generator {
public:
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(0, 1);
    static constexpr ZEB_BoxNeeds Needs{0, 2, ZEB_SurfaceNeed::AnySize(), {}};
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
};

// Copies only when input 0 covers the output (same width, at least as many rows).
class ZEB_BoxCopier : public ZEB_FX_Generator {
public:
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(0, 1);
    static constexpr ZEB_BoxNeeds Needs{1, 2, ZEB_SurfaceNeed::AnySize(), {ZEB_SurfaceNeed::Covering()}};
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
};

class ZEB_BoxFader : public ZEB_FX_Generator {
public:
    enum Mode { ModeSub = 0, ModeAdd = 1, ModeMul = 2, ModeNone = -1 };
    static constexpr const char* ModeWords[] = {"sub", "add", "mul"}; // by Mode
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(1, 2);
    static constexpr ZEB_BoxNeeds Needs{0, 3, ZEB_SurfaceNeed::AnySize(), {}, ModeWords, 3};

    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
    // The first word of the text: "sub", "add" or "mul" (exact case). Anything else
    // prints a complaint, keeps the mode and returns 1.
    int ReadParameters(const char* text) override;

    // Until a text names a mode the fader draws nothing.
    int mode = ModeNone;
};
