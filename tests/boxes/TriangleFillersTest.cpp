// The object box's triangle fillers: which rows and columns an edge walk covers, the
// per-pixel clipping to 512 x 256, and the textured filler's affine texel walk.
#include "boxes/ZEB_TriangleFillers.h"

#include "support/PixelCompare.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int W = 512, H = 256;
constexpr uint32_t Background = 0x123456;
constexpr uint32_t Paint = 0xFFFFFF;

struct Triangle {
    float x0, y0, x1, y1, x2, y2;
};

// A 512 x 256 target with one guard row above and below, to catch writes outside it.
struct Target {
    std::vector<uint32_t> words = std::vector<uint32_t>(W * (H + 2), Background);
    uint32_t* pixels() { return words.data() + W; }
    uint32_t at(int x, int y) const { return words[(y + 1) * W + x]; }
    bool guardsIntact() const
    {
        return std::all_of(words.begin(), words.begin() + W, [](uint32_t p) { return p == Background; }) &&
               std::all_of(words.end() - W, words.end(), [](uint32_t p) { return p == Background; });
    }
    std::vector<int> row(int y) const
    {
        std::vector<int> columns;
        for (int x = 0; x < W; ++x)
            if (at(x, y) != Background) columns.push_back(x);
        return columns;
    }
    int painted() const
    {
        return static_cast<int>(std::count_if(words.begin() + W, words.end() - W, [](uint32_t p) { return p != Background; }));
    }
};

void Flat(Target& t, const Triangle& c)
{
    FillFlatTriangle(t.pixels(), Paint, c.x0, c.y0, c.x1, c.y1, c.x2, c.y2);
}

std::vector<int> Range(int first, int last)
{
    std::vector<int> r;
    for (int x = first; x <= last; ++x) r.push_back(x);
    return r;
}

// Texel (u, v) holds u << 8 | v, so a pixel tells where it was sampled.
std::vector<uint32_t> CoordinateTexture()
{
    std::vector<uint32_t> texture(256 * 256);
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u) texture[v * 256 + u] = static_cast<uint32_t>(u << 8 | v);
    return texture;
}

} // namespace

TEST(TriangleFillers, ColumnRulesOnARightTriangle)
{
    // Left edge on x = 10 leaves column 10 out; the right edge at x = 15 on row 15
    // keeps column 15.
    Target t;
    Flat(t, {10, 10, 20, 10, 10, 20});
    const struct { int y; std::vector<int> columns; } cases[] = {
        // Row 10 is the flat top itself and row 20 the bottom corner: both empty.
        {9, {}}, {10, {}}, {11, Range(11, 19)}, {15, Range(11, 15)}, {19, Range(11, 11)}, {20, {}}, {21, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(t.row(c.y), c.columns) << "row " << c.y;
    EXPECT_EQ(t.at(11, 15), Paint);
}

TEST(TriangleFillers, EdgesNearColumnZeroFollowTheirSignsRule)
{
    // A vertical edge at x: on the left it keeps column trunc(x) when x < 0 and drops it
    // when x >= 0; on the right it keeps trunc(x) when x >= 0 and drops it when x < 0.
    const struct { float x; int firstOnLeft; int lastOnRight; } cases[] = {
        {-1.0f, 0, -1}, {-0.5f, 0, -1}, {0.0f, 1, 0}, {0.5f, 1, 0}, {1.0f, 2, 1},
    };
    for (const auto& c : cases) {
        Target left, right;
        Flat(left, {c.x, 0, c.x, 100, 40, 50});
        Flat(right, {c.x, 0, c.x, 100, -40, 50});
        ASSERT_FALSE(left.row(20).empty()) << c.x;
        EXPECT_EQ(left.row(20).front(), c.firstOnLeft) << "left edge at " << c.x;
        const std::vector<int> row = right.row(20);
        EXPECT_EQ(row.empty() ? -1 : row.back(), c.lastOnRight) << "right edge at " << c.x;
        if (!row.empty()) {
            EXPECT_EQ(row.front(), 0) << c.x;
        }
    }
}

TEST(TriangleFillers, NearestRowRoundsHalvesDownOnBothSidesOfZero)
{
    const struct { float y; int64_t row; } cases[] = {
        {-0.5f, 0}, {-0.6f, -1}, {-0.4f, 0}, {0.49f, 0}, {0.5f, 1}, {10.4f, 10}, {10.5f, 11},
        {-1.4f, -1}, {-1.6f, -2}, {-3e9f, -2147483649LL}, {3e9f, 2147483647LL},
    };
    for (const auto& c : cases) EXPECT_EQ(NearestTriangleRow(c.y), c.row) << c.y;

    // A top corner at -0.6 starts at row -1, which is skipped: rows 0 on are drawn
    // as for a top at -0.5, and nothing lands outside the target.
    Target a, b;
    Flat(a, {100, -0.5f, 0, 30, 300, 30});
    Flat(b, {100, -0.6f, 0, 30, 300, 30});
    EXPECT_FALSE(a.row(0).empty());
    EXPECT_FALSE(b.row(0).empty());
    EXPECT_TRUE(a.guardsIntact());
    EXPECT_TRUE(b.guardsIntact());
}

TEST(TriangleFillers, DegenerateOffScreenAndStraddlingTriangles)
{
    const struct { const char* what; Triangle c; bool any; } cases[] = {
        {"all corners on one row", {10, 50, 200, 50, 400, 50}, false},
        {"flat top", {10, 50, 200, 50, 100, 120}, true},
        {"flat bottom", {100, 50, 10, 120, 200, 120}, true},
        {"left of column 0", {-100, 10, -1.5f, 50, -60, 200}, false},
        {"right of column 511", {512, 10, 700, 50, 600, 200}, false},
        {"below row 255", {10, 256, 300, 300, 100, 400}, false},
        {"above row 0", {10, -100, 300, -50, 100, -0.6f}, false},
        {"straddles every edge", {-300, -200, 900, 128, -100, 500}, true},
        {"far beyond the target", {-1e9f, -1e9f, 1e9f, 0, -1e9f, 1e9f}, true},
    };
    for (const auto& c : cases) {
        Target t;
        Flat(t, c.c);
        EXPECT_EQ(t.painted() > 0, c.any) << c.what;
        EXPECT_TRUE(t.guardsIntact()) << c.what;
    }
    // A triangle over the left edge must not wrap into the previous row's last columns.
    Target t;
    Flat(t, {-50, 20, 30, 60, -50, 100});
    for (int y = 0; y < H; ++y) EXPECT_EQ(t.at(511, y), Background) << "row " << y;
    EXPECT_GT(t.painted(), 0);
}

TEST(TriangleFillers, TexturedAndFlatCoverTheSamePixels)
{
    const std::vector<uint32_t> white(256 * 256, Paint);
    const Triangle cases[] = {
        {10, 10, 20, 10, 10, 20},        {100.3f, 7.7f, 33.1f, 200.9f, 480.6f, 120.2f},
        {-40, -30, 550, 100, 200, 300},  {5.5f, 5.5f, 300.5f, 5.5f, 5.5f, 250.5f},
        {250, 0, 251, 255, 249.5f, 128}, {0.5f, 100, 511.5f, 101, 256, 102},
    };
    for (const Triangle& c : cases) {
        Target flat, textured;
        Flat(flat, c);
        FillTexturedTriangle(white.data(), textured.pixels(), c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, 100, 100, 101, 100,
                             100, 101);
        EXPECT_EQ(flat.words, textured.words) << c.x0 << "," << c.y0;
    }
}

TEST(TriangleFillers, TexturedWalksTexelsLinearlyAndLeavesOutsideTexelsUndrawn)
{
    const std::vector<uint32_t> texture = CoordinateTexture();
    {
        // Texture coordinates equal to the pixel's centre: every pixel its own texel.
        Target t;
        FillTexturedTriangle(texture.data(), t.pixels(), 0, 0, 256, 0, 0, 256, 0.5f, 0.5f, 256.5f, 0.5f, 0.5f, 256.5f);
        int checked = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (t.at(x, y) != Background) {
                    ASSERT_EQ(t.at(x, y), static_cast<uint32_t>(x << 8 | y)) << x << "," << y;
                    ++checked;
                }
        EXPECT_GT(checked, 30000);
    }
    {
        // One texel for the whole triangle.
        Target t;
        FillTexturedTriangle(texture.data(), t.pixels(), 20, 20, 200, 40, 90, 180, 127, 127, 127, 127, 127, 127);
        EXPECT_GT(t.painted(), 1000);
        for (uint32_t p : t.words) ASSERT_TRUE(p == Background || p == (127u << 8 | 127u));
    }
    {
        // u runs from 200 to 300 across the row: columns past texel 255 keep their content.
        Target t;
        FillTexturedTriangle(texture.data(), t.pixels(), 0, 0, 100, 0, 0, 100, 200.5f, 10.5f, 300.5f, 10.5f, 200.5f,
                             110.5f);
        const std::vector<int> row = t.row(5);
        ASSERT_FALSE(row.empty());
        EXPECT_EQ(row.front(), 1);
        EXPECT_EQ(row.back(), 55); // texel 255
        EXPECT_EQ(t.at(55, 5), (255u << 8) | 15u);
        EXPECT_EQ(t.at(56, 5), Background);
        // Negative texels likewise.
        Target n;
        FillTexturedTriangle(texture.data(), n.pixels(), 0, 0, 100, 0, 0, 100, -50.5f, 10.5f, 49.5f, 10.5f, -50.5f,
                             110.5f);
        EXPECT_EQ(n.row(5).front(), 51);
    }
}

TEST(TriangleFillers, TexturedColumnsClippedOnTheLeftStillAdvanceTheTexel)
{
    // The same mapping drawn whole and drawn shifted half off the left edge: the
    // visible pixels sample the same texels as the unclipped triangle would.
    const std::vector<uint32_t> texture = CoordinateTexture();
    Target t;
    FillTexturedTriangle(texture.data(), t.pixels(), -100, 0, 156, 0, -100, 256, 0.5f, 0.5f, 256.5f, 0.5f, 0.5f,
                         256.5f);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 50; ++x)
            if (t.at(x, y) != Background) {
                ASSERT_EQ(t.at(x, y), static_cast<uint32_t>((x + 100) << 8 | y)) << x << "," << y;
            }
    EXPECT_EQ(t.at(0, 10), static_cast<uint32_t>(100 << 8 | 10));
}

TEST(TriangleFillers, BandsOfRowsTogetherDrawTheWholeTriangle)
{
    // Each triangle cut into bands at rows through its corners, next to them and
    // elsewhere: flat and textured, the bands' pixels are the whole fill's, and no
    // band writes outside its rows.
    const std::vector<uint32_t> texture = CoordinateTexture();
    const Triangle cases[] = {
        {100.3f, 7.7f, 33.1f, 200.9f, 480.6f, 120.2f},
        {-40, -30, 550, 100, 200, 300},
        {10, 10, 20, 10, 10, 20},
        {250, 0.5f, 251, 255.5f, 249.5f, 128},
    };
    const std::vector<std::vector<int>> cuts = {{0, 256},
                                                {0, 8, 9, 10, 11, 20, 21, 120, 121, 201, 256},
                                                {0, 1, 128, 129, 255, 256},
                                                {0, 37, 64, 200, 256}};
    for (const Triangle& c : cases) {
        Target flatWhole, texturedWhole;
        Flat(flatWhole, c);
        FillTexturedTriangle(texture.data(), texturedWhole.pixels(), c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, 3.5f, 7.25f,
                             250.0f, 20.5f, 90.0f, 240.75f);
        for (const std::vector<int>& cut : cuts) {
            Target flat, textured;
            for (size_t b = 0; b + 1 < cut.size(); ++b) {
                const ZEB_TriangleRows rows{cut[b], cut[b + 1] - 1};
                Target alone;
                FillFlatTriangle(alone.pixels(), Paint, c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, rows);
                for (int y = 0; y < H; ++y)
                    if (y < rows.first || y > rows.last) {
                        ASSERT_TRUE(alone.row(y).empty()) << "band " << rows.first << "-" << rows.last << " row " << y;
                    }
                FillFlatTriangle(flat.pixels(), Paint, c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, rows);
                FillTexturedTriangle(texture.data(), textured.pixels(), c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, 3.5f, 7.25f,
                                     250.0f, 20.5f, 90.0f, 240.75f, rows);
            }
            EXPECT_EQ(flat.words, flatWhole.words) << c.x0 << "," << c.y0 << " in " << cut.size() - 1 << " bands";
            EXPECT_EQ(textured.words, texturedWhole.words)
                << c.x0 << "," << c.y0 << " in " << cut.size() - 1 << " bands";
        }
    }
}
