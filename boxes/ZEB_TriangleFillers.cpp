// The edge walk that both triangle fillers share, and the two fills along its rows.
#include "boxes/ZEB_TriangleFillers.h"

#include "base/ZEB_Math.h"
#include "base/ZEB_Screen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

constexpr int TextureSize = 256;

struct Corner {
    float x, y, u, v;
};

// One row of a triangle: the columns first..last to fill (possibly outside the
// target) and the long edge's x; for a textured fill, the texture coordinates on
// the long edge and their steps per column.
struct Span {
    int y;
    int64_t first, last;
    float xa;
    float ua, va, du, dv;
};

// Rows are worked out RowBatch at a time: first their edges' positions (and texture
// steps), in a loop of a fixed count without branches that the compiler does several
// rows at a time, then their fills. The operations are those of one row at a time.
constexpr int RowBatch = 8;

// Hands the non-empty rows firstRow to endRow - 1 of one part of a triangle (the
// rows where its short edge runs from `from` to `to`) to fill(span). On each row, s
// is where the long edge is along its length and s2 where the short one is.
template <bool Textured, class Fill>
void WalkPart(const Corner& top, const Corner& bottom, const Corner& from, const Corner& to, bool longEdgeLeft,
              int firstRow, int endRow, Fill& fill)
{
    for (int batch = firstRow; batch < endRow; batch += RowBatch) {
        float xa[RowBatch], xs[RowBatch], ua[RowBatch], va[RowBatch], du[RowBatch], dv[RowBatch];
        for (int i = 0; i < RowBatch; ++i) {
            const float fy = static_cast<float>(batch + i);
            const float s = (fy - top.y) / (bottom.y - top.y);
            const float s2 = (fy - from.y) / (to.y - from.y);
            xa[i] = top.x + (bottom.x - top.x) * s;
            xs[i] = from.x + (to.x - from.x) * s2;
            if constexpr (Textured) {
                ua[i] = top.u + (bottom.u - top.u) * s;
                va[i] = top.v + (bottom.v - top.v) * s;
                const float us = from.u + (to.u - from.u) * s2;
                const float vs = from.v + (to.v - from.v) * s2;
                const float g = 1.0f / (xs[i] - xa[i]);
                du[i] = (us - ua[i]) * g;
                dv[i] = (vs - va[i]) * g;
            }
        }
        const int count = std::min(RowBatch, endRow - batch);
        for (int i = 0; i < count; ++i) {
            if (xs[i] == xa[i]) continue;
            Span span;
            span.y = batch + i;
            span.xa = xa[i];
            if constexpr (Textured) {
                span.ua = ua[i];
                span.va = va[i];
                span.du = du[i];
                span.dv = dv[i];
            }
            const float left = longEdgeLeft ? xa[i] : xs[i];
            const float right = longEdgeLeft ? xs[i] : xa[i];
            // An edge exactly on a column (x >= 0) leaves it out on the left, keeps it on the right.
            span.first = left >= 0.0f ? int64_t(TruncToInt(left)) + 1 : int64_t(TruncToInt(left));
            span.last = right >= 0.0f ? int64_t(TruncToInt(right)) : int64_t(TruncToInt(right)) - 1;
            fill(span);
        }
    }
}

// Walks the rows of the triangle from top to bottom and hands each non-empty row
// inside rows (which lie inside the target) to fill(span): the rows down to the
// middle corner's height along the upper short edge, the rows below it along the
// lower one.
template <bool Textured, class Fill>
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

    const int firstRow = static_cast<int>(std::max<int64_t>(NearestTriangleRow(top.y), rows.first));
    const int endRow = static_cast<int>(std::min<int64_t>(NearestTriangleRow(bottom.y), rows.last)) + 1;
    if (firstRow >= endRow) return;
    // The first row below the middle corner (mid.y < row); none when mid.y is NaN.
    int lowerRow;
    if (mid.y < static_cast<float>(firstRow))
        lowerRow = firstRow;
    else if (!(mid.y < static_cast<float>(endRow - 1)))
        lowerRow = endRow;
    else
        lowerRow = static_cast<int>(std::floor(mid.y)) + 1;
    if (mid.y != top.y) WalkPart<Textured>(top, bottom, top, mid, longEdgeLeft, firstRow, lowerRow, fill);
    if (mid.y != bottom.y) WalkPart<Textured>(top, bottom, mid, bottom, longEdgeLeft, lowerRow, endRow, fill);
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
    WalkTriangle<false>({x0, y0, 0.0f, 0.0f}, {x1, y1, 0.0f, 0.0f}, {x2, y2, 0.0f, 0.0f}, rows, [&](const Span& span) {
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
    WalkTriangle<true>({x0, y0, u0, v0}, {x1, y1, u1, v1}, {x2, y2, u2, v2}, rows, [&](const Span& span) {
        const int64_t first = std::max<int64_t>(span.first, 0);
        const int64_t last = std::min<int64_t>(span.last, ScreenWidth - 1);
        if (first > last) return;
        // 16.16 fixed point texel coordinates, stepped once per column; columns
        // clipped off the left still advance them.
        const float d0 = static_cast<float>(span.first) - span.xa;
        int32_t u = TruncToInt((span.du * d0 + span.ua) * 65536.0f);
        int32_t v = TruncToInt((d0 * span.dv + span.va) * 65536.0f);
        const int32_t uStep = TruncToInt(span.du * 65536.0f);
        const int32_t vStep = TruncToInt(span.dv * 65536.0f);
        const int32_t skipped = static_cast<int32_t>(first - span.first);
        u = WrapAdd(u, WrapMul(skipped, uStep));
        v = WrapAdd(v, WrapMul(skipped, vStep));
        uint32_t* row = destination + span.y * ScreenWidth;
        for (int64_t x = first; x <= last; ++x) {
            const int32_t tu = u >> 16, tv = v >> 16;
            if (tu >= 0 && tu < TextureSize && tv >= 0 && tv < TextureSize) row[x] = texture[tv * TextureSize + tu];
            u = WrapAdd(u, uStep);
            v = WrapAdd(v, vStep);
        }
    });
}
