// The sprite box only chooses a blit by mode, intensity and zoom; the pixel work is
// in the surface's blits and its wobble. Parameters are read in the order each mode
// has always read them: put and add test 3, then 2, then read 0, 1 (and 3 for alpha).
#include "boxes/ZEB_BoxSprite.h"

#include "base/ZEB_FatalError.h"
#include "base/ZEB_Math.h"

#include <cstdio>
#include <cstring>

int ZEB_BoxSprite::ModeOf(const char* text)
{
    char word[256] = "";
    if (text != nullptr && std::sscanf(text, "%255s", word) == 1)
        for (int m = ModePut; m <= ModeVague; ++m)
            if (std::strcmp(word, ModeWords[m]) == 0) return m;
    return ModeNone;
}

int ZEB_BoxSprite::ReadParameters(const char* text)
{
    const int named = ModeOf(text);
    if (named != ModeNone) {
        mode = named;
        return 0;
    }
    SayOnStandardOutput("ZEB_BoxSprite unvalid MODE !! Error !!\n");
    return 1;
}

namespace {

// Intensity to alpha: a single-precision product by 255, truncated toward zero and
// passed on unclamped (2.0 gives 510).
int AlphaOf(float intensity)
{
    return TruncToInt(intensity * 255.0f);
}

} // namespace

void ZEB_BoxSprite::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    if (!GatesOpen(functions, Gates)) return;
    const ZEB_Surface* source = Input(inputs, 0);
    if (!HasSize(output, 1, 1) || !HasSize(source, 1, 1)) return;

    switch (mode) {
    case ModePut:
    case ModeAdd: {
        const bool full = Param(functions, 3) == 1.0f;
        const float zoom = Param(functions, 2);
        const bool unzoomed = zoom == 1.0f;
        const int x = TruncToInt(Param(functions, 0));
        const int y = TruncToInt(Param(functions, 1));
        const bool put = mode == ModePut;
        if (full) {
            if (unzoomed)
                put ? output->CenterPut(source, x, y) : output->CenterAdd(source, x, y);
            else
                put ? output->ZoomPut(source, x, y, zoom) : output->ZoomAdd(source, x, y, zoom);
        } else {
            const int alpha = AlphaOf(Param(functions, 3));
            if (unzoomed)
                put ? output->CenterPutScaled(source, x, y, alpha) : output->CenterAddScaled(source, x, y, alpha);
            else if (put)
                output->ZoomPutScaled(source, x, y, static_cast<unsigned>(alpha), zoom);
            else
                output->ZoomAddScaled(source, x, y, static_cast<unsigned>(alpha), zoom);
        }
        break;
    }
    case ModeSub: {
        // No shortcut: even zoom 1.0 at full intensity takes the zoomed path, alpha 255.
        const int x = TruncToInt(Param(functions, 0));
        const int y = TruncToInt(Param(functions, 1));
        const float zoom = Param(functions, 2);
        const int alpha = AlphaOf(Param(functions, 3));
        output->ZoomSubScaled(source, x, y, static_cast<unsigned>(alpha), zoom);
        break;
    }
    case ModeInc: {
        const float zoom = Param(functions, 2);
        const int x = TruncToInt(Param(functions, 0));
        const int y = TruncToInt(Param(functions, 1));
        const int alpha = AlphaOf(Param(functions, 3));
        if (zoom == 1.0f)
            output->CenterMaxScaled(source, x, y, alpha);
        else
            output->ZoomMaxScaled(source, x, y, static_cast<unsigned>(alpha), zoom);
        break;
    }
    case ModeVague: {
        // The centre is read but unused: the wobble covers the whole output.
        (void)Param(functions, 0);
        (void)Param(functions, 1);
        const float angle = Param(functions, 2);
        const float wobble = Param(functions, 3);
        if (!HasScreenSize(output) || !HasScreenSize(source)) return;
        output->RotoWobble(source, angle, wobble);
        break;
    }
    default:
        break;
    }
}
