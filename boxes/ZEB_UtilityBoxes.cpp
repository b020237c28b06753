// The clear, copy and fader boxes: each a gate test, a size check and one surface
// operation.
#include "boxes/ZEB_UtilityBoxes.h"

#include "base/ZEB_FatalError.h"
#include "base/ZEB_Math.h"

#include <cstdio>
#include <cstring>

void ZEB_BoxClearSurface::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    (void)inputs;
    if (!GatesOpen(functions, Gates)) return;
    if (!HasSize(output, 1, 1)) return;
    output->Clear();
}

void ZEB_BoxCopier::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    if (!GatesOpen(functions, Gates)) return;
    const ZEB_Surface* source = Input(inputs, 0);
    // A surface copied onto itself is already its own copy; the block copy must not
    // be handed overlapping memory.
    if (!Covers(source, output) || source == output) return;
    output->CopyFrom(source);
}

int ZEB_BoxFader::ReadParameters(const char* text)
{
    char word[256] = "";
    if (text != nullptr && std::sscanf(text, "%255s", word) == 1) {
        for (int m = ModeSub; m <= ModeMul; ++m) {
            if (std::strcmp(word, ModeWords[m]) == 0) {
                mode = m;
                return 0;
            }
        }
    }
    SayOnStandardOutput("unvalid ZEB_BoxFader MODE !! Error!!!!\n");
    return 1;
}

void ZEB_BoxFader::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    (void)inputs;
    if (!GatesOpen(functions, Gates)) return;
    if (!HasSize(output, 1, 1)) return;
    // Single-precision product, truncated toward zero, then clamped to 0..255.
    int level = TruncToInt(Param(functions, 0) * 255.0f);
    if (level < 0) level = 0;
    if (level > 255) level = 255;
    switch (mode) {
    case ModeSub:
        if (level != 0) output->Darken(level);
        break;
    case ModeAdd:
        if (level != 0) output->Brighten(level);
        break;
    case ModeMul:
        // 255/256 is not an identity: a full level leaves the picture as it is.
        if (level != 255) output->ScaleBrightness(static_cast<unsigned>(level));
        break;
    default:
        break;
    }
}
