// Voxel boxes: the palette-voxel fog, the height-picture tunnel and the twisted
// column. Each reads its file when its parameter text is read and draws a 512 x 256
// output (stride 512); the tunnel and the twist texture from input 0.
#include "boxes/ZEB_VoxelBoxes.h"

#include "boxes/ZEB_VoxelLoops.h"

#include "base/ZEB_CodeCopy.h"
#include "base/ZEB_FatalError.h"
#include "base/ZEB_Files.h"
#include "base/ZEB_Math.h"
#include "base/ZEB_MathVector.h"
#include "base/ZEB_Workers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

namespace {

// The first blank-separated word of a parameter text (as "%s" reads it).
std::string FirstWord(const char* text)
{
    std::string word;
    // A null text gives the empty word, as does a blank one, so the callers still make their load
    // attempt, with an empty file name.
    if (text == nullptr) return word;
    while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text))) ++text;
    while (*text != '\0' && !std::isspace(static_cast<unsigned char>(*text))) word += *text++;
    return word;
}

// Blue bytes of a picture, in pixel order, into capacity bytes at heights. A
// picture that cannot be loaded fails inside LoadPicture.
int CopyBlueBytes(const char* fileName, uint8_t* heights, size_t capacity)
{
    ZEB_Surface picture;
    if (picture.LoadPicture(fileName) != 0 || picture.pixels == nullptr) return 1;
    // The count is of pixels, not rows: picture pixel i lands at heights[i] whatever the widths. A
    // picture 256 wide read into a map 512 wide therefore puts two of its rows side by side on
    // each map row. A smaller picture leaves the tail at the zeros that both ReadParameters assign
    // beforehand.
    const size_t count = std::min(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height), capacity);
    for (size_t i = 0; i < count; ++i) heights[i] = static_cast<uint8_t>(picture.pixels[i] & 255);
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Fog

int ZEB_BoxVoxelEffect::LoadPalette(const char* fileName, uint32_t* colours)
{
    unsigned char bytes[768];
    ZEB_OpenFailure failure;
    std::FILE* file = OpenDemoFile(fileName, &failure);
    if (file == nullptr) {
        ReportReason("%s: cannot read the palette: %s", fileName, failure.why.c_str());
        return 1;
    }
    // The bytes go through a local buffer so that a short file leaves colours untouched. The file
    // is closed before the length is judged, so neither return leaks it.
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    if (got != sizeof bytes) return 1;
    // Entry i takes bytes 3i to 3i + 2 as red, green and blue. For entry 2, bytes 6 to 8 holding
    // 0x12, 0x34, 0x56 give 0x00123456.
    for (int i = 0; i < 256; ++i)
        colours[i] = static_cast<uint32_t>(bytes[3 * i]) << 16 | static_cast<uint32_t>(bytes[3 * i + 1]) << 8 |
                     bytes[3 * i + 2];
    return 0;
}

int ZEB_BoxVoxelEffect::ReadParameters(const char* text)
{
    // LoadPalette writes 256 colours through a bare pointer, so the vector must have its full size
    // first.
    palette.assign(256, 0);
    if (LoadPalette(FirstWord(text).c_str(), palette.data()) != 0) {
        LoadError("FICHIER NON TROUVE");
        return 0;
    }

    // Set only once the palette has loaded: Trace draws nothing while size is not 64. The voxel
    // index (z * 64 + y) * 64 + x relies on this edge too.
    size = 64;
    grid.assign(static_cast<size_t>(size) * size * size, 0);
    // One draw per voxel, 64 x 64 x 64 = 262144 in index order. The mask keeps the draw within the
    // 256 palette entries.
    for (uint32_t& voxel : grid) voxel = palette[RandomDraw() & 255];
    return 0;
}

// Builds the frame's axes from three slowly growing angles. u and v are unit length and at right
// angles by construction, so their cross product n is a unit vector as well. At time 0 they are
// the x, y and z axes. The angles are rounded to single precision before their sines and cosines
// are taken, while the products stay in double.
ZEB_BoxVoxelEffect::Camera ZEB_BoxVoxelEffect::MakeCamera(float time, int size)
{
    const float t = 3.0f * time;
    const float a = static_cast<float>(0.13 * t);
    const float b = static_cast<float>(0.07 * t);
    const float c = static_cast<float>(0.1 * t);
    const double ca = ZebCos(a), sa = ZebSin(a);
    const double cb = ZebCos(b), sb = ZebSin(b);
    const double cc = ZebCos(c), sc = ZebSin(c);
    // Scales distances to the grid: for an edge of 64 voxels, s = 64 / 115 = 0.5565.
    const double s = size / 115.0;

    Camera cam;
    cam.u[0] = ca * cb;
    cam.u[1] = ca * sb;
    cam.u[2] = sa;
    cam.v[0] = -sa * cb * sc - sb * cc;
    cam.v[1] = cb * cc - sa * sb * sc;
    cam.v[2] = ca * sc;
    cam.n[0] = cam.u[1] * cam.v[2] - cam.u[2] * cam.v[1];
    cam.n[1] = cam.u[2] * cam.v[0] - cam.u[0] * cam.v[2];
    cam.n[2] = cam.u[0] * cam.v[1] - cam.u[1] * cam.v[0];
    cam.centre[0] = 200.0 * s * ZebSin(0.01 * t);
    cam.centre[1] = 200.0 * s * ZebCos(0.013 * t);
    cam.centre[2] = 200.0 * s * ZebSin(0.015 * t);
    // The eye lies s / 2 voxels behind the centre along n, then becomes 16.16 fixed point. At time
    // 0 and size 64, z is -0.27826 * 65536, truncated to -18236. The centre stays within 200 * s =
    // 111.3 voxels of 0 on each axis, so the products fit 32 bits.
    for (int k = 0; k < 3; ++k) cam.eye[k] = TruncToInt((cam.centre[k] - s / 2.0 * cam.n[k]) * 65536.0);
    // The step swings between 2048 and 6144, that is 1/32 to 3/32 of a voxel per ray step. At time
    // 0 it is 4096, or 1/16.
    cam.step = static_cast<float>((32.0 * ZebSin(0.2 * t) + 64.0) * 64.0);
    return cam;
}

void ZEB_BoxVoxelEffect::FillBetweenSamples(uint32_t* pixels)
{
    const ZEB_VoxelLoops& loops = ZEB_COPY_IN_USE(ZEB_VoxelLoops);
    constexpr int64_t SampleRowFillNanoseconds = 300; // one row of samples filled across, on one core
    // Two passes, because the rows between two samples depend on both sample rows, which belong to
    // different indices. Each sample row must be filled across before the second pass uses it.
    ForEachIndex(64, SampleRowFillNanoseconds, [&](int n) { loops.fogFillAcross(pixels + 4 * n * ScreenWidth); });
    constexpr int64_t BetweenRowsNanoseconds = 600; // the three rows between two sample rows, on one core
    ForEachIndex(64, BetweenRowsNanoseconds, [&](int n) {
        // Index n stands for the gap above sample row 4n, so row 0, with no sample row above it,
        // is skipped.
        if (n > 0) loops.fogFillBetween(pixels + 4 * n * ScreenWidth);
    });
    // The last sample row is 252. Rows 253 to 255 have no sample row below them to fill towards,
    // so they are blacked out.
    std::fill(pixels + (ScreenHeight - 3) * ScreenWidth, pixels + ScreenHeight * ScreenWidth, 0u);
}

void ZEB_BoxVoxelEffect::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    (void)inputs;
    if (!GatesOpen(functions, Gates)) return;
    if (size != 64 || !HasScreenSize(output)) return;

    const Camera cam = MakeCamera(Param(functions, 0), size);
    const double s = size / 115.0;
    float advance[3];
    // The u axis scaled once per frame and shared by all rows; at time 0 it is (569.9, 0, 0).
    for (int k = 0; k < 3; ++k) advance[k] = static_cast<float>(s * cam.u[k] * 1024.0);
    const uint32_t* voxels = grid.data();
    uint32_t* pixels = output->pixels;

    const ZEB_VoxelLoops& loops = ZEB_COPY_IN_USE(ZEB_VoxelLoops);
    constexpr int64_t SampleRowNanoseconds = 12'000; // the rays of one sample row, on one core
    // 64 sample rows, at output rows 0, 4, ... 252. Each index gets its own row to draw and shares
    // only the camera, the advance and the grid.
    ForEachIndex(ScreenHeight / 4, SampleRowNanoseconds, [&](int sampleRow) {
        const int r = 4 * sampleRow;
        loops.fogRow(cam, advance, s, voxels, r, pixels + r * ScreenWidth);
    });
    // Must come after the sample rows, since it works from the pixels they have just written.
    FillBetweenSamples(pixels);
}

// ---------------------------------------------------------------------------
// Tunnel

int ZEB_BoxVoxelTunnel::LoadHeightMap(const char* fileName, uint8_t* heightArray)
{
    return CopyBlueBytes(fileName, heightArray, static_cast<size_t>(HeightSide) * HeightSide);
}

int ZEB_BoxVoxelTunnel::ReadParameters(const char* text)
{
    heights.assign(static_cast<size_t>(HeightSide) * HeightSide, 0);
    if (LoadHeightMap(FirstWord(text).c_str(), heights.data()) != 0) {
        LoadError("FICHIER NON TROUVE");
        return 0;
    }

    // For each screen pixel, the index of the polar entry it shows, worked out once here so that a
    // frame needs only a lookup. Pixel (255, 153) is 25 rows below the centre (255, 128): radius
    // 25 * 0.7 = 17, angle 256, index 17 * 512 + 256 = 8960.
    remap.assign(ScreenWidth * ScreenHeight, 0);
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            const int dy = y - 128;
            const int dx = x - 255;
            // The farthest pixel, at (511, 0), is 286.2 away and gets radius 200.
            int radius = TruncToInt(std::sqrt(static_cast<double>(dx * dx + dy * dy)) * 0.7);
            if (radius >= 256) radius = 255;
            // 256 / pi, with pi in single precision.
            int angle = TruncToInt(ZebAtan2(dx, dy) * 81.4873285954589 + 256.0);
            // An angle of 512 would fall on column 0 of the next radius row, so the range ends at
            // 511.
            angle = std::clamp(angle, 0, 511);
            remap[y * ScreenWidth + x] = static_cast<uint32_t>(radius * 512 + angle);
        }
    }

    // Height-map row per depth: 40000 / d rows ahead, wrapped to the map.
    rowTable.assign(512, 0);
    // The bounds are NearDepth and FarDepth written out and must change with them; other entries
    // stay 0. Depth 45 gives 40000 / 45 = 888, row 376 after the wrap, offset 192512. Depth 219
    // gives row 182, so near depths lie further along the map than far ones.
    for (int d = 45; d <= 219; ++d) rowTable[d] = static_cast<uint32_t>((40000 / d) % 512 * 512);

    // Filled last: a non-empty polar buffer is what tells Trace that set-up went through.
    polar.assign(512 * 256, 0xFFFFFFFFu);
    return 0;
}

void ZEB_BoxVoxelTunnel::RenderPolar(uint32_t* polarBuffer, const uint32_t* texture, float t, float k, float a)
{
    // Scrolls the map by 200 rows per unit of t. The multiplication is unsigned, so a negative or
    // large row count wraps modulo 2^32, a multiple of the map's 512 x 512 entries, and the
    // position on the map is kept.
    const uint32_t speed = static_cast<uint32_t>(TruncToInt(t * 200.0f)) * 512u;
    for (int d = NearDepth; d <= FarDepth; ++d) ripple[d - NearDepth] = static_cast<float>(d) * k;
    // In place: ripple holds the angles going in and their cosines coming out.
    ZebCosArray(ripple, ripple, Depths);
    for (int d = NearDepth; d <= FarDepth; ++d) {
        // The ripple is used as an unsigned byte.
        const uint32_t wave = static_cast<uint32_t>(TruncToInt(ripple[d - NearDepth] * a) & 255);
        // The sum may pass the map's end. With t = 1, depth 45 and wave 3 it is 3 + 192512 +
        // 102400 = 294915, which wraps to 32771: row 64, column 3.
        rowStart[d - NearDepth] = wave + rowTable[d] + speed;
    }
    // Points at the member rowStart, so every depth must be filled in before the blocks start, and
    // one box cannot render two frames at once.
    const Terrain terrain{heights.data(), texture, rowStart};
    const ZEB_VoxelLoops& loops = ZEB_COPY_IN_USE(ZEB_VoxelLoops);
    constexpr int Blocks = 512 / BlockColumns;
    constexpr int64_t BlockNanoseconds = 10'000; // one block of columns, every depth, on one core
    // 32 blocks of 16 columns, each starting at its own column, so the blocks share the terrain
    // but not their columns.
    ForEachIndex(Blocks, BlockNanoseconds,
                 [&](int block) { loops.tunnelColumns(terrain, polarBuffer, block * BlockColumns); });
}

void ZEB_BoxVoxelTunnel::RemapToScreen(const uint32_t* polarBuffer, uint32_t* output) const
{
    const ZEB_VoxelLoops& loops = ZEB_COPY_IN_USE(ZEB_VoxelLoops);
    constexpr int64_t RemapRowNanoseconds = 600; // one screen row looked up, on one core
    // Each index handles one output row and needs the polar buffer finished, which is why Trace
    // calls RenderPolar first.
    ForEachIndex(ScreenHeight, RemapRowNanoseconds,
                 [&](int y) { loops.remapRow(polarBuffer, remap.data(), output, y); });
}

void ZEB_BoxVoxelTunnel::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    if (!GatesOpen(functions, Gates)) return;
    const ZEB_Surface* texture = Input(inputs, 0);
    if (polar.empty() || !HasScreenSize(output) || !HasSize(texture, 512, 512)) return;

    const float t = Param(functions, 0);
    // k stays between 0.01 and 0.11 and a between -10 and 10. At t = 0 the amplitude a is 0, so
    // the tunnel has no ripple.
    const float k = static_cast<float>(0.05 * ZebSin(t) + 0.06);
    const float a = static_cast<float>(10.0 * ZebSin(0.53 * t));
    RenderPolar(polar.data(), texture->pixels, t, k, a);
    RemapToScreen(polar.data(), output->pixels);
}

// ---------------------------------------------------------------------------
// Twisted column

int ZEB_BoxVoxelTwist::LoadHeightMap(const char* fileName, uint8_t* heightArray)
{
    return CopyBlueBytes(fileName, heightArray, static_cast<size_t>(HeightSide) * HeightSide);
}

namespace {

// One smoothing pass over 256 x 256 normals, with wrap-around; results unit length.
void SmoothNormals(const float* from, float* to)
{
    // from and to must be different arrays: in place, a point would mix neighbours already
    // smoothed with others not yet done.
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const float* centre = from + (y * 256 + x) * 3;
            // The mask wraps at the edges: for x = 0, -1 & 255 is column 255.
            const float* left = from + (y * 256 + ((x - 1) & 255)) * 3;
            const float* right = from + (y * 256 + ((x + 1) & 255)) * 3;
            const float* up = from + (((y - 1) & 255) * 256 + x) * 3;
            const float* down = from + (((y + 1) & 255) * 256 + x) * 3;
            float sum[3];
            // The centre counts twice and the four neighbours once, six shares in all, hence the
            // factor of one sixth.
            for (int k = 0; k < 3; ++k)
                sum[k] = (2.0f * centre[k] + left[k] + right[k] + up[k] + down[k]) * 0.16666667f;
            // The weighted sum is single precision; its scaling to unit length is double.
            const double length = std::sqrt(static_cast<double>(sum[0]) * sum[0] +
                                            static_cast<double>(sum[1]) * sum[1] +
                                            static_cast<double>(sum[2]) * sum[2]);
            float* out = to + (y * 256 + x) * 3;
            // The length cannot be 0 here: ReadParameters starts with normals whose z is positive,
            // and averaging and scaling keep it so.
            for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(sum[k] / length);
        }
    }
}

} // namespace

int ZEB_BoxVoxelTwist::ReadParameters(const char* text)
{
    heights.assign(static_cast<size_t>(HeightSide) * HeightSide, 0);
    if (LoadHeightMap(FirstWord(text).c_str(), heights.data()) != 0) {
        LoadError("FICHIER NON TROUVE");
        return 0;
    }

    // Reads the height map with both coordinates wrapped, so the differences below need no special
    // case at the borders.
    const auto h = [this](int x, int y) { return static_cast<int>(heights[(y & 255) * 256 + (x & 255)]); };
    normals.assign(static_cast<size_t>(TableSize) * 3, 0.0f);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const int gx = h(x + 1, y) - h(x - 1, y);
            const int gy = h(x, y - 1) - h(x, y + 1);
            // The 100 is the square of the fixed z part 10, so the vector scaled to unit length is
            // (gx, gy, 10) and the length is at least 10. Flat ground gives (0, 0, 1); gx = 30
            // with gy = 0 gives length 31.62 and (0.949, 0, 0.316).
            const float sum = static_cast<float>(gx * gx + gy * gy + 100);
            const double length = std::sqrt(static_cast<double>(sum));
            float* n = normals.data() + (y * 256 + x) * 3;
            n[0] = static_cast<float>(gx / length);
            n[1] = static_cast<float>(gy / length);
            n[2] = static_cast<float>(10.0 / length);
        }
    }
    std::vector<float> work(normals.size());
    // Six passes in pairs, there and back, so the final result ends up in normals and not in work.
    for (int round = 0; round < 3; ++round) {
        SmoothNormals(normals.data(), work.data());
        SmoothNormals(work.data(), normals.data());
    }

    cosTable.resize(TableSize);
    // Has to be filled before the angle loop below, because TermsOf looks its cosines up here.
    // Trace also takes a non-empty table as the sign that set-up went through.
    for (int j = 0; j < TableSize; ++j) cosTable[j] = static_cast<float>(ZebCos(j * 9.73968505859375e-05));

    // Each half: a first sample, then HalfSteps more 0.04 apart, the steps rounded
    // to single precision one by one, from 3.6650834 down and from -0.5235834 up.
    rowAngles = {};
    const struct {
        float first, second;
        double step;
    } halves[] = {{3.6650834f, 3.6250834f, -0.04}, {-0.5235834f, -0.4835833f, 0.04}};
    // The first half fills entries 0 to 53, the second 64 to 117. The halves run towards each
    // other and end near 1.545 and 1.596, on either side of a quarter turn.
    for (int half = 0; half < 2; ++half) {
        float theta = halves[half].first;
        for (int k = 0; k <= HalfSteps; ++k) {
            const AngleTerms terms = TermsOf(theta);
            const int entry = half * HalfEntries + k;
            rowAngles.u[entry] = terms.u;
            rowAngles.radialCos[entry] = terms.radialCos;
            rowAngles.s[entry] = terms.s;
            rowAngles.c2[entry] = terms.c2;
            // The second angle is taken from the table as written; only later ones come from
            // adding the step. Computing first + k * step instead would round differently and
            // could shift the truncated columns and table indices.
            theta = k == 0 ? halves[half].second : static_cast<float>(theta + halves[half].step);
        }
    }
    return 0;
}

// Turns an angle into table lookups. Theta = 1 gives texture column 81 and cosine index 10267. The
// masks wrap indices outside the table: theta = -0.5235834 gives index -5375, which becomes 60161.
ZEB_BoxVoxelTwist::AngleTerms ZEB_BoxVoxelTwist::TermsOf(float theta) const
{
    // 256 / pi and 1 / (65536 x table step): angle to texture column, angle to table index.
    const int u = TruncToInt(static_cast<double>(theta * 256.0f) * 0.31831927423205475);
    const int iA = TruncToInt(static_cast<double>(theta * 65536.0f) * 0.15666614444618518);
    // Taking off about a quarter turn makes the cosine table serve as a sine; going back a further
    // 16384 entries, a quarter of the table, gives the last term.
    const float quarter = static_cast<float>(theta - 1.57075);
    const int iB = TruncToInt(static_cast<double>(quarter * 65536.0f) * 0.15666614444618518);
    return AngleTerms{u, cosTable[iA & 65535], cosTable[iB & 65535], cosTable[(iB - 16384) & 65535]};
}

ZEB_BoxVoxelTwist::Sample ZEB_BoxVoxelTwist::ProjectSample(int x, int v, float theta, float rho, int c) const
{
    // Works out the terms for any theta on the spot, whereas Render uses those stored in
    // rowAngles.
    return ZEB_COPY_IN_USE(ZEB_VoxelLoops).twistSample(TablesOf(), x, v, TermsOf(theta), rho, c);
}

void ZEB_BoxVoxelTwist::DrawSpan(uint32_t* output, const uint32_t* texture, int x, const Sample& previous,
                                 const Sample& next)
{
    ZEB_COPY_IN_USE(ZEB_VoxelLoops).twistSpan(output, texture, x, previous, next);
}

void ZEB_BoxVoxelTwist::Render(uint32_t* output, const uint32_t* texture, float t)
{
    // Holds the sine's argument first and is overwritten with the sine itself. The row loop below
    // only reads it, so it must be complete before that loop starts.
    for (int x = 0; x < ScreenHeight; ++x) rowWobble[x] = (0.3 * x + t * 80.0) * 0.05;
    ZebSinArray(rowWobble, rowWobble, ScreenHeight);
    // The mask brings the shift into 0..255 for negative times too: -1 becomes 255.
    const int c = TruncToInt(t * 200.0f) & 255;
    // r stays between 0.4 and 1.6, so its inverse is always finite.
    const float r = static_cast<float>(0.6 * ZebSin(t) + 1.0);
    const float ir = 1.0f / r;
    const Tables tables = TablesOf();
    const ZEB_VoxelLoops& loops = ZEB_COPY_IN_USE(ZEB_VoxelLoops);
    constexpr int64_t TwistRowNanoseconds = 5'700;               // one output row, on one core
    ForEachIndex(ScreenHeight, TwistRowNanoseconds, [&](int x) { // x: the output row
        // Rows are scaled about output row 128, which always gets t * 200, truncated. At t = 0,
        // row 0 gives -128 and row 255 gives 127, so v can be negative.
        const int v = TruncToInt(static_cast<float>(x) * ir - 128.0f * ir + t * 200.0f);
        // The wobble changes the radius by up to 30 percent either way, so rho stays within about
        // 0.28 to 2.08.
        const float rho = static_cast<float>(r * (1.0 + 0.3 * rowWobble[x]));
        loops.twistRow(tables, output, texture, x, v, rho, c);
    });
}

void ZEB_BoxVoxelTwist::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    if (!GatesOpen(functions, Gates)) return;
    const float t = Param(functions, 0);
    (void)Param(functions, 1); // read, not used
    const ZEB_Surface* texture = Input(inputs, 0);
    // Checked before Render, which tests nothing itself: it needs the tables from ReadParameters
    // and both surfaces at their fixed sizes.
    if (cosTable.empty() || !HasScreenSize(output) || !HasSize(texture, 256, 256)) return;
    Render(output->pixels, texture->pixels, t);
}
