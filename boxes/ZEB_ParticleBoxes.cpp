// Particle swarms: the 2D repelling swarm and the 3D attractor swarm. Both draw
// input 0 through the zoomed additive blits, on top of the output.
#include "boxes/ZEB_ParticleBoxes.h"

#include "base/ZEB_Chrono.h"
#include "base/ZEB_CodeCopy.h"
#include "base/ZEB_FramePeriod.h"
#include "base/ZEB_Math.h"
#include "base/ZEB_Workers.h"
#include "boxes/ZEB_ParticleLoops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr float TwoToMinus31 = 1.0f / 2147483648.0f;

// Estimates on one core, for splitting the 3D swarm's work over the worker threads:
// a group of PullLanes particles pulled by the 200 attractors (four lanes at a
// time in the baseline copy, eight with AVX2, all sixteen with AVX-512), a pixel of
// the sprites' zoomed squares, and a band's look at one particle.
int64_t MoveGroupNanoseconds()
{
    switch (CodeCopyInUse()) {
    case ZEB_CodeCopy::V4:
        return 900;
    case ZEB_CodeCopy::V3:
        return 1300;
    case ZEB_CodeCopy::Baseline:
        break;
    }
    return 2600;
}
constexpr double SpritePixelNanoseconds = 1.5;
constexpr int64_t BandParticleNanoseconds = 2;
// Bands pay from about three threads' worth of drawing: each band looks at every
// particle again, and the output's rows move between the cores' caches. Below
// that (the example demo's swarms, some 0.1 ms of drawing) four threads drew
// slower than one.
constexpr int BandThreadsAtLeast = 3;

// A force or velocity length that can be divided by: not zero, not infinite.
bool Usable(double length)
{
    return length > 0.0 && std::isfinite(length);
}

} // namespace

// ---------------------------------------------------------------------------
// 2D swarm

int ZEB_BoxParticules::ReadParameters(const char* text)
{
    count = ReadCount(text, MaxCount, "ZEB_BoxParticules", "particles");
    x.assign(count, 0.0f);
    y.assign(count, 0.0f);
    vx.assign(count, 0.0f);
    vy.assign(count, 0.0f);
    for (int i = 0; i < count; ++i) {
        x[i] = static_cast<float>(RandomDraw() % ScreenWidth);
        y[i] = static_cast<float>(RandomDraw() % 200);
        const float c = static_cast<float>(RandomDraw()) * TwoToMinus31 - 0.5f;
        const float d = static_cast<float>(RandomDraw()) * TwoToMinus31 - 0.5f;
        // The length is taken in double precision, squares included.
        const double length = std::sqrt(static_cast<double>(c) * c + static_cast<double>(d) * d);
        if (length > 0.0) {
            vx[i] = static_cast<float>(c / length * 0.4);
            vy[i] = static_cast<float>(d / length * 0.4);
        }
    }
    return 0;
}

void ZEB_BoxParticules::Step(ZEB_Surface* output, const ZEB_Surface* sprite, float a, float b)
{
    const float width = static_cast<float>(output->width);
    const float height = static_cast<float>(output->height);
    const float hw = static_cast<float>(sprite->width / 2);
    const float hh = static_cast<float>(sprite->height / 2);

    for (int i = 0; i < count; ++i) {
        float fx = 0.0f, fy = 0.0f;
        for (int j = 0; j < count; ++j) {
            if (j == i) continue;
            const float dx = x[j] - x[i];
            const float dy = y[j] - y[i];
            const float r2 = dx * dx + dy * dy;
            const float r4 = r2 * r2;
            if (r4 == 0.0f) continue; // on the same spot: no direction to push in
            fx -= dx / r4;
            fy -= dy / r4;
        }
        const double force = std::sqrt(static_cast<double>(fx) * fx + static_cast<double>(fy) * fy);
        if (Usable(force)) {
            vx[i] = static_cast<float>(vx[i] + fx / force * 0.2);
            vy[i] = static_cast<float>(vy[i] + fy / force * 0.2);
        }
        const float speed = std::sqrt(vx[i] * vx[i] + vy[i] * vy[i]);
        if (Usable(speed)) {
            const float scale = speed * 0.7f;
            vx[i] = vx[i] / scale;
            vy[i] = vy[i] / scale;
        }
        x[i] += vx[i];
        y[i] += vy[i];

        // A particle leaves the output whole before it comes back on the other side.
        if (x[i] < -hw) x[i] = width + hw - 1.0f;
        if (x[i] > width + hw - 1.0f) x[i] = -hw;
        if (y[i] < -hh) y[i] = height + hh - 1.0f;
        if (y[i] > height + hh - 1.0f) y[i] = -hh;

        const float zoom = static_cast<float>((ZebSin(a + static_cast<float>(i)) + 1.1) * b);
        output->ZoomAdd(sprite, TruncToInt(x[i]), TruncToInt(y[i]), zoom);
    }
}

void ZEB_BoxParticules::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    if (!GatesOpen(functions, Gates)) return;
    const ZEB_Surface* sprite = Input(inputs, 0);
    if (!HasSize(output, 1, 1) || !HasSize(sprite, 1, 1)) return;
    const float a = Param(functions, 0);
    const float b = Param(functions, 1);
    Step(output, sprite, a, b);
}

// ---------------------------------------------------------------------------
// 3D swarm

void ZEB_BoxParticules3D::MakeAttractors()
{
    attractorCount = 200;
    attractors.resize(attractorCount);
    for (int i = 0; i < attractorCount; ++i) {
        const float theta = static_cast<float>(i * 6.28 * (1.0 / 200.0));
        attractors[i] = ZEB_Vec3{static_cast<float>(ZebSin(5.0f * theta) * 200.0),
                                 static_cast<float>(ZebSin(2.0f * theta) * 200.0),
                                 static_cast<float>(ZebSin(3.0f * theta) * 200.0)};
    }
}

void ZEB_BoxParticules3D::MakeParticles(int particleCount)
{
    count = particleCount;
    positions.assign(count, ZEB_Vec3{0.0f, 0.0f, 0.0f});
    velocities.assign(count, ZEB_Vec3{0.0f, 0.0f, 0.0f});
    const auto coordinate = [this] { return static_cast<float>(RandomDraw() % 256 - 128); };
    const float share = 1.0f / static_cast<float>(count);
    const auto drift = [this, share] {
        return (static_cast<float>(RandomDraw()) * TwoToMinus31 - 0.5f) * share * 30.0f;
    };
    for (int i = 0; i < count; ++i) {
        positions[i].x = coordinate();
        positions[i].y = coordinate();
        positions[i].z = coordinate();
        velocities[i].x = drift();
        velocities[i].y = drift();
        velocities[i].z = drift();
    }
}

int ZEB_BoxParticules3D::ReadParameters(const char* text)
{
    const int particleCount = ReadCount(text, MaxCount, "ZEB_BoxParticules3D", "particles");
    MakeAttractors();
    MakeParticles(particleCount);

    // Trial frames: their motion is kept, their drawing would be thrown away, so
    // they draw nothing (drawing changes no state of the swarm).
    stepFactor = 0.1f;
    ZEB_Chrono chrono;
    for (int frame = 0; frame < 20; ++frame) Step(nullptr, nullptr, static_cast<float>(chrono.Elapsed()), 0.5f, 0.5f);
    // The factor is 0.06 x the duration of the 20 trial frames, each counted as
    // one frame period: timed with the 1/50 s stopwatch they take less than a
    // tick on any current machine, which would give 0 and a frozen swarm.
    stepFactor = static_cast<float>(1.2 * FramePeriodSeconds());
    return 0;
}

void ZEB_BoxParticules3D::Move(int first, int end, float gain, float speed)
{
    const ZEB_ParticleLoops& loops = ZEB_COPY_IN_USE(ZEB_ParticleLoops);
    for (int group = first; group < end; group += PullLanes) {
        const int lanes = std::min(PullLanes, end - group);
        ZEB_Vec3 pulls[PullLanes];
        loops.pulls(&positions[group], lanes, attractors.data(), attractorCount, pulls);
        for (int n = 0; n < lanes; ++n) {
            ZEB_Vec3& p = positions[group + n];
            ZEB_Vec3& v = velocities[group + n];
            const float fx = pulls[n].x, fy = pulls[n].y, fz = pulls[n].z;
            const double force = std::sqrt(static_cast<double>(fx) * fx + static_cast<double>(fy) * fy +
                                           static_cast<double>(fz) * fz);
            if (Usable(force)) {
                v.x = static_cast<float>(v.x + fx / force * gain);
                v.y = static_cast<float>(v.y + fy / force * gain);
                v.z = static_cast<float>(v.z + fz / force * gain);
            }
            const double length = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                                            static_cast<double>(v.z) * v.z);
            if (Usable(length)) {
                const double scale = 1.5 * speed / length;
                v.x = static_cast<float>(v.x * scale);
                v.y = static_cast<float>(v.y * scale);
                v.z = static_cast<float>(v.z * scale);
            }
            p.x += stepFactor * v.x;
            p.y += stepFactor * v.y;
            p.z += stepFactor * v.z;
        }
    }
}

double ZEB_BoxParticules3D::Place(const ZEB_Surface* sprite, float ca, float sa, float cb, float sb)
{
    placements.resize(count);
    double area = 0.0;
    for (int i = 0; i < count; ++i) {
        const ZEB_Vec3& p = positions[i];
        Placement& place = placements[i];
        place.drawn = false;
        // Perspective from 400 units away; m x 256 is the zoom, m x 32768 the alpha.
        const float l = sa * p.y + ca * p.z;
        const float depth = sb * p.x + cb * l + 400.0f;
        if (!(depth > 1.0f)) continue;
        const float m = 1.0f / depth;
        const int sx = TruncToInt((cb * p.x - sb * l) * m * 256.0f + 256.0f);
        if (sx < 1 || sx > ScreenWidth - 2) continue;
        const int sy = TruncToInt((ca * p.y - sa * p.z) * m * 256.0f + 128.0f);
        if (sy < 1 || sy > ScreenHeight - 2) continue;
        place.drawn = true;
        place.sx = sx;
        place.sy = sy;
        place.alpha = static_cast<unsigned>(std::clamp(TruncToInt(m * 256.0f * 128.0f), 0, 255));
        place.zoom = m * 256.0f;
        // The blit's edges are truncated from sy -+ half the zoomed height: a row
        // beyond either side is enough.
        const double half = 0.5 * sprite->height * place.zoom;
        place.top = sy - half - 1.0;
        place.bottom = sy + half + 1.0;
        area += static_cast<double>(sprite->width) * place.zoom * (2.0 * half);
    }
    return area;
}

namespace {

// Rows of the output one band of the drawing covers.
constexpr int BandRows = 16;

} // namespace

void ZEB_BoxParticules3D::Step(ZEB_Surface* destination, const ZEB_Surface* sprite, float angle, float gain,
                               float speed)
{
    // Each particle moves by the attractors alone, so runs of particles go to the
    // worker threads.
    ForEachIndex((count + PullLanes - 1) / PullLanes, MoveGroupNanoseconds(),
                 [&](int group) { Move(group * PullLanes, std::min(count, (group + 1) * PullLanes), gain, speed); });
    if (destination == nullptr) return;

    const float ca = static_cast<float>(ZebCos(angle));
    const float sa = static_cast<float>(ZebSin(angle));
    const float cb = static_cast<float>(ZebCos(1.3 * angle));
    const float sb = static_cast<float>(ZebSin(1.3 * angle));
    const double area = Place(sprite, ca, sa, cb, sb);

    // Sprites overlap, so a pixel must see them in particle order. Drawing that
    // repays the worker threads goes by bands of rows: each band draws every
    // particle in that order, clipped to its rows. A sprite read from the output
    // itself is drawn particle by particle.
    const int bands = (destination->height + BandRows - 1) / BandRows;
    const int64_t bandNanoseconds = static_cast<int64_t>(area * SpritePixelNanoseconds / bands) +
                                    count * BandParticleNanoseconds;
    if (destination->SharesPixelsWith(sprite) || ThreadsForWork(bands, bandNanoseconds) < BandThreadsAtLeast) {
        for (const Placement& place : placements)
            if (place.drawn) destination->ZoomAddScaled(sprite, place.sx, place.sy, place.alpha, place.zoom);
        return;
    }
    ForEachIndex(bands, bandNanoseconds, [&](int band) {
        const int top = band * BandRows;
        const int end = std::min(destination->height, top + BandRows);
        for (const Placement& place : placements)
            if (place.drawn && place.bottom >= top && place.top < end)
                destination->ZoomAddScaledRows(sprite, place.sx, place.sy, place.alpha, place.zoom, top, end);
    });
}

void ZEB_BoxParticules3D::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    if (!GatesOpen(functions, Gates)) return;
    const ZEB_Surface* sprite = Input(inputs, 0);
    if (!HasSize(output, 1, 1) || !HasSize(sprite, 1, 1)) return;
    const float angle = Param(functions, 0);
    const float gain = Param(functions, 1);
    const float speed = Param(functions, 2);
    Step(output, sprite, angle, gain, speed);
}
