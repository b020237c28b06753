// The fog's rays, the tunnel's remap and the twisted column's rows. A fog ray's 64
// voxels stand at start + k step (modulo 2^32, as stepping k times gives) and its
// channel sums are integers, so the compiler may take the voxels several at a time,
// in any order.
#include "boxes/ZEB_VoxelLoops.h"

#include "base/ZEB_Math.h"
#include "base/ZEB_Screen.h"

#include <algorithm>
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

using TwistTables = ZEB_VoxelLoops::TwistTables;
using TwistSample = ZEB_VoxelLoops::TwistSample;

TwistSample ProjectTwistSample(const TwistTables& tables, int x, int v, const ZEB_BoxVoxelTwist::AngleTerms& angle,
                               float rho, int c)
{
    const int u = angle.u + c;
    const int base = (v & 255) * 256;
    const int idx = base + (u & 255);

    const float radial = angle.radialCos * rho;
    const int column = std::clamp(TruncToInt(radial * (tables.heights[idx] * 0.25 + 64.0) + 255.0), 0, ScreenWidth - 1);

    const float s = angle.s;
    const float c2 = angle.c2;
    const float* n = tables.normals + idx * 3;
    const int p = TruncToInt(400.0f * (n[0] * s - n[2] * c2));
    const int q = TruncToInt(400.0f * (s * n[2] + n[0] * c2));
    const int y = TruncToInt(400.0f * n[1]);
    const int l = (p * (column - 256) + y * (x - 128) - 160 * q) >> 8;
    return TwistSample{column, l < 0 ? -l : 0, u, base};
}

void DrawTwistSpan(uint32_t* output, const uint32_t* texture, int x, const TwistSample& previous,
                   const TwistSample& next)
{
    if (previous.column == next.column) return;
    const TwistSample& lo = previous.column < next.column ? previous : next;
    const TwistSample& hi = previous.column < next.column ? next : previous;
    const int n = hi.column - lo.column;
    // 8.8 fixed point light and texture column.
    const int lightStep = (hi.light - lo.light) * 256 / n;
    const int uStep = (hi.u - lo.u) * 256 / n;
    int light = lo.light * 256;
    int w = lo.u * 256;
    const int base = previous.base;
    uint32_t* row = output + x * ScreenWidth + lo.column;
    for (int k = 0; k < n; ++k) {
        const uint32_t texel = texture[(base + ((w >> 8) & 255)) & 65535];
        const uint32_t red = std::min<uint32_t>((static_cast<uint32_t>(light) * ((texel >> 16) & 255)) >> 16, 255);
        const uint32_t green = std::min<uint32_t>((static_cast<uint32_t>(light) * ((texel >> 8) & 255)) >> 16, 255);
        const uint32_t blue = std::min<uint32_t>((static_cast<uint32_t>(light) * (texel & 255)) >> 16, 255);
        row[k] = red << 16 | green << 8 | blue;
        light += lightStep;
        w += uStep;
    }
}

void TwistRow(const TwistTables& tables, uint32_t* output, const uint32_t* texture, int x, int v, float rho, int c)
{
    const ZEB_BoxVoxelTwist::AngleTerms* angle = tables.angles;
    for (int half = 0; half < 2; ++half) {
        TwistSample previous = ProjectTwistSample(tables, x, v, *angle++, rho, c);
        for (int k = 0; k < ZEB_BoxVoxelTwist::HalfSteps; ++k) {
            const TwistSample next = ProjectTwistSample(tables, x, v, *angle++, rho, c);
            DrawTwistSpan(output, texture, x, previous, next);
            previous = next;
        }
    }
}

} // namespace

const ZEB_VoxelLoops ZEB_THIS_COPY(ZEB_VoxelLoops) = {FogRow, RemapRow, ProjectTwistSample, DrawTwistSpan, TwistRow};
