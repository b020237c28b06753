// The plumbing boxes. ZEB_BoxClearSurface blacks out its output and ZEB_BoxCopier
// copies input 0 into it, both gated by parameters 0 and 1; ZEB_BoxFader darkens,
// brightens or scales its output in place by parameter 0, gated by parameters 1 and 2.
#pragma once

#include "boxes/ZEB_FX_Generator.h"

class ZEB_BoxClearSurface : public ZEB_FX_Generator {
public:
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
};

// Copies only when input 0 covers the output (same width, at least as many rows).
class ZEB_BoxCopier : public ZEB_FX_Generator {
public:
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
};

class ZEB_BoxFader : public ZEB_FX_Generator {
public:
    enum Mode { ModeSub = 0, ModeAdd = 1, ModeMul = 2, ModeNone = -1 };

    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
    // The first word of the text: "sub", "add" or "mul" (exact case). Anything else
    // prints a complaint, keeps the mode and returns 1.
    int ReadParameters(const char* text) override;

    // Until a text names a mode the fader draws nothing.
    int mode = ModeNone;
};
