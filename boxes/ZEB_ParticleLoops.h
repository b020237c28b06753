// The 3D swarm's attractor pull, built once per instruction set (base/ZEB_CodeCopy.h).
#pragma once

#include "base/ZEB_CodeCopy.h"
#include "base/ZEB_Vector3.h"

// Particles pulled together: one lane each, every lane summing its attractors in
// the same order as a particle taken alone.
constexpr int PullLanes = 16;

struct ZEB_ParticleLoops {
    // For 0 <= i < count (at most PullLanes): pulls[i] = the sum, attractor by
    // attractor in order and in single precision, of d / |d|^4 with d the attractor
    // less positions[i], leaving out attractors at distance 0.
    void (*pulls)(const ZEB_Vec3* positions, int count, const ZEB_Vec3* attractors, int attractorCount,
                  ZEB_Vec3* pulls);
};

ZEB_DECLARE_COPIES(ZEB_ParticleLoops)
