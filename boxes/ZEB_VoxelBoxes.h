// Voxel boxes: a coloured fog flown through a periodic grid of palette voxels
// (ZEB_BoxVoxelEffect: parameters 0 time, 1 gate; no input), a height-picture
// landscape warped onto a tunnel wall (ZEB_BoxVoxelTunnel: parameters 0 time, 1 and
// 2 gates; input 0 the 512 x 512 texture) and a twisted, lit column
// (ZEB_BoxVoxelTwist: parameters 0 time, 1 unused, 2 gate; input 0 the 256 x 256
// texture). All three draw into a 512 x 256 output and read their file at set-up.
#pragma once

#include "boxes/ZEB_BoxNeeds.h"
#include "boxes/ZEB_FX_Generator.h"

#include <cstdint>
#include <vector>

class ZEB_BoxVoxelEffect : public ZEB_FX_Generator {
public:
    // The flying camera of one frame. Screen axes and centre in voxels; eye in
    // 16.16 fixed point; step the length of one ray step in 16.16 units.
    struct Camera {
        double u[3], v[3], n[3], centre[3];
        int32_t eye[3];
        float step;
    };

    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(1);
    static constexpr ZEB_BoxNeeds Needs{0, 2, ZEB_SurfaceNeed::Screen(), {}};

    ZEB_BoxVoxelEffect() = default;
    // Text: the palette file name (768 bytes: 256 x red, green, blue). A file that
    // cannot be read whole ends the program with "FICHIER NON TROUVE".
    int ReadParameters(const char* text) override;
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
    // The 256 colours of a palette file into colours; 1 when the file cannot be
    // opened or holds fewer than 768 bytes (colours then unchanged), else 0.
    static int LoadPalette(const char* fileName, uint32_t* colours);

    // Camera for parameter 0 = time, over a grid of edge size voxels.
    static Camera MakeCamera(float time, int size);
    // Fills the pixels between the ray samples at every fourth column and row of a
    // 512 x 256 picture, and blacks out columns 508..511 and rows 253..255.
    static void FillBetweenSamples(uint32_t* pixels);

    const std::vector<uint32_t>& Grid() const { return grid; }

private:
    std::vector<uint32_t> grid;    // voxel (x, y, z) at (z * 64 + y) * 64 + x
    std::vector<uint32_t> palette; // 256 colours 0x00RRGGBB
    int size = 0;                  // grid edge, 64 once set up
};

class ZEB_BoxVoxelTunnel : public ZEB_FX_Generator {
public:
    static constexpr int HeightSide = 512;
    // The depths drawn, nearest first; every column starts from height NearDepth.
    static constexpr int NearDepth = 45, FarDepth = 219;
    static constexpr int Depths = FarDepth - NearDepth + 1;
    // Polar rows cleared at the start of each frame.
    static constexpr int ClearedRows = 50;
    // Polar columns drawn together (boxes/ZEB_VoxelLoops.h draws them).
    static constexpr int BlockColumns = 16;
    // What a block of columns is drawn from: the height map (HeightSide x
    // HeightSide), the texture (as many pixels) and, per depth from NearDepth, the
    // map index of column 0 before it wraps (ripple + row of the depth + speed).
    struct Terrain {
        const uint8_t* heights;
        const uint32_t* texture;
        const uint32_t* rowStart;
    };

    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(1, 2);
    static constexpr ZEB_BoxNeeds Needs{1, 3, ZEB_SurfaceNeed::Screen(), {ZEB_SurfaceNeed::Square(512)}};

    ZEB_BoxVoxelTunnel() = default;
    // Text: the height picture file name (BMP or JPEG; its blue channel is the height).
    int ReadParameters(const char* text) override;
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;

    // Reads the picture's blue bytes in pixel order into heights (HeightSide x
    // HeightSide bytes); a larger picture is cut at the array's end, a smaller one
    // leaves the rest as it was. Returns 0 on success.
    static int LoadHeightMap(const char* fileName, uint8_t* heights);
    // Draws this frame's landscape into the polar buffer (512 angle columns x 256
    // radius rows); texture holds at least 512 x 512 pixels.
    void RenderPolar(uint32_t* polarBuffer, const uint32_t* texture, float t, float k, float a);
    // output (512 x 256) pixel i = polar buffer entry remap[i].
    void RemapToScreen(const uint32_t* polarBuffer, uint32_t* output) const;

    std::vector<uint32_t>& Polar() { return polar; }
    const std::vector<uint32_t>& Remap() const { return remap; }

private:
    uint32_t rowStart[Depths] = {}; // this frame's Terrain::rowStart
    double ripple[Depths] = {};     // this frame's ripple cosines, per depth
    std::vector<uint32_t> polar;   // 512 x 256, kept from frame to frame
    std::vector<uint8_t> heights;  // 512 x 512
    std::vector<uint32_t> remap;   // 512 x 256 polar indices
    std::vector<uint32_t> rowTable; // per depth, a height-map row offset
};

class ZEB_BoxVoxelTwist : public ZEB_FX_Generator {
public:
    static constexpr int HeightSide = 256;
    static constexpr int TableSize = 65536;
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(2);
    static constexpr ZEB_BoxNeeds Needs{1, 3, ZEB_SurfaceNeed::Screen(), {ZEB_SurfaceNeed::Square(256)}};

    // One point of a slice's outline: screen column, light, texture column (not
    // yet wrapped) and the offset of the texture row.
    struct Sample {
        int column, light, u, base;
    };

    ZEB_BoxVoxelTwist() = default;
    // Text: the height picture file name (BMP or JPEG; its blue channel is the height).
    int ReadParameters(const char* text) override;
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;

    // As ZEB_BoxVoxelTunnel::LoadHeightMap, over HeightSide x HeightSide bytes.
    static int LoadHeightMap(const char* fileName, uint8_t* heights);
    // output: 512 x 256 pixels, texture: 256 x 256.
    void Render(uint32_t* output, const uint32_t* texture, float t);
    // What a sample takes from its angle theta alone: the texture column before the
    // frame's shift, the cosine the radius scales, and the light's sine and cosine.
    struct AngleTerms {
        int u;
        float radialCos, s, c2;
    };
    AngleTerms TermsOf(float theta) const;
    static constexpr int HalfSteps = 53;
    static constexpr int RowSamples = 2 * (HalfSteps + 1);
    // The angle terms of a row's samples, the same on every row, field by field:
    // each half's first sample and its steps from entry half x HalfEntries on,
    // the entries after them 0 (so that the samples can be taken 16 at a time).
    static constexpr int HalfEntries = 64;
    struct RowAngles {
        int u[2 * HalfEntries];
        float radialCos[2 * HalfEntries], s[2 * HalfEntries], c2[2 * HalfEntries];
    };
    // The tables a row is drawn from (boxes/ZEB_VoxelLoops.h draws it).
    struct Tables {
        const uint8_t* heights; // 256 x 256
        const float* normals;   // 3 per height
        const RowAngles* angles;
    };
    Sample ProjectSample(int x, int v, float theta, float rho, int c) const;
    // Fills output row x from the previous sample's column to the new one's
    // (excluded at the right end), with the previous sample's texture row.
    static void DrawSpan(uint32_t* output, const uint32_t* texture, int x, const Sample& previous,
                         const Sample& next);

    const std::vector<float>& Normals() const { return normals; }

private:
    std::vector<float> cosTable;  // TableSize entries, one turn of 6.38 radians
    std::vector<float> normals;   // (x, y, z) per height-map point, unit length
    std::vector<uint8_t> heights; // 256 x 256
    RowAngles rowAngles = {};
    double rowWobble[ScreenHeight] = {}; // per output row, this frame's sine of its wobble
    Tables TablesOf() const { return Tables{heights.data(), normals.data(), &rowAngles}; }
};
