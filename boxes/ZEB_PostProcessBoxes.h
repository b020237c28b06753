// Post-processing of the output in place: horizontal and vertical recursive smears
// (parameter 0 strength, 1 then 2 gate), radial light streaks (0, 1 centre; 2 then 3
// gate), inverse video (0 then 1 gate), and the zoomer, which draws nothing.
#pragma once

#include "boxes/ZEB_BoxNeeds.h"
#include "boxes/ZEB_FX_Generator.h"

#include <cstdint>

// Weights of one smear step, on a scale where 65535 stands for 1.0; the products
// with the channels wrap modulo 2^32.
struct ZEB_SmearWeights {
    uint32_t current;
    uint32_t previous;
};

// One smear step per channel: (previous x pw + current x cw) mod 2^32, >> 16, at most 255.
inline uint32_t Smear(uint32_t previous, uint32_t current, uint32_t cw, uint32_t pw)
{
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t sum = ((previous >> shift) & 255) * pw + ((current >> shift) & 255) * cw;
        const uint32_t c = sum >> 16;
        result |= (c > 255 ? 255 : c) << shift;
    }
    return result;
}

// A float or double weight as an unsigned 32-bit integer: truncated toward zero; a
// negative value is truncated as a signed integer and taken as unsigned.
uint32_t SmearWeight(double value);

// Each row from left to right: column 0 becomes black, every other pixel the mix of
// itself and the already smeared pixel to its left. The output is taken as 512 x 256.
class ZEB_BoxXBlur : public ZEB_FX_Generator {
public:
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(1, 2);
    static constexpr ZEB_BoxNeeds Needs{0, 3, ZEB_SurfaceNeed::Screen(), {}};
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
    static ZEB_SmearWeights Weights(float s); // s is not clamped
    static void BlurRows(uint32_t* pixels, float s);
};

// Each column downward: row 0 becomes black. Mode 0 (the default) smears every
// column alike; any other mode shapes the weights by the distance from column 256.
class ZEB_BoxYBlur : public ZEB_FX_Generator {
public:
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(1, 2);
    static constexpr ZEB_BoxNeeds Needs{0, 3, ZEB_SurfaceNeed::Screen(), {}};
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
    // "%d": the first integer of the text becomes the mode; no integer keeps it.
    int ReadParameters(const char* text) override;
    int Mode() const { return mode; }

    static ZEB_SmearWeights UniformWeights(float s); // s clamped to 0..1
    static ZEB_SmearWeights ShapedWeights(float s, int x); // column x, 0..511
    static void BlurColumns(uint32_t* pixels, float s);
    static void BlurColumnsShaped(uint32_t* pixels, float s);

private:
    int32_t mode = 0;
};

// Other output sizes are left as they are.
class ZEB_BoxRadialBlur : public ZEB_FX_Generator {
public:
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(2, 3);
    static constexpr ZEB_BoxNeeds Needs{0, 4, ZEB_SurfaceNeed::ExactlyScreen(), {}};
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
};

class ZEB_BoxInverseVideo : public ZEB_FX_Generator {
public:
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(0, 1);
    static constexpr ZEB_BoxNeeds Needs{0, 2, ZEB_SurfaceNeed::AnySize(), {}};
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
};

class ZEB_BoxZoomer : public ZEB_FX_Generator {
public:
    static constexpr ZEB_BoxGates Gates{}; // none: it draws nothing anyway
    static constexpr ZEB_BoxNeeds Needs{0, 0, ZEB_SurfaceNeed::AnySize(), {}};
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
};
