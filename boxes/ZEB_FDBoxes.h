// Ray-cast texture deformations: crossing tunnels, a bumpy floor and ceiling (per
// pixel and on the grid) and the inside of a sphere. Input 0 is a 256 x 256 texture,
// the output 512 x 256; parameter 0 is time, 1 (and 2) gate. No parameter text.
#pragma once

#include "boxes/ZEB_FDGrid.h"
#include "boxes/ZEB_BoxNeeds.h"
#include "boxes/ZEB_FX_Generator.h"

#include "base/ZEB_Math.h"

#include <cmath>
#include <cstdint>

// Where a floor or ceiling ray lands, after the bump refinement (scene units).
struct ZEB_FDFloorHit {
    enum Kind { Hit, Parallel, Degenerate };
    Kind kind = Hit; // Parallel: R.y = 0; Degenerate: the refinement's denominator is 0
    float px = 0.0f;
    float pz = 0.0f;
};

// Camera position and look direction of the plan and voxel boxes at time t.
struct ZEB_FDPlanScene {
    ZEB_Vec3 C;
    ZEB_Vec3 D; // unit
    explicit ZEB_FDPlanScene(float t);
    ZEB_FDFloorHit Cast(const ZEB_Vec3& R) const;
    // Casts n rays at once (0 <= n <= MaxRays): hits[i] = Cast(R[i]) bit for bit,
    // the sines and cosines taken in batches.
    static constexpr int MaxRays = 512;
    void CastMany(const ZEB_Vec3* R, ZEB_FDFloorHit* hits, int n) const;
};

// The tunnel camera's screen basis for time value T: the ray through grid point
// (i, j) is (x P + y Q) / 256 + z W, normalised, with x = 8i - 256 and y = 8j - 128.
struct ZEB_FDTunnelView {
    ZEB_Vec3 P, Q, W;
    float z;
    explicit ZEB_FDTunnelView(float T);
    ZEB_Vec3 Ray(int i, int j) const;
};

// Parameter 1 gates; T = parameter 0 x 8. Signed light.
class ZEB_BoxFDTunnel : public ZEB_FX_Generator {
public:
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(1);
    static constexpr ZEB_BoxNeeds Needs{1, 2, ZEB_SurfaceNeed::Screen(), {ZEB_SurfaceNeed::Square(256)}};
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
    // Casts the whole grid for time value T; missed is scratch (the points whose ray
    // ran along a tunnel's axis, filled from their neighbours once all are cast).
    static void FillGrid(float T, ZEB_FDGrid& grid, bool (&missed)[ZEB_FDGrid::Points]);
    // One ray (unit direction D) against the three tunnels. Returns false when it
    // runs parallel to its tunnel's axis; U, V and S are then left as they were.
    static bool CastRay(const ZEB_Vec3& D, int32_t& U, int32_t& V, int32_t& S);
    // CastRay of n rays at once (n >= 0), bit for bit: missed[k] for a ray along its
    // tunnel's axis, whose U, V and S are then 0.
    static void CastRays(const ZEB_Vec3* D, int n, int32_t* U, int32_t* V, int32_t* S, bool* missed);

private:
    ZEB_FDGrid grid; // cast anew on every Trace; kept here rather than on the stack
    bool missed[ZEB_FDGrid::Points] = {};
};

// Parameters 1 then 2 gate; t = parameter 0. Casts every pixel.
class ZEB_BoxFDPlan : public ZEB_FX_Generator {
public:
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(1, 2);
    static constexpr ZEB_BoxNeeds Needs{1, 3, ZEB_SurfaceNeed::Screen(), {ZEB_SurfaceNeed::Square(256)}};
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
    // Texel index (row * 256 + column) a floor hit shows; 0 for a ray parallel to the
    // floor or a degenerate refinement.
    static int TexelIndex(const ZEB_FDFloorHit& hit);
};

// Parameters 1 then 2 gate; t = parameter 0. The inside of a sphere, additive light.
class ZEB_BoxFDBoule : public ZEB_FX_Generator {
public:
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(1, 2);
    static constexpr ZEB_BoxNeeds Needs{1, 3, ZEB_SurfaceNeed::Screen(), {ZEB_SurfaceNeed::Square(256)}};
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
    // Ray R (unit) from camera position C against the sphere of radius 5000: its grid
    // values U, V, S.
    static void CastRay(const ZEB_Vec3& C, const ZEB_Vec3& R, int32_t& U, int32_t& V, int32_t& S);
    // CastRay of the rays of one grid column, in order, bit for bit.
    static void CastColumn(const ZEB_Vec3& C, const ZEB_Vec3 (&R)[ZEB_FDGrid::Rows], int32_t* U, int32_t* V,
                           int32_t* S);
    // A hit's texture column from its angle about the sphere's axis, and its row from
    // its height: 5340353.5 is just short of 2^24 / pi, so half a turn spans 256 texel
    // columns (255.99), and the sphere's height 300 rows.
    static int32_t TexelU(double angle) { return TruncToInt(static_cast<float>(std::fabs(angle)) * 5340353.5); }
    static int32_t TexelV(double z) { return TruncToInt(static_cast<float>(z * 9830400.0) / 5000.0f); }
    static constexpr int32_t MissedUV = 0x7F000000; // with light 256

private:
    ZEB_FDGrid grid;
};

// Parameters 1 then 2 gate; t = parameter 0. The plan's floor and ceiling on the
// grid, whitening with distance.
class ZEB_BoxFDVoxel : public ZEB_FX_Generator {
public:
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(1, 2);
    static constexpr ZEB_BoxNeeds Needs{1, 3, ZEB_SurfaceNeed::Screen(), {ZEB_SurfaceNeed::Square(256)}};
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
    // Grid values for one floor hit seen from camera position C.
    static void Sample(const ZEB_FDFloorHit& hit, const ZEB_Vec3& C, int32_t& U, int32_t& V, int32_t& S);

private:
    ZEB_FDGrid grid;
};
