// The sprite box: draws input 0 onto the output centred on (parameter 0, parameter 1),
// zoomed by parameter 2 and faded by parameter 3, in the blend mode its text names
// (put, add, sub, inc, or the rotating wobble "vague"); gates parameters 4 and 3.
#pragma once

#include "boxes/ZEB_FX_Generator.h"

class ZEB_BoxSprite : public ZEB_FX_Generator {
public:
    enum Mode { ModePut = 0, ModeAdd = 1, ModeSub = 2, ModeInc = 3, ModeVague = 4, ModeNone = -1 };

    // Black source pixels are transparent; clipping is left to the blits. Mode vague
    // needs a 512 x 256 input and output and draws nothing on smaller ones.
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
    // The first word of the text, exact case: "put", "add", "sub", "inc" or "vague".
    // Anything else prints "ZEB_BoxSprite unvalid MODE !! Error !!", keeps the mode
    // and returns 1.
    int ReadParameters(const char* text) override;

    // Until a text names a mode the sprite draws nothing.
    int mode = ModeNone;
};
