// The fog's rays and the tunnel's remap. A fog ray's 64 voxels stand at
// start + k step (modulo 2^32, as stepping k times gives) and its channel sums are
// integers, so the compiler may take the voxels several at a time, in any order.
#include "boxes/ZEB_VoxelLoops.h"

#include "base/ZEB_Math.h"
#include "base/ZEB_Screen.h"

#include <cmath>

namespace {

void FogRow(const ZEB_BoxVoxelEffect::Camera& cam, const float (&advance)[3], double s, const uint32_t* voxels, int r,
            uint32_t* row)
{
    const double yy = (r - 128) / 256.0;
    float p[3];
    for (int k = 0; k < 3; ++k) p[k] = static_cast<float>((cam.centre[k] + s * (yy * cam.v[k] - cam.u[k])) * 65536.0);
    for (int i = 0; i < 128; ++i) {
        int32_t q[3], d[3], step[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = p[k] + advance[k];
            q[k] = TruncToInt(p[k]);
            d[k] = WrapAdd(q[k], -cam.eye[k]);
        }
        const int32_t n = WrapAdd(WrapAdd(WrapMul(d[0], d[0]), WrapMul(d[1], d[1])), WrapMul(d[2], d[2]));
        const float f = static_cast<float>(cam.step / std::sqrt(static_cast<double>(n)));
        for (int k = 0; k < 3; ++k) step[k] = TruncToInt(static_cast<double>(f) * d[k]);

        uint32_t red = 0, green = 0, blue = 0;
        for (int sample = 0; sample < 64; ++sample) {
            const int32_t x = WrapAdd(q[0], WrapMul(sample, step[0]));
            const int32_t y = WrapAdd(q[1], WrapMul(sample, step[1]));
            const int32_t z = WrapAdd(q[2], WrapMul(sample, step[2]));
            const uint32_t colour = voxels[((z >> 16) & 63) * 4096 + ((y >> 16) & 63) * 64 + ((x >> 16) & 63)];
            red += (colour >> 16) & 255;
            green += (colour >> 8) & 255;
            blue += colour & 255;
        }
        row[4 * i] = (red >> 6) << 16 | (green >> 6) << 8 | (blue >> 6);
    }
}

void RemapRow(const uint32_t* __restrict polar, const uint32_t* __restrict table, uint32_t* __restrict output, int y)
{
    for (int i = y * ScreenWidth; i < (y + 1) * ScreenWidth; ++i) output[i] = polar[table[i]];
}

} // namespace

const ZEB_VoxelLoops ZEB_THIS_COPY(ZEB_VoxelLoops) = {FogRow, RemapRow};
