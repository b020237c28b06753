// The attractor pull across PullLanes particles at once: the compiler turns the lane
// loop into vector operations, each lane doing one particle's operations in their
// order. A lane at distance 0 from an attractor keeps its sum: its quotient there
// is a NaN or an infinity, computed with the others and not used.
#include "boxes/ZEB_ParticleLoops.h"

#include <algorithm>
#include <cstdint>

namespace {

// a where mask is all ones, b where it is zero: a blend of bits, which the compiler
// vectorises where it would not turn a conditional assignment into one. (The
// builtin that std::bit_cast stands on: the web build's C++ library lacks the latter.)
inline float Choose(uint32_t mask, float a, float b)
{
    return __builtin_bit_cast(float,
                              (__builtin_bit_cast(uint32_t, a) & mask) | (__builtin_bit_cast(uint32_t, b) & ~mask));
}

void Pulls(const ZEB_Vec3* positions, int count, const ZEB_Vec3* attractors, int attractorCount, ZEB_Vec3* pulls)
{
    // Lanes past count repeat the last particle; their sums are thrown away.
    float px[PullLanes], py[PullLanes], pz[PullLanes];
    for (int i = 0; i < PullLanes; ++i) {
        const ZEB_Vec3& p = positions[std::min(i, count - 1)];
        px[i] = p.x;
        py[i] = p.y;
        pz[i] = p.z;
    }
    float fx[PullLanes] = {}, fy[PullLanes] = {}, fz[PullLanes] = {};
    for (int k = 0; k < attractorCount; ++k) {
        const float ax = attractors[k].x, ay = attractors[k].y, az = attractors[k].z;
        for (int i = 0; i < PullLanes; ++i) {
            const float dx = ax - px[i];
            const float dy = ay - py[i];
            const float dz = az - pz[i];
            const float r2 = dx * dx + dy * dy + dz * dz;
            const float r4 = r2 * r2;
            const uint32_t away = -static_cast<uint32_t>(r4 != 0.0f);
            fx[i] = Choose(away, fx[i] + dx / r4, fx[i]);
            fy[i] = Choose(away, fy[i] + dy / r4, fy[i]);
            fz[i] = Choose(away, fz[i] + dz / r4, fz[i]);
        }
    }
    for (int i = 0; i < count; ++i) pulls[i] = ZEB_Vec3{fx[i], fy[i], fz[i]};
}

} // namespace

const ZEB_ParticleLoops ZEB_THIS_COPY(ZEB_ParticleLoops) = {Pulls};
