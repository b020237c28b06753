// The wobble's row: two table offsets from a wrapping 16.16 walk and one read of
// the source per pixel. Where the copy is built for AVX2 or more, the compiler
// takes eight or sixteen pixels at a time, the table and the source read by gathers.
#include "surface/ZEB_WobbleLoops.h"

namespace {

constexpr int Width = 512;
constexpr int Height = 256;

// 32-bit arithmetic that wraps modulo 2^32.
inline int32_t Plus(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Times(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

inline void WobbleRow(uint32_t* row, const uint32_t* source, const int32_t* offsets, ZEB_WobbleWalk walk, int y,
                      int32_t u, int32_t v)
{
    for (int x = 0; x < Width; ++x) {
        // Bits 16..23 of a wrapping 32-bit value: no sign questions.
        const uint32_t ix = (static_cast<uint32_t>(Times(u >> 12, walk.F)) - static_cast<uint32_t>(walk.A)) >> 16 &
                            255u;
        const uint32_t iy = (static_cast<uint32_t>(Times(v >> 12, walk.F)) - static_cast<uint32_t>(walk.B)) >> 16 &
                            255u;
        u = Plus(u, walk.R);
        v = Plus(v, walk.S);
        const int sx = (x + offsets[ix]) & (Width - 1);
        const int sy = (y + offsets[iy]) & (Height - 1);
        row[x] = source[sy * Width + sx];
    }
}

void RowApart(uint32_t* __restrict row, const uint32_t* __restrict source, const int32_t* offsets, ZEB_WobbleWalk walk,
              int y, int32_t u, int32_t v)
{
    WobbleRow(row, source, offsets, walk, y, u, v);
}

// The source may be the output: each read waits for the writes before it.
void RowInPlace(uint32_t* row, const uint32_t* source, const int32_t* offsets, ZEB_WobbleWalk walk, int y, int32_t u,
                int32_t v)
{
    WobbleRow(row, source, offsets, walk, y, u, v);
}

} // namespace

const ZEB_WobbleLoops ZEB_THIS_COPY(ZEB_WobbleLoops) = {RowApart, RowInPlace};
