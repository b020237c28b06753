// The explosion: 400 triangular shards of input 0 that move and spin quadratically in
// s = (parameter 0 - t0) x 2, sorted by depth and drawn back to front with a 16.16
// texture-mapping triangle filler. The animator: a film-strip frame through a sprite.
#include "boxes/ZEB_ExplosionBoxes.h"

#include "base/ZEB_Math.h"
#include "base/ZEB_MathVector.h"
#include "base/ZEB_Screen.h"
#include "base/ZEB_Workers.h"
#include "boxes/ZEB_DepthSort.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace {

// The largest integer not above y + 0.5 (exact in double for every float y).
int64_t Nearest(float y)
{
    // Halves go up: 2.5 gives 3 and -2.5 gives -2.
    return TruncToInt(std::floor(static_cast<double>(y) + 0.5));
}

// True when the 16.16 walk start, start + step, ... start + steps x step stays in
// 0..size-1 without wrapping: the walk is linear, so both ends inside are enough.
bool SpanInside(uint32_t start, uint32_t step, int64_t steps, int size)
{
    // The bits are read as signed 16.16, so a start just below zero counts as negative, not as a
    // huge positive number. The end is worked out in 64 bits because the 32-bit walk itself could
    // wrap back into range and look valid.
    const int64_t first = static_cast<int32_t>(start);
    const int64_t last = first + steps * static_cast<int32_t>(step);
    if (last < INT32_MIN || last > INT32_MAX) return false;
    const int64_t limit = static_cast<int64_t>(size) << 16;
    return first >= 0 && first < limit && last >= 0 && last < limit;
}

} // namespace

void ZEB_Box_Explosion::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    if (!GatesOpen(functions, Gates)) return;
    const ZEB_Surface* input = Input(inputs, 0);
    if (!HasScreenSize(output) || !HasScreenSize(input)) return;
    // The first call that passes the gates and size tests fixes the time origin, so s is 0 on that
    // frame. SetUp must run before MoveShard, which reads the base, spin and velocity it fills.
    if (!started) {
        started = true;
        t0 = Param(functions, 0);
        SetUp(input);
    }
    const int n = columns * rows;
    for (int i = 0; i < n; ++i) {
        const float t = Param(functions, 0);
        MoveShard(i, (t - t0) * 2.0f);
    }
    // The order matters: placing the shards refreshes depth and resets order to file indices,
    // sorting permutes both, and drawing reads order.
    TransformShards(n);
    SortShards();
    DrawShards(output, input);
}

// Cuts the picture into 20 x 10 cells, each two columns wide, and each cell into two triangles
// along its diagonal. A 512 x 256 input gives cells of 25.6 x 25.6 pixels, the first triangle
// being (0, 0), (0, 25.6), (25.6, 0).
void ZEB_Box_Explosion::SetUp(const ZEB_Surface* input)
{
    columns = Columns;
    rows = Rows;
    const float cw = static_cast<float>(input->width) / 40.0f;
    const float ch = static_cast<float>(input->height) / 10.0f;
    for (int r = 0; r < rows; ++r) {
        for (int p = 0; p < 20; ++p) {
            const int k = 2 * p;
            const float x0 = cw * static_cast<float>(k), x1 = cw * static_cast<float>(k + 2);
            const float y0 = ch * static_cast<float>(r), y1 = ch * static_cast<float>(r + 1);
            textureCorners[r * 40 + k] = {x0, y0, x0, y1, x1, y0};
            textureCorners[r * 40 + k + 1] = {x1, y1, x1, y0, x0, y1};
        }
    }
    const int n = columns * rows;
    for (int i = 0; i < n; ++i) {
        const std::array<float, 6>& tc = textureCorners[i];
        const float cx = (tc[0] + tc[2] + tc[4]) * 0.33333334f;
        const float cy = (tc[1] + tc[3] + tc[5]) * 0.33333334f;
        // Corners are kept relative to the shard's centroid, so it spins about itself. With a base
        // depth of 256, equal to the projection factor, an unmoved shard lands exactly on its own
        // place in the picture.
        for (int c = 0; c < 3; ++c) corners[i][c] = {tc[2 * c] - cx, tc[2 * c + 1] - cy, 0.0f};
        base[i] = {cx - 256.0f, cy - 128.0f, 256.0f};
    }
    // Shards near the centre (f near 1) spin and fly fastest; f falls to 0.37 at 128
    // pixels from it. Four shared draws per shard: spin x, y, z, then the speed.
    for (int i = 0; i < n; ++i) {
        // The squares and their sum in single precision; d, d^2 and the exponential in
        // double, rounded to single only as f.
        const float bx = base[i][0], by = base[i][1];
        const double d = std::sqrt(static_cast<double>(bx * bx + by * by));
        const float f = static_cast<float>(ZebExp(-(d * d) / 16384.0));
        angles[i] = {0.0f, 0.0f, 0.0f};
        // A draw of 0 gives about -0.5 f and one of 2147483647 about 0.5 f, in radians at s = 1.
        for (int c = 0; c < 3; ++c) spin[i][c] = f * static_cast<float>(RandomDraw() - 1073741823) * 0x1p-31f;
        // The same two draws give speeds of -4 f and about -10 f; being negative, they bring the
        // shard towards the eye.
        velocity[i] = {0.0f, 0.0f, f * (static_cast<float>(RandomDraw()) * (-3.0f * 0x1p-30f) - 4.0f)};
    }
}

// Works from the base, not from the previous frame, so a frame depends on s alone and time may
// jump or run backwards. With s = 2 and a speed of -5, a shard moves from depth 256 to 256 - 4 x 5
// = 236.
void ZEB_Box_Explosion::MoveShard(int shard, float s)
{
    const float q = s * s;
    for (int c = 0; c < 3; ++c) {
        angles[shard][c] = q * spin[shard][c];
        position[shard][c] = base[shard][c] + q * velocity[shard][c];
    }
}

// Gathers three angles per shard, at 3 x shard + axis, so that the cosines and sines are computed
// in one batch. MoveShard must have set the angles and positions of all these shards first.
void ZEB_Box_Explosion::TransformShards(int count)
{
    for (int shard = 0; shard < count; ++shard)
        for (int c = 0; c < 3; ++c) angleValues[3 * shard + c] = angles[shard][c];
    ZebCosArray(angleValues.data(), cosines.data(), 3 * count);
    ZebSinArray(angleValues.data(), sines.data(), 3 * count);
    for (int shard = 0; shard < count; ++shard) TransformShard(shard);
}

void ZEB_Box_Explosion::TransformShard(int shard)
{
    const double* cosine = cosines.data() + 3 * shard;
    const double* sine = sines.data() + 3 * shard;
    const float cx = static_cast<float>(cosine[0]), sx = static_cast<float>(sine[0]);
    const float cy = static_cast<float>(cosine[1]), sy = static_cast<float>(sine[1]);
    const float cz = static_cast<float>(cosine[2]), sz = static_cast<float>(sine[2]);
    const float m[3][3] = {
        {cy * cz, -cy * sz, sy},
        {cx * sz - sx * sy * cz, cx * cz + sx * sy * sz, -sx * cy},
        {sx * sz + cx * sy * cz, sx * cz - cx * sy * sz, cx * cy},
    };
    // SetUp leaves each corner's z at 0, so the third column of m adds nothing here. With all
    // angles 0, m is the identity and the corners are just shifted to the position.
    const ZEB_Vec3& p = position[shard];
    for (int k = 0; k < 3; ++k) {
        const ZEB_Vec3& v = corners[shard][k];
        for (int r = 0; r < 3; ++r)
            placedCorners[shard][k][r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2] + p[r];
    }
    // One depth stands for the whole shard, that of its centroid, even when its tilted corners lie
    // nearer or farther.
    depth[shard] = p[2];
    order[shard] = shard;
}

void ZEB_Box_Explosion::SortShards()
{
    // On the first frame every depth is 256, so the order of the shards comes entirely from how
    // this sort leaves ties.
    SortByDepth(depth.data(), order.data(), columns * rows);
}

// The depth test comes before the division and also refuses NaN, leaving the screen point
// unwritten. A corner at (64, 0, 128) lands on (384, 128).
bool ZEB_Box_Explosion::Project(const ZEB_Vec3& corner, Point* screen)
{
    const float z = corner[2];
    if (!(z > 10.0f)) return false;
    screen->x = corner[0] * 256.0f / z + 256.0f;
    screen->y = corner[1] * 256.0f / z + 128.0f;
    return true;
}

// A shard is dropped whole if one corner is too near or more than about 150 pixels off the screen;
// it is not cut. On false, the entry may be partly written and must not be drawn.
bool ZEB_Box_Explosion::Place(int shard, PlacedShard* placed) const
{
    Point* screen = placed->screen;
    for (int k = 0; k < 3; ++k) {
        if (!Project(placedCorners[shard][k], &screen[k])) return false;
        // Written so that NaN fails too.
        if (!(screen[k].x > -150.0f && screen[k].x < 662.0f && screen[k].y > -150.0f && screen[k].y < 406.0f))
            return false;
        placed->texture[k] = {textureCorners[shard][2 * k], textureCorners[shard][2 * k + 1]};
    }
    // Rounded the same way as the filler's own first and last rows, so a band that skips a shard
    // by these limits loses none of its rows.
    placed->top = Nearest(std::min({screen[0].y, screen[1].y, screen[2].y}));
    placed->bottom = Nearest(std::max({screen[0].y, screen[1].y, screen[2].y}));
    return true;
}

void ZEB_Box_Explosion::DrawShard(ZEB_Surface* output, const ZEB_Surface* input, int shard)
{
    PlacedShard shardOnScreen;
    if (Place(shard, &shardOnScreen))
        DrawTexturedTriangle(input->pixels, output->pixels, shardOnScreen.screen, shardOnScreen.texture);
}

void ZEB_Box_Explosion::DrawShards(ZEB_Surface* output, const ZEB_Surface* input)
{
    // Measured on one core: a row of a shard costs its divisions and set-up, and
    // then each pixel its texel.
    constexpr int64_t RowNanoseconds = 15;
    constexpr int64_t PixelNanoseconds = 1;
    constexpr int Bands = 16;
    const int n = columns * rows;
    int count = 0;
    int64_t work = 0;
    for (int j = 0; j < n; ++j) {
        PlacedShard& shard = placed[count];
        // Rising depths are read from the end, farthest first. A refused shard leaves count alone,
        // so the next one overwrites its entry and the list stays packed.
        if (!Place(order[n - 1 - j], &shard)) continue;
        ++count;
        const int64_t visited = std::min<int64_t>(shard.bottom, ScreenHeight - 1) - std::max<int64_t>(shard.top, 0) + 1;
        if (visited <= 0) continue;
        const auto column = [](float x) { return std::clamp(x, 0.0f, static_cast<float>(ScreenWidth)); };
        const Point* p = shard.screen;
        const float span = column(std::max({p[0].x, p[1].x, p[2].x})) - column(std::min({p[0].x, p[1].x, p[2].x}));
        // A triangle fills about half its bounding box, hence the division by 2: 20 rows of a
        // shard 30 pixels wide cost 20 x (15 + 15) = 600 nanoseconds.
        work += visited * (RowNanoseconds + TruncToInt(span) * PixelNanoseconds / 2);
    }
    // One band when the work stays on one thread: the shards are then placed once.
    const int bands = ThreadsForWork(Bands, work / Bands) > 1 ? Bands : 1;
    // Sixteen bands have 16 rows each, band 3 being rows 48 to 63. The band count must divide the
    // screen height or the last rows would be left out. Bands share no row and keep the same shard
    // order, so the picture does not depend on the split.
    const int bandRows = ScreenHeight / bands;
    ForEachIndex(bands, work / bands, [&](int band) {
        const int first = band * bandRows, last = first + bandRows - 1;
        for (int k = 0; k < count; ++k) {
            const PlacedShard& shard = placed[k];
            if (shard.bottom < first || shard.top > last) continue;
            DrawTexturedTriangle(input->pixels, output->pixels, shard.screen, shard.texture, first, last);
        }
    });
}

// Walks the rows between the top and bottom corners, finding the column and texture position on
// the long edge a-c and on the short edge for that row, then steps across in 16.16. Rows are
// clipped to firstRow..lastRow alone, so callers must keep these on the surface.
void ZEB_Box_Explosion::DrawTexturedTriangle(const uint32_t* source, uint32_t* destination, const Point screen[3],
                                             const Point texture[3], int firstRow, int lastRow)
{
    Point p[3] = {screen[0], screen[1], screen[2]};
    Point t[3] = {texture[0], texture[1], texture[2]};
    auto swapCorners = [&](int i, int j) {
        std::swap(p[i], p[j]);
        std::swap(t[i], t[j]);
    };
    // Three compare-and-swap steps sort the corners from top to bottom, each taking its texture
    // corner along.
    if (p[2].y < p[1].y) swapCorners(1, 2);
    if (p[1].y < p[0].y) swapCorners(0, 1);
    if (p[2].y < p[1].y) swapCorners(1, 2);
    const Point a = p[0], b = p[1], c = p[2];
    const Point ta = t[0], tb = t[1], tc = t[2];
    // Without this, a triangle of no height would divide by zero just below.
    if (a.y == c.y) return;

    // The long edge a-c is the left one when its column at row b is not right of b.
    const float atB = (b.y - a.y) / (c.y - a.y);
    const bool longIsLeft = a.x + (c.x - a.x) * atB <= b.x;

    const int64_t yBegin = std::max<int64_t>(Nearest(a.y), firstRow);
    const int64_t yEnd = std::min<int64_t>(Nearest(c.y), lastRow);
    for (int64_t y = yBegin; y <= yEnd; ++y) {
        const float fy = static_cast<float>(y);
        // Computed from y itself instead of accumulated, so a band that starts halfway down gets
        // the same values as a full pass. Rounding can add a row up to half a pixel beyond a or c;
        // the edges have crossed there, so the row comes out empty.
        const float tl = (fy - a.y) / (c.y - a.y);
        const float xL = a.x + (c.x - a.x) * tl;
        const float uL = ta.x + (tc.x - ta.x) * tl;
        const float vL = ta.y + (tc.y - ta.y) * tl;
        float xS, uS, vS;
        if (fy <= b.y) {
            // A flat top has no upper short edge to divide by: with corners at rows 10, 10 and 20,
            // row 10 is skipped and row 11 is the first drawn.
            if (a.y == b.y) continue;
            const float ts = (fy - a.y) / (b.y - a.y);
            xS = a.x + (b.x - a.x) * ts;
            uS = ta.x + (tb.x - ta.x) * ts;
            vS = ta.y + (tb.y - ta.y) * ts;
        } else {
            if (b.y == c.y) continue;
            const float ts = (fy - b.y) / (c.y - b.y);
            xS = b.x + (c.x - b.x) * ts;
            uS = tb.x + (tc.x - tb.x) * ts;
            vS = tb.y + (tc.y - tb.y) * ts;
        }
        if (xS == xL) continue;
        const float left = longIsLeft ? xL : xS;
        const float right = longIsLeft ? xS : xL;
        // The first pixel right of the left column and the last one not right of the
        // right column, except that negative columns are truncated toward zero.
        const int64_t first = left >= 0.0f ? int64_t{TruncToInt(left)} + 1 : int64_t{TruncToInt(left)};
        // Shards that meet at the same column neither overlap nor leave a gap: at 7.5 one ends on
        // pixel 7 and the other starts on 8; at -1.5 they meet at -2 and -1.
        const int64_t last = right >= 0.0f ? int64_t{TruncToInt(right)} : int64_t{TruncToInt(right)} - 1;

        const float du = (uS - uL) / (xS - xL);
        const float dv = (vS - vL) / (xS - xL);
        const float x0 = static_cast<float>(first);
        // Taken at the first pixel, not at the edge. Unsigned, because the steps may overflow and
        // only unsigned arithmetic wraps in a defined way.
        uint32_t u = static_cast<uint32_t>(TruncToInt((du * (x0 - xL) + uL) * 65536.0f)); // 16.16
        uint32_t v = static_cast<uint32_t>(TruncToInt((dv * (x0 - xL) + vL) * 65536.0f));
        const uint32_t stepU = static_cast<uint32_t>(TruncToInt(du * 65536.0f));
        const uint32_t stepV = static_cast<uint32_t>(TruncToInt(dv * 65536.0f));

        const int64_t xBegin = std::max<int64_t>(first, 0);
        const int64_t xEnd = std::min<int64_t>(last, ScreenWidth - 1);
        if (xBegin > xEnd) continue;
        // Advance over the clipped pixels as the walk from `first` would, modulo 2^32.
        const uint32_t skipped = static_cast<uint32_t>(xBegin - first);
        u += skipped * stepU;
        v += skipped * stepV;
        uint32_t* row = destination + y * ScreenWidth;
        // When both walks stay inside the picture, the loop can leave out the test for each pixel.
        if (SpanInside(u, stepU, xEnd - xBegin, ScreenWidth) && SpanInside(v, stepV, xEnd - xBegin, ScreenHeight)) {
            for (int64_t x = xBegin; x <= xEnd; ++x) {
                row[x] = source[(static_cast<int32_t>(v) >> 16) * ScreenWidth + (static_cast<int32_t>(u) >> 16)];
                u += stepU;
                v += stepV;
            }
            continue;
        }
        for (int64_t x = xBegin; x <= xEnd; ++x) {
            // The shift rounds down, so a position just below 0 becomes -1 and is refused. Texture
            // corners reach 512 and 256, one past the last texel, so such misses do occur; the
            // output pixel then keeps its value.
            const int32_t iu = static_cast<int32_t>(u) >> 16;
            const int32_t iv = static_cast<int32_t>(v) >> 16;
            if (iu >= 0 && iu < ScreenWidth && iv >= 0 && iv < ScreenHeight) row[x] = source[iv * ScreenWidth + iu];
            u += stepU;
            v += stepV;
        }
    }
}

int ZEB_BoxAnimator::ReadParameters(const char* text)
{
    char word[256] = "";
    int height = 0;
    const int got = text != nullptr ? std::sscanf(text, "%255s %d", word, &height) : 0;
    // Without a height, as in "add" alone, the height becomes 0 and Trace draws nothing, although
    // the mode is still accepted. A missing text passes an empty word, which the sprite refuses
    // with 1.
    frameHeight = got == 2 ? height : 0;
    return sprite.ReadParameters(word);
}

void ZEB_BoxAnimator::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    // Fifteen frames per unit of parameter 5: 2.0 selects frame 30.
    const int k = TruncToInt(Param(functions, 5) * 15.0f);
    ZEB_Surface* strip = Input(inputs, 0);
    if (frameHeight <= 0 || k < 0 || !HasSize(strip, 1, 1)) return;
    // Frames past the end draw nothing instead of looping. A strip 256 high with frames of 64 has
    // frames 0 to 3. The product is 64-bit so that a large k cannot overflow it.
    if ((static_cast<int64_t>(k) + 1) * frameHeight > strip->height) return;

    view.width = strip->width;
    view.height = frameHeight;
    // The view points into the strip without copying, which works because a frame is a run of
    // whole rows.
    view.pixels = strip->pixels + static_cast<size_t>(k) * frameHeight * strip->width;
    ZEB_Surface* viewInputs[MaxWired];
    // A local copy of the inputs lets the view replace input 0 without changing the caller's
    // array.
    for (int i = 0; i < MaxWired; ++i) viewInputs[i] = Input(inputs, i);
    viewInputs[0] = &view;
    sprite.Trace(output, functions, viewInputs);
    // The pixels belong to the strip, so the pointer is not kept beyond this call.
    view.pixels = nullptr;
}
