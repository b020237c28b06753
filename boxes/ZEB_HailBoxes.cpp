// Hailstones (ZEB_BoxGrelle: parameter text "count [c]", gate parameter 0) drawn as
// discs shaded like lit spheres with a one-pixel soft rim, and the row wave of
// ZEB_BoxParasitize (parameters 0-2). Stone places come from the shared random sequence.
#include "boxes/ZEB_HailBoxes.h"

#include "base/ZEB_Math.h"
#include "base/ZEB_Workers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr uint32_t White = 0xFFFFFF;
// The seven colours that have each channel either full or empty, without black.
constexpr uint32_t StoneColours[7] = {0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// The drawing's bands of rows, and estimates on one core for splitting them over
// the worker threads: a pixel of the square around a stone, and a band's look at a
// stone.
constexpr int HailBands = 16;
constexpr double StonePixelNanoseconds = 8.0;
constexpr int64_t BandStoneNanoseconds = 2;
// Bands pay from about three threads' worth of drawing: each band looks at every
// stone again, and the output's rows move between the cores' caches. Below that
// (the example demo's storm, some 0.11 ms) four threads drew slower than one.
constexpr int BandThreadsAtLeast = 3;

} // namespace

int ZEB_BoxGrelle::ReadParameters(const char* text)
{
    const char* rest = nullptr;
    count = ReadCount(text, MaxCount, "ZEB_BoxGrelle", "hailstones", &rest);
    char kind = 0;
    if (rest != nullptr) std::sscanf(rest, " %c", &kind);
    x.assign(count, 0.0);
    y.assign(count, 0.0);
    vx.assign(count, 0.0);
    vy.assign(count, 0.0);
    radius.assign(count, 0.0);
    colour.assign(count, White);
    stoneShades.assign(count, Shades());
    stoneArea = 0.0;
    for (int i = 0; i < count; ++i) {
        x[i] = RandomDraw() % 612 - 50;
        y[i] = RandomDraw() % 286 - 10;
        StartMoving(i);
        if (kind == 'c') colour[i] = StoneColours[RandomDraw() % 7];
        stoneArea += 4.0 * radius[i] * radius[i];
    }
    return 0;
}

void ZEB_BoxGrelle::StartMoving(int i)
{
    // The radius grows with the index from 2 to just under 6: four stones get 2, 3, 4 and 5. The
    // cast keeps the division from being done in integers.
    radius[i] = static_cast<double>(i) * 4 / count + 2;
    vy[i] = radius[i] * 0.5;
    // Sideways drift of -0.4 to +0.5 times the fall.
    vx[i] = vy[i] * (5 - RandomDraw() % 10) * 0.1;
}

void ZEB_BoxGrelle::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    (void)inputs;
    if (!GatesOpen(functions, Gates)) return;
    if (!HasScreenSize(output)) return;
    const int64_t bandNanoseconds = static_cast<int64_t>(stoneArea * StonePixelNanoseconds / HailBands) +
                                    count * BandStoneNanoseconds;
    const bool byBands = ThreadsForWork(HailBands, bandNanoseconds) >= BandThreadsAtLeast;
    for (int i = 0; i < count; ++i) {
        if (x[i] < -50 || x[i] > 562 || y[i] < -10 || y[i] > 266) {
            x[i] = RandomDraw() % 612 - 50;
            y[i] = -10;
            StartMoving(i);
        }
        if (stoneShades[i].radius != radius[i]) stoneShades[i] = ShadesFor(radius[i]);
        if (byBands) continue;
        DrawShadedStone(output->pixels, colour[i], x[i], y[i], stoneShades[i]);
        y[i] += vy[i];
        x[i] += vx[i];
    }
    if (!byBands) return;
    // A stone's rim blends with what lies under it, so a pixel must see the stones
    // in index order: each band of rows draws every stone in that order, clipped to
    // its rows, and the bands go to the worker threads.
    ForEachIndex(HailBands, bandNanoseconds, [&](int band) {
        const int top = band * ScreenHeight / HailBands;
        const int end = (band + 1) * ScreenHeight / HailBands;
        for (int i = 0; i < count; ++i)
            if (y[i] + radius[i] >= top && y[i] - radius[i] - 1.0 < end)
                DrawShadedStone(output->pixels, colour[i], x[i], y[i], stoneShades[i], top, end);
    });
    for (int i = 0; i < count; ++i) {
        y[i] += vy[i];
        x[i] += vx[i];
    }
}

// Entry k is the shade where the squared distance over the radius is k. For r = 4 there are five
// entries; entry 3 is acos(0.75) scaled, 117, and entry 4 is 0.
ZEB_BoxGrelle::Shades ZEB_BoxGrelle::ShadesFor(double r)
{
    Shades shades;
    shades.radius = r;
    // 510 / pi: acos runs from pi/2 at the centre to 0 on the rim, so shades run 255 .. 0.
    for (int k = 0; k <= r && k < ShadeCapacity; ++k, ++shades.entries)
        shades.level[k] = TruncToInt(ZebAcos(k / r) * 162.33817907492704);
    return shades;
}

int ZEB_BoxGrelle::BuildShadeTable(double r)
{
    shade = ShadesFor(r);
    return shade.entries;
}

void ZEB_BoxGrelle::DrawStone(uint32_t* pixels, uint32_t stoneColour, double cx, double cy, double r)
{
    BuildShadeTable(r);
    DrawShadedStone(pixels, stoneColour, cx, cy, shade);
}

void ZEB_BoxGrelle::DrawShadedStone(uint32_t* pixels, uint32_t stoneColour, double cx, double cy, const Shades& shades,
                                    int firstRow, int endRow)
{
    const double r = shades.radius;
    if (!(r < ShadeCapacity)) return;
    const int entries = shades.entries;
    const uint32_t channel[3] = {(stoneColour >> 16) & 255u, (stoneColour >> 8) & 255u, stoneColour & 255u};

    const double rowEnd = std::min({cy + r, static_cast<double>(ScreenHeight), static_cast<double>(endRow)});
    for (int py = std::max({0, firstRow, TruncToInt(cy - r)}); py < rowEnd; ++py) {
        const double dy2 = (py - cy) * (py - cy);
        const double t = r * r - dy2 < 0 ? 0.0 : std::sqrt(r * r - dy2);
        const double columnEnd = std::min(cx + t, static_cast<double>(ScreenWidth));
        uint32_t* row = pixels + py * ScreenWidth;
        for (int px = std::max(0, TruncToInt(cx - t)); px < columnEnd; ++px) {
            // Squared distance over the radius: 0 at the centre, r on the rim.
            const double b = ((px - cx) * (px - cx) + dy2) / r;
            const int index = TruncToInt(b);
            const uint32_t level = index < entries ? static_cast<uint32_t>(shades.level[index]) : 0u;
            const double inside = r - b;
            uint32_t result = 0;
            for (int c = 0; c < 3; ++c) {
                const uint32_t lit = (level * channel[c]) >> 8;
                uint32_t value;
                if (inside > 1) {
                    value = lit;
                } else {
                    // The outer ring fades from the stone's colour into the background.
                    const double f = inside < 0 ? 1.0 : 1.0 - inside;
                    const uint32_t old = (row[px] >> (16 - 8 * c)) & 255u;
                    value = static_cast<uint32_t>(
                        TruncToInt((1.0 - f) * lit + (TruncToInt(old * f) & 255)));
                }
                result |= value << (16 - 8 * c);
            }
            row[px] = result;
        }
    }
}

void ZEB_BoxParasitize::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    (void)inputs;
    if (!GatesOpen(functions, Gates)) return;
    if (!HasSize(output, 1, 1)) return;
    // Parameter 0 is not among the gates, so an amount of zero or below is passed on too.
    output->ShiftRowsWave(Param(functions, 0));
}
