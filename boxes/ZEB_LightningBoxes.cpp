// Lightning flashes with forked bolts (ZEB_BoxEclair, parameters 0-2, no input) and the
// map-driven scatter of a picture (ZEB_BoxDispersion, parameters 0-1, inputs 0 and 1).
// The bolt draws from the shared random sequence, so its shape depends on trace order.
#include "boxes/ZEB_LightningBoxes.h"

#include "base/ZEB_Math.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr int64_t RandomModulus = 2147483647; // 2^31 - 1
constexpr float TwoToMinus31 = 1.0f / 2147483648.0f;

// Grey from the pixel's blue channel raised by amount, saturated at 255.
void Light(uint32_t& pixel, uint32_t amount)
{
    uint32_t grey = (pixel & 0xFFu) + amount;
    if (grey > 255u) grey = 255u;
    pixel = grey * 0x010101u;
}

} // namespace

void ZEB_BoxEclair::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    (void)inputs;
    if (!GatesOpen(functions, Gates)) return;
    if (!HasScreenSize(output)) return;

    const float time = Param(functions, 0);
    if (time - lastFlashTime < flashInterval) return;

    // The interval is draw / 2^32: under half a unit of the time parameter.
    flashInterval = static_cast<float>(RandomDraw() * (1.0 / 4294967296.0));
    lastFlashTime = Param(functions, 0);
    output->Brighten(50);
    const int column = static_cast<int>(static_cast<int64_t>(RandomDraw()) * ScreenWidth / RandomModulus);
    DrawBolt(output, 0, 0, static_cast<float>(column), 1.0f);
}

void ZEB_BoxEclair::DrawBolt(ZEB_Surface* output, int depth, int count, float x, float y)
{
    if (depth == 5) return;
    int length = count + 50;
    float dx = 0.0f, dy = 1.0f;
    uint32_t* pixels = output->pixels;
    for (int step = 0; step < 500; ++step) {
        const int a = RandomDraw();
        const int b = RandomDraw();
        // Jitter of -0.5..0.5 across and -0.4..0.6 along the fall, so the bolt keeps falling.
        const float jx = static_cast<float>(a - 1073741823) * TwoToMinus31 + dx;
        const float jy = static_cast<float>(b - 858993458.8) * TwoToMinus31 + dy;
        const float len = std::sqrt(jx * jx + jy * jy);
        dx = jx * (1.0f / len);
        dy = jy * (1.0f / len);
        x += dx;
        y += dy;
        const int ix = TruncToInt(x), iy = TruncToInt(y);
        if (ix < 1 || ix > ScreenWidth - 2 || iy < 1 || iy > ScreenHeight - 2) return;

        uint32_t* centre = pixels + iy * ScreenWidth + ix;
        Light(centre[0], 100);
        Light(centre[1], 30);
        Light(centre[-1], 30);
        Light(centre[-ScreenWidth], 30);
        Light(centre[ScreenWidth], 30);

        ++length;
        if (length > 300) return;
        // About one step in 70 starts a fork, straight down from here.
        if (static_cast<int64_t>(RandomDraw()) * 70 < RandomModulus) DrawBolt(output, depth + 1, length, x, y);
    }
}

void ZEB_BoxDispersion::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    if (!GatesOpen(functions, Gates)) return;
    const ZEB_Surface* picture = Input(inputs, 0);
    const ZEB_Surface* map = Input(inputs, 1);
    if (!Covers(picture, output) || !Covers(map, output)) return;
    output->DisplaceByMap(picture, map, Param(functions, 0));
}
