// The sprite box: draws input 0 onto the output centred on (parameter 0, parameter 1),
// zoomed by parameter 2 and faded by parameter 3, in the blend mode its text names
// (put, add, sub, inc, or the rotating wobble "vague"); gates parameters 4 and 3.
#pragma once

#include "boxes/ZEB_BoxNeeds.h"
#include "boxes/ZEB_FX_Generator.h"

class ZEB_BoxSprite : public ZEB_FX_Generator {
public:
    enum Mode { ModePut = 0, ModeAdd = 1, ModeSub = 2, ModeInc = 3, ModeVague = 4, ModeNone = -1 };
    static constexpr const char* ModeWords[] = {"put", "add", "sub", "inc", "vague"}; // by Mode
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(4, 3);
    static constexpr ZEB_BoxNeeds Needs{1, 5, ZEB_SurfaceNeed::AnySize(), {ZEB_SurfaceNeed::AnySize()}, ModeWords, 5};
    // The wobble covers a screen-sized output from a source of the screen's width.
    static constexpr ZEB_SurfaceNeed WobbleSource{ZEB_SurfaceNeed::RowsOfWidth, ScreenWidth, ScreenHeight};
    static constexpr ZEB_BoxNeeds WobbleNeeds{1, 5, ZEB_SurfaceNeed::ExactlyScreen(), {WobbleSource}, ModeWords, 5};
    static const ZEB_BoxNeeds& NeedsFor(const char* text) { return ModeOf(text) == ModeVague ? WobbleNeeds : Needs; }
    // The mode the first word of text names, or ModeNone.
    static int ModeOf(const char* text);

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
