// Recursive horizontal and vertical smears with integer weights, radial streaks and
// inverse video through the surface operations, and the empty zoomer.
#include "boxes/ZEB_PostProcessBoxes.h"

#include "boxes/ZEB_SmearLoops.h"

#include "base/ZEB_CodeCopy.h"
#include "base/ZEB_Math.h"
#include "base/ZEB_Workers.h"

#include <cmath>
#include <cstdio>

namespace {

// w^8 as three single-precision squarings.
inline float Eighth(float w)
{
    w = w * w;
    w = w * w;
    return w * w;
}

} // namespace

uint32_t SmearWeight(double value)
{
    // A NaN fails this test and takes the signed path below. A value of 2^32 or more is capped, as
    // converting it would be undefined.
    if (value >= 0.0) return value < 4294967296.0 ? static_cast<uint32_t>(value) : 0xFFFFFFFFu;
    // A negative weight subtracts once the products wrap: -32767.5 becomes 4294934529, which
    // multiplies modulo 2^32 as -32767 does.
    return static_cast<uint32_t>(TruncToInt(value)); // NaN gives 0
}

// ---------------------------------------------------------------------------

ZEB_SmearWeights ZEB_BoxXBlur::Weights(float s)
{
    // s weighs the pixel itself and 1 - s the trail: 0.25 gives 16383 and 49151. At 0 the black of
    // column 0 spreads along the whole row.
    return {SmearWeight(s * 65535.0f), SmearWeight((1.0f - s) * 65535.0f)};
}

void ZEB_BoxXBlur::BlurRows(uint32_t* pixels, float s)
{
    const ZEB_SmearWeights w = Weights(s);
    const ZEB_SmearLoops& loops = ZEB_COPY_IN_USE(ZEB_SmearLoops);
    // Rows of a partial last group would never be smeared.
    static_assert(ScreenHeight % SmearRowGroup == 0);
    constexpr int64_t GroupNanoseconds = 2'500; // SmearRowGroup rows smeared, on one core
    // No row reads another, so the groups may run in any order on the worker threads.
    ForEachIndex(ScreenHeight / SmearRowGroup, GroupNanoseconds,
                 [&](int group) { loops.rows(pixels, group * SmearRowGroup, w); });
}

void ZEB_BoxXBlur::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    (void)inputs;
    if (!GatesOpen(functions, Gates)) return;
    // The loops walk ScreenWidth x ScreenHeight pixels whatever the surface measures, so a smaller
    // one would be overrun.
    if (!HasScreenSize(output)) return;
    BlurRows(output->pixels, Param(functions, 0));
}

// ---------------------------------------------------------------------------

int ZEB_BoxYBlur::ReadParameters(const char* text)
{
    int value = 0;
    if (text != nullptr && std::sscanf(text, "%d", &value) == 1) mode = value;
    return 0;
}

// A larger s lengthens the trail, the reverse of the horizontal smear. The current weight is (1 -
// s / 2)^8: s = 0 gives 65535 and 0, s = 1 gives 0.5^8 = 1/256, so 255 and 65279.
ZEB_SmearWeights ZEB_BoxYBlur::UniformWeights(float s)
{
    if (s < 0.0f) s = 0.0f;
    if (s > 1.0f) s = 1.0f;
    const float c = static_cast<float>(1.0 - s / 2.0);
    const float w = Eighth(c);
    return {SmearWeight(w * 65535.0f), SmearWeight((1.0f - w) * 65535.0f)};
}

// The current weight falls with the distance from column 256, faster for a larger s. With s = 1,
// column 256 has v = 0.6 and weights 1100 and 66400; column 320 has t = 1, so v = -0.4 and w = 0,
// and the black of row 0 runs down it.
ZEB_SmearWeights ZEB_BoxYBlur::ShapedWeights(float s, int x)
{
    const float q = s * s;
    const float qj = q * static_cast<float>(x - 256);
    const float t = static_cast<float>(std::sqrt(std::fabs(qj) * (1.0 / 64)));
    const float v = static_cast<float>(q * -0.4 + (t > 1.0f ? 0.0 : 1.0 - t));
    float w = 0.0f;
    if (v > 1.0f) w = 1.0f;
    else if (v >= 0.0f) w = Eighth(v);
    // Above 65535 wherever w < 0.03: the trail brightens from row to row.
    return {SmearWeight(w * 65535.0f), SmearWeight((1.03 - w) * 65535)};
}

void ZEB_BoxYBlur::BlurColumns(uint32_t* pixels, float s)
{
    ZEB_COPY_IN_USE(ZEB_SmearLoops).columns(pixels, UniformWeights(s));
}

void ZEB_BoxYBlur::BlurColumnsShaped(uint32_t* pixels, float s)
{
    ZEB_SmearWeights w[ScreenWidth]; // on the stack: rebuilt on every call
    // The weights depend on the column alone, so one table serves all the rows.
    for (int x = 0; x < ScreenWidth; ++x) w[x] = ShapedWeights(s, x);
    ZEB_COPY_IN_USE(ZEB_SmearLoops).columnsShaped(pixels, w);
}

void ZEB_BoxYBlur::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    (void)inputs;
    if (!GatesOpen(functions, Gates)) return;
    if (!HasScreenSize(output)) return;
    const float s = Param(functions, 0);
    if (mode == 0) BlurColumns(output->pixels, s);
    else BlurColumnsShaped(output->pixels, s);
}

// ---------------------------------------------------------------------------

void ZEB_BoxRadialBlur::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    (void)inputs;
    if (!GatesOpen(functions, Gates)) return;
    if (!HasSize(output, 1, 1)) return; // RadialSmear itself skips sizes other than 512 x 256
    const int cx = TruncToInt(Param(functions, 0));
    const int cy = TruncToInt(Param(functions, 1));
    output->RadialSmear(cx, cy);
}

void ZEB_BoxInverseVideo::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    (void)inputs;
    if (!GatesOpen(functions, Gates)) return;
    if (!HasSize(output, 1, 1)) return;
    output->Invert();
}

// Touches none of its arguments, so null ones do no harm here.
void ZEB_BoxZoomer::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    (void)output;
    (void)functions;
    (void)inputs;
}
