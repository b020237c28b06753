// A point or direction in 3D, in single precision: the one vector type of the 3D
// boxes (object, particles, explosion, ray casts). Components are x, y, z, also
// reached as [0], [1], [2] for the loops that run over the axes.
#pragma once

struct ZEB_Vec3 {
    float x, y, z;

    // axis 0, 1 or 2; a table of members, so a run-time axis is one indexed load.
    constexpr float& operator[](int axis);
    constexpr const float& operator[](int axis) const;
};

inline constexpr float ZEB_Vec3::*ZEB_Vec3Axes[3] = {&ZEB_Vec3::x, &ZEB_Vec3::y, &ZEB_Vec3::z};

constexpr float& ZEB_Vec3::operator[](int axis)
{
    return this->*ZEB_Vec3Axes[axis];
}

constexpr const float& ZEB_Vec3::operator[](int axis) const
{
    return this->*ZEB_Vec3Axes[axis];
}

// x, y and z products summed left to right, in single precision.
constexpr float Dot(const ZEB_Vec3& a, const ZEB_Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
