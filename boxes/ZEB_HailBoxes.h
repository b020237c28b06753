// Hail and parasitize. ZEB_BoxGrelle: parameter text "count [c]", gate parameter 0;
// shaded hailstones falling and drifting across a 512 x 256 output, white or (with c)
// in random pure colours. ZEB_BoxParasitize: gates parameters 1 and 2, amount
// parameter 0; shifts the output's rows sideways by a wave. Neither reads an input.
#pragma once

#include "boxes/ZEB_BoxNeeds.h"
#include "boxes/ZEB_FX_Generator.h"

#include <array>
#include <cstdint>
#include <vector>

class ZEB_BoxGrelle : public ZEB_FX_Generator {
public:
    // Radii given to DrawStone must stay below this; the box's own stones are under 6.
    static constexpr int ShadeCapacity = 64;
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(0);
    static constexpr ZEB_BoxNeeds Needs{0, 1, ZEB_SurfaceNeed::Screen(), {}};
    // Each stone touches up to 12 x 12 pixels a frame.
    static constexpr int MaxCount = 100000;

    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
    // "%d %c": the stone count (none when absent or negative, above MaxCount ends the
    // program), then 'c' for coloured
    // stones, anything else or nothing for white ones. Draws the stones' start places.
    int ReadParameters(const char* text) override;

    // One stone centred on (cx, cy), in a 512 x 256 pixel array (row stride 512),
    // clipped to it; a radius of ShadeCapacity or more draws nothing.
    void DrawStone(uint32_t* pixels, uint32_t colour, double cx, double cy, double radius);
    // Fills the shade table for a radius: entry k for k = 0 .. radius; returns the count.
    int BuildShadeTable(double radius);
    const std::array<int, ShadeCapacity>& ShadeTable() const { return shade.level; }

    int Count() const { return count; }
    const std::vector<double>& X() const { return x; }
    const std::vector<double>& Y() const { return y; }
    const std::vector<double>& VX() const { return vx; }
    const std::vector<double>& VY() const { return vy; }
    const std::vector<double>& Radius() const { return radius; }
    const std::vector<uint32_t>& Colour() const { return colour; }

private:
    // Radius and fall speed of stone i (they depend on its index only), and a new drift.
    void StartMoving(int i);

    struct Shades {
        double radius = -1.0; // the radius the levels are for; -1: none yet
        int entries = 0;
        std::array<int, ShadeCapacity> level{};
    };
    static Shades ShadesFor(double radius);
    // Draws the stone's rows from firstRow to endRow - 1 only (rows of the picture).
    static void DrawShadedStone(uint32_t* pixels, uint32_t colour, double cx, double cy, const Shades& shades,
                                int firstRow = 0, int endRow = ScreenHeight);

    int count = 0;
    std::vector<double> x, y, vx, vy, radius;
    std::vector<uint32_t> colour;
    Shades shade; // BuildShadeTable's
    // One table per stone, rebuilt only when its radius changes (it keeps it when
    // the stone starts again at the top), so that frames call no acos.
    std::vector<Shades> stoneShades;
    // The squares around the stones, in pixels: a stone keeps its radius for good.
    double stoneArea = 0.0;
};

class ZEB_BoxParasitize : public ZEB_FX_Generator {
public:
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(1, 2);
    static constexpr ZEB_BoxNeeds Needs{0, 3, ZEB_SurfaceNeed::AnySize(), {}};
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
};
