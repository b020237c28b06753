// The edge walk that both triangle fillers share, and the two fills along its rows.
#include "boxes/ZEB_TriangleFillers.h"

#include "base/ZEB_Math.h"
#include "base/ZEB_Screen.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

constexpr int TextureSize = 256;

struct Corner {
    float x, y, u, v;
};

// One row of a triangle: the columns first..last to fill (possibly outside the
// target), the long edge's x and the short edge's x, and where each edge is along its
// length (s on the long edge, s2 on the short one, which lies between from and to).
struct Span {
    int y;
    int64_t first, last;
    float xa, xs;
    float s, s2;
    const Corner* from;
    const Corner* to;
};

// Walks the rows of the triangle from top to bottom and hands each non-empty row
// inside rows (which lie inside the target) to fill(span).
template <class Fill>
void WalkTriangle(Corner c0, Corner c1, Corner c2, ZEB_TriangleRows rows, Fill fill)
{
    if (c2.y < c1.y) std::swap(c1, c2);
    if (c1.y < c0.y) std::swap(c0, c1);
    if (c2.y < c1.y) std::swap(c1, c2);
    const Corner& top = c0;
    const Corner& mid = c1;
    const Corner& bottom = c2;
    if (bottom.y == top.y) return;

    // The long edge's x at the middle corner's height tells which side it is on.
    const float k = top.x + (bottom.x - top.x) * (mid.y - top.y) / (bottom.y - top.y);
    const bool longEdgeLeft = k <= mid.x;

    const int64_t firstRow = std::max<int64_t>(NearestTriangleRow(top.y), rows.first);
    const int64_t lastRow = std::min<int64_t>(NearestTriangleRow(bottom.y), rows.last);
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        Span span;
        span.y = static_cast<int>(row);
        const float fy = static_cast<float>(row);
        span.s = (fy - top.y) / (bottom.y - top.y);
        span.xa = top.x + (bottom.x - top.x) * span.s;
        if (mid.y < fy) {
            if (mid.y == bottom.y) continue;
            span.s2 = (fy - mid.y) / (bottom.y - mid.y);
            span.xs = mid.x + (bottom.x - mid.x) * span.s2;
            span.from = &mid;
            span.to = &bottom;
        } else {
            if (mid.y == top.y) continue;
            span.s2 = (fy - top.y) / (mid.y - top.y);
            span.xs = top.x + (mid.x - top.x) * span.s2;
            span.from = &top;
            span.to = &mid;
        }
        if (span.xs == span.xa) continue;
        const float left = longEdgeLeft ? span.xa : span.xs;
        const float right = longEdgeLeft ? span.xs : span.xa;
        // An edge exactly on a column (x >= 0) leaves it out on the left, keeps it on the right.
        span.first = left >= 0.0f ? int64_t(TruncToInt(left)) + 1 : int64_t(TruncToInt(left));
        span.last = right >= 0.0f ? int64_t(TruncToInt(right)) : int64_t(TruncToInt(right)) - 1;
        fill(span, top, bottom);
    }
}

} // namespace

int64_t NearestTriangleRow(float y)
{
    const int64_t row = TruncToInt(y + 0.5f);
    return y < -0.5f ? row - 1 : row;
}

void FillFlatTriangle(uint32_t* destination, uint32_t colour, float x0, float y0, float x1, float y1, float x2,
                      float y2, ZEB_TriangleRows rows)
{
    WalkTriangle({x0, y0, 0.0f, 0.0f}, {x1, y1, 0.0f, 0.0f}, {x2, y2, 0.0f, 0.0f}, rows,
                 [&](const Span& span, const Corner&, const Corner&) {
                     const int64_t first = std::max<int64_t>(span.first, 0);
                     const int64_t last = std::min<int64_t>(span.last, ScreenWidth - 1);
                     if (first > last) return;
                     uint32_t* row = destination + span.y * ScreenWidth;
                     for (int64_t x = first; x <= last; ++x) row[x] = colour;
                 });
}

void FillTexturedTriangle(const uint32_t* texture, uint32_t* destination, float x0, float y0, float x1, float y1,
                          float x2, float y2, float u0, float v0, float u1, float v1, float u2, float v2,
                          ZEB_TriangleRows rows)
{
    WalkTriangle({x0, y0, u0, v0}, {x1, y1, u1, v1}, {x2, y2, u2, v2}, rows,
                 [&](const Span& span, const Corner& top, const Corner& bottom) {
                     const float ua = top.u + (bottom.u - top.u) * span.s;
                     const float va = top.v + (bottom.v - top.v) * span.s;
                     const float us = span.from->u + (span.to->u - span.from->u) * span.s2;
                     const float vs = span.from->v + (span.to->v - span.from->v) * span.s2;
                     const float g = 1.0f / (span.xs - span.xa);
                     const float du = (us - ua) * g;
                     const float dv = (vs - va) * g;
                     const float d0 = static_cast<float>(span.first) - span.xa;
                     // 16.16 fixed point texel coordinates, stepped once per column.
                     int32_t u = TruncToInt((du * d0 + ua) * 65536.0f);
                     int32_t v = TruncToInt((d0 * dv + va) * 65536.0f);
                     const int32_t uStep = TruncToInt(du * 65536.0f);
                     const int32_t vStep = TruncToInt(dv * 65536.0f);

                     const int64_t first = std::max<int64_t>(span.first, 0);
                     const int64_t last = std::min<int64_t>(span.last, ScreenWidth - 1);
                     if (first > last) return;
                     // Columns clipped off the left still advance the coordinates.
                     const int32_t skipped = static_cast<int32_t>(first - span.first);
                     u = WrapAdd(u, WrapMul(skipped, uStep));
                     v = WrapAdd(v, WrapMul(skipped, vStep));
                     uint32_t* row = destination + span.y * ScreenWidth;
                     for (int64_t x = first; x <= last; ++x) {
                         const int32_t tu = u >> 16, tv = v >> 16;
                         if (tu >= 0 && tu < TextureSize && tv >= 0 && tv < TextureSize)
                             row[x] = texture[tv * TextureSize + tu];
                         u = WrapAdd(u, uStep);
                         v = WrapAdd(v, vStep);
                     }
                 });
}
