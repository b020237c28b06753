// The explosion and the animator. ZEB_Box_Explosion cuts input 0 (512 x 256) into 400
// triangles that fly toward the viewer as parameter 0 moves away from its value on the
// first frame, gated by parameters 1 and 2. ZEB_BoxAnimator draws frame
// trunc(parameter 5 x 15) of the film strip in input 0 through its own sprite box,
// which reads parameters 0 to 4 and the blend mode of the "word height" text.
#pragma once

#include "base/ZEB_Screen.h"
#include "base/ZEB_Vector3.h"
#include "boxes/ZEB_BoxNeeds.h"
#include "boxes/ZEB_BoxSprite.h"
#include "boxes/ZEB_FX_Generator.h"

#include <array>
#include <cstdint>

class ZEB_Box_Explosion : public ZEB_FX_Generator {
public:
    static constexpr int Columns = 40; // triangles per row of cells
    static constexpr int Rows = 10;    // rows of cells
    static constexpr int Count = Columns * Rows;

    struct Point {
        float x, y;
    };
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(1, 2);
    static constexpr ZEB_BoxNeeds Needs{1, 3, ZEB_SurfaceNeed::Screen(), {ZEB_SurfaceNeed::Screen()}};

    // Output and input 0 must both be at least 512 x 256; smaller or missing
    // surfaces draw nothing and do not start the explosion.
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;

    // The steps of one frame, public so that tests can drive them one at a time.
    // SetUp cuts input 0 into shards and draws their spins and speeds from the
    // shared random sequence (four draws per shard, in shard order).
    void SetUp(const ZEB_Surface* input);
    void MoveShard(int shard, float s);
    // Shards 0 to count - 1 rotated by their angles and moved: their placed corners,
    // the cosines and sines of all their angles taken together first.
    void TransformShards(int count);
    void TransformShard(int shard); // from the cosines and sines TransformShards took
    void SortShards();
    // Both surfaces are read with a row stride of 512.
    void DrawShard(ZEB_Surface* output, const ZEB_Surface* input, int shard);
    // Every shard, back to front (the order SortShards left). Where they cover much
    // of the screen, bands of rows go to the worker threads, each band drawing every
    // shard in the same order, clipped to its rows.
    void DrawShards(ZEB_Surface* output, const ZEB_Surface* input);
    // Scene point to screen point; false when the point is at depth 10 or less.
    static bool Project(const ZEB_Vec3& corner, Point* screen);
    // Fills the triangle `screen` of destination (512 x 256) from the triangle
    // `texture` of source (512 x 256, columns and rows in pixels). Every pixel is
    // clipped to both pictures. Not the object box's filler (ZEB_TriangleFillers.h)
    // on purpose: its rows start at floor(y + 0.5) in double, its texel steps divide
    // by the span where that one multiplies by the reciprocal, and its source is
    // 512 x 256; each box's pictures keep their own rounding.
    // Only rows firstRow to lastRow of destination are written.
    static void DrawTexturedTriangle(const uint32_t* source, uint32_t* destination, const Point screen[3],
                                     const Point texture[3], int firstRow = 0, int lastRow = ScreenHeight - 1);

    // Each box has its own start: the first frame whose gates pass (with both
    // surfaces there) sets it up and takes parameter 0 as t0.
    bool started = false;
    float t0 = 0.0f;

    // Set by SetUp; 0 before.
    int columns = 0;
    int rows = 0;

    // Shard i's data; fixed storage, so no frame allocates.
    std::array<std::array<float, 6>, Count> textureCorners{}; // (column, row) x 3 in input 0
    std::array<ZEB_Vec3, Count> position{};
    std::array<ZEB_Vec3, Count> base{};
    std::array<ZEB_Vec3, Count> velocity{};
    std::array<std::array<ZEB_Vec3, 3>, Count> corners{};       // relative to the centroid
    std::array<std::array<ZEB_Vec3, 3>, Count> placedCorners{}; // rotated and moved, this frame
    std::array<ZEB_Vec3, Count> angles{};                       // radians
    std::array<ZEB_Vec3, Count> spin{};
    // This frame's angles, their cosines and sines, for the batch forms.
    std::array<double, 3 * Count> angleValues{}, cosines{}, sines{};
    std::array<float, Count> depth{};
    std::array<int, Count> order{};

private:
    // A shard on screen, as this frame draws it: its corners on screen and in input
    // 0, and the first and last rows the filler would visit (unclipped).
    struct PlacedShard {
        Point screen[3], texture[3];
        int64_t top, bottom;
    };
    // Projects a shard; false when it is not drawn.
    bool Place(int shard, PlacedShard* placed) const;
    std::array<PlacedShard, Count> placed{}; // back to front, this frame
};

class ZEB_BoxAnimator : public ZEB_FX_Generator {
public:
    // The sprite's needs, with parameter 5 (the frame) and a frame height after the
    // mode word; the wobble's sizes are those of the whole strip.
    static constexpr ZEB_BoxGates Gates = ZEB_BoxSprite::Gates; // drawn through its sprite
    static constexpr ZEB_BoxNeeds Needs{1, 6, ZEB_BoxSprite::Needs.output, {ZEB_BoxSprite::Needs.input[0]},
                                        ZEB_BoxSprite::ModeWords, 5, true};
    static constexpr ZEB_BoxNeeds WobbleNeeds{1, 6, ZEB_BoxSprite::WobbleNeeds.output, {ZEB_BoxSprite::WobbleSource},
                                              ZEB_BoxSprite::ModeWords, 5, true};
    static const ZEB_BoxNeeds& NeedsFor(const char* text)
    {
        return ZEB_BoxSprite::ModeOf(text) == ZEB_BoxSprite::ModeVague ? WobbleNeeds : Needs;
    }

    // Draws nothing without a frame height, or when frame k is not wholly inside
    // input 0 (negative k included).
    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
    // "%s %d": the word is the sprite's mode text, the integer the frame height.
    // Returns the sprite's result.
    int ReadParameters(const char* text) override;

    ZEB_BoxSprite sprite;
    int frameHeight = 0;

private:
    // A window onto rows of another surface's pixels. It never owns them: its
    // pointer is dropped before the surface destructor could release it.
    struct FrameView : ZEB_Surface {
        ~FrameView() override { pixels = nullptr; }
    };
    FrameView view;
};
