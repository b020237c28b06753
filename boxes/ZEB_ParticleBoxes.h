// Particle swarms drawn as glowing copies of input 0 (saturating addition, never
// clearing the output). ZEB_BoxParticules: 2D particles that push each other apart
// and wrap at the edges (parameters 0 zoom phase, 1 zoom, 2 and 3 gates).
// ZEB_BoxParticules3D: 3D particles pulled toward 200 attractors on a sine curve,
// seen in perspective (parameters 0 camera angle, 1 gain, 2 speed, 3 gate).
// The parameter text of both is the particle count.
#pragma once

#include "base/ZEB_Vector3.h"
#include "boxes/ZEB_BoxNeeds.h"
#include "boxes/ZEB_FX_Generator.h"

#include <vector>

class ZEB_BoxParticules : public ZEB_FX_Generator {
public:
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(2, 3);
    static constexpr ZEB_BoxNeeds Needs{1, 4, ZEB_SurfaceNeed::AnySize(), {ZEB_SurfaceNeed::AnySize()}};
    // Every particle pushes every other: MaxCount^2 force terms a frame.
    static constexpr int MaxCount = 5000;

    ZEB_BoxParticules() = default;
    // Text: the count ("%d"); none or a negative one gives no particles, one above
    // MaxCount ends the program.
    int ReadParameters(const char* text) override;
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;

    // Moves every particle once and draws it, zoomed by (sin(a + i) + 1.1) x b.
    void Step(ZEB_Surface* output, const ZEB_Surface* sprite, float a, float b);

    // The swarm: positions in output pixels, velocities in pixels per frame.
    std::vector<float> x, y, vx, vy;
    int count = 0;
};

class ZEB_BoxParticules3D : public ZEB_FX_Generator {
public:
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(3);
    static constexpr ZEB_BoxNeeds Needs{1, 4, ZEB_SurfaceNeed::AnySize(), {ZEB_SurfaceNeed::AnySize()}};

    // 200 attractor terms per particle a frame, and 20 trial frames at set-up.
    static constexpr int MaxCount = 20000;

    ZEB_BoxParticules3D() = default;
    // Text: the count ("%d"); none or a negative one gives no particles, one above
    // MaxCount ends the program. Builds the
    // attractors and the swarm, then runs 20 trial frames, which move the swarm.
    int ReadParameters(const char* text) override;
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;

    void MakeAttractors();
    void MakeParticles(int particleCount);
    // Moves every particle by stepFactor x its velocity, then projects and draws it
    // (with a null destination: only moves it, as the trial frames need).
    void Step(ZEB_Surface* destination, const ZEB_Surface* sprite, float angle, float gain, float speed);

    std::vector<ZEB_Vec3> positions;
    std::vector<ZEB_Vec3> velocities;
    std::vector<ZEB_Vec3> attractors;
    int attractorCount = 0;
    int count = 0;
    // Multiplies the velocity when positions advance: 0.1 in the trial frames, then
    // 1.2 x the frame period (seconds), which is 0.02 at 60 frames per second.
    float stepFactor = 0.1f;

private:
    // Moves particles first to end - 1.
    void Move(int first, int end, float gain, float speed);
    // Where particle i is drawn this frame, and the rows its sprite may reach.
    struct Placement {
        bool drawn = false;
        int sx = 0, sy = 0;
        unsigned alpha = 0;
        float zoom = 0.0f;
        double top = 0.0, bottom = 0.0;
    };
    // Places every particle for the camera angles; returns the pixels their sprites
    // cover at most.
    double Place(const ZEB_Surface* sprite, float ca, float sa, float cb, float sb);
    std::vector<Placement> placements;
};
