// Triangle meshes (cube, torus, faceted sphere) and their LightWave LWO2 bytes in the
// subset ZEB_BoxObjet3D reads: one "PNTS" chunk, one "POLS" chunk of triangles with
// 16-bit indices, then a "PTAG" chunk. Header-only: used by the media tool and benchmarks.
#pragma once

#include "base/ZEB_Math.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

struct ZEB_Mesh {
    std::vector<float> points;  // x, y, z per point
    std::vector<int> triangles; // three point indices per face
};

namespace lwo2detail {

inline void PutU32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

inline void PutU16(std::vector<unsigned char>& out, uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

inline int AddPoint(ZEB_Mesh& mesh, double x, double y, double z)
{
    mesh.points.push_back(static_cast<float>(x));
    mesh.points.push_back(static_cast<float>(y));
    mesh.points.push_back(static_cast<float>(z));
    return static_cast<int>(mesh.points.size() / 3 - 1);
}

// Adds triangle (a, b, c) wound so that its normal (b - a) x (c - a) points away
// from the point (ix, iy, iz) inside the solid.
inline void AddOutward(ZEB_Mesh& mesh, int a, int b, int c, double ix, double iy, double iz)
{
    const float* p = mesh.points.data();
    const double e1[3] = {p[3 * b] - p[3 * a], p[3 * b + 1] - p[3 * a + 1], p[3 * b + 2] - p[3 * a + 2]};
    const double e2[3] = {p[3 * c] - p[3 * a], p[3 * c + 1] - p[3 * a + 1], p[3 * c + 2] - p[3 * a + 2]};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double out[3] = {(p[3 * a] + p[3 * b] + p[3 * c]) / 3 - ix, (p[3 * a + 1] + p[3 * b + 1] + p[3 * c + 1]) / 3 - iy,
                           (p[3 * a + 2] + p[3 * b + 2] + p[3 * c + 2]) / 3 - iz};
    const bool outward = n[0] * out[0] + n[1] * out[1] + n[2] * out[2] >= 0;
    mesh.triangles.insert(mesh.triangles.end(), {a, outward ? b : c, outward ? c : b});
}

} // namespace lwo2detail

// Cube of half-size `half` around the origin: 8 points, 12 triangles.
inline ZEB_Mesh MakeCubeMesh(double half)
{
    ZEB_Mesh mesh;
    for (int i = 0; i < 8; ++i)
        lwo2detail::AddPoint(mesh, i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half);
    const int squares[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& q : squares) {
        lwo2detail::AddOutward(mesh, q[0], q[1], q[2], 0, 0, 0);
        lwo2detail::AddOutward(mesh, q[0], q[2], q[3], 0, 0, 0);
    }
    return mesh;
}

// Torus around the y axis: ring radius R, tube radius r, `around` x `tube` quads split in two.
inline ZEB_Mesh MakeTorusMesh(double ringRadius, double tubeRadius, int around, int tube)
{
    const double pi = 3.14159265358979323846;
    ZEB_Mesh mesh;
    for (int i = 0; i < around; ++i) {
        const double a = 2 * pi * i / around;
        for (int j = 0; j < tube; ++j) {
            const double b = 2 * pi * j / tube;
            const double radial = ringRadius + tubeRadius * ZebCos(b);
            lwo2detail::AddPoint(mesh, radial * ZebCos(a), tubeRadius * ZebSin(b), radial * ZebSin(a));
        }
    }
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < tube; ++j) {
            const int p00 = i * tube + j, p01 = i * tube + (j + 1) % tube;
            const int p10 = ((i + 1) % around) * tube + j, p11 = ((i + 1) % around) * tube + (j + 1) % tube;
            // Outward from the tube's centre line between the two rings.
            const double a = 2 * pi * (i + 0.5) / around;
            const double cx = ringRadius * ZebCos(a), cz = ringRadius * ZebSin(a);
            lwo2detail::AddOutward(mesh, p00, p10, p11, cx, 0, cz);
            lwo2detail::AddOutward(mesh, p00, p11, p01, cx, 0, cz);
        }
    }
    return mesh;
}

// Low sphere of `rings` bands and `sectors` slices: coarse enough for its facets to show.
inline ZEB_Mesh MakeFacetedSphereMesh(double radius, int rings, int sectors)
{
    const double pi = 3.14159265358979323846;
    ZEB_Mesh mesh;
    const int north = lwo2detail::AddPoint(mesh, 0, radius, 0);
    for (int k = 1; k < rings; ++k) {
        const double theta = pi * k / rings;
        for (int s = 0; s < sectors; ++s) {
            const double phi = 2 * pi * s / sectors;
            lwo2detail::AddPoint(mesh, radius * ZebSin(theta) * ZebCos(phi), radius * ZebCos(theta),
                                 radius * ZebSin(theta) * ZebSin(phi));
        }
    }
    const int south = lwo2detail::AddPoint(mesh, 0, -radius, 0);
    auto ring = [&](int k, int s) { return 1 + (k - 1) * sectors + (s % sectors); };
    for (int s = 0; s < sectors; ++s) {
        lwo2detail::AddOutward(mesh, north, ring(1, s), ring(1, s + 1), 0, 0, 0);
        for (int k = 1; k < rings - 1; ++k) {
            lwo2detail::AddOutward(mesh, ring(k, s), ring(k + 1, s), ring(k + 1, s + 1), 0, 0, 0);
            lwo2detail::AddOutward(mesh, ring(k, s), ring(k + 1, s + 1), ring(k, s + 1), 0, 0, 0);
        }
        lwo2detail::AddOutward(mesh, south, ring(rings - 1, s), ring(rings - 1, s + 1), 0, 0, 0);
    }
    return mesh;
}

// The mesh as an LWO2 file (at most 65,280 points).
inline std::vector<unsigned char> Lwo2Bytes(const ZEB_Mesh& mesh)
{
    using lwo2detail::PutU16;
    using lwo2detail::PutU32;
    std::vector<unsigned char> body{'L', 'W', 'O', '2'};
    body.insert(body.end(), {'P', 'N', 'T', 'S'});
    PutU32(body, static_cast<uint32_t>(mesh.points.size() * 4));
    for (float f : mesh.points) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        PutU32(body, v);
    }
    const size_t faces = mesh.triangles.size() / 3;
    body.insert(body.end(), {'P', 'O', 'L', 'S'});
    PutU32(body, static_cast<uint32_t>(4 + 8 * faces));
    body.insert(body.end(), {'F', 'A', 'C', 'E'});
    for (size_t i = 0; i < faces; ++i) {
        PutU16(body, 3);
        for (int k = 0; k < 3; ++k) PutU16(body, static_cast<uint32_t>(mesh.triangles[3 * i + k]));
    }
    // Surface tags: every polygon on surface 0.
    body.insert(body.end(), {'P', 'T', 'A', 'G'});
    PutU32(body, static_cast<uint32_t>(4 + 4 * faces));
    body.insert(body.end(), {'S', 'U', 'R', 'F'});
    for (size_t i = 0; i < faces; ++i) {
        PutU16(body, static_cast<uint32_t>(i));
        PutU16(body, 0);
    }
    std::vector<unsigned char> file{'F', 'O', 'R', 'M'};
    PutU32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}
