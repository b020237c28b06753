// Media of the voxel and particle scenes: the fog's palette, the tunnel's and the
// twisted column's height pictures (heights in the blue channel, tiling) with their
// textures, and two glow sprites for the swarms.
#include "tools/assets/ZEB_MediaRegistry.h"
#include "tools/assets/ZEB_MediaWriter.h"

#include "base/ZEB_Math.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr double TwoPi = 6.283185307179586;

int Clamp255(double v)
{
    return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v);
}

// 256 colours for random voxels: half of them near black so the fog has holes,
// the rest bright blues, violets and a few hot oranges.
std::vector<uint8_t> FogPalette()
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 256; ++i) {
        int r, g, b;
        if (i < 128) {
            r = i / 16;
            g = i / 12;
            b = 10 + i / 4;
        } else if (i < 224) {
            const double t = (i - 128) / 96.0;
            r = Clamp255(40 + 180 * t);
            g = Clamp255(120 - 100 * t + 60 * ZebSin(t * 9.0));
            b = Clamp255(255 - 40 * t);
        } else {
            const double t = (i - 224) / 32.0;
            r = 255;
            g = Clamp255(120 + 100 * t);
            b = Clamp255(30 + 60 * t);
        }
        bytes.push_back(static_cast<uint8_t>(r));
        bytes.push_back(static_cast<uint8_t>(g));
        bytes.push_back(static_cast<uint8_t>(b));
    }
    return bytes;
}

// Rolling hills with ridges, tiling every 512 pixels: 0 valleys, 255 peaks.
double TunnelHeight(int x, int y)
{
    const double u = x * TwoPi / 512.0, v = y * TwoPi / 512.0;
    const double hills = ZebSin(3 * u) * ZebCos(2 * v) + 0.5 * ZebSin(7 * u + 5 * v) + 0.3 * ZebCos(16 * v - 4 * u);
    const double ridge = 1.0 - std::fabs(ZebSin(11 * u + 3 * ZebSin(4 * v)));
    return 128 + 70 * hills / 1.8 + 50 * ridge - 25;
}

ZEB_AssetPicture HeightPicture(int side, double (*height)(int, int))
{
    ZEB_AssetPicture picture(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) picture.Set(x, y, static_cast<uint32_t>(Clamp255(height(x, y))));
    return picture;
}

// Terrain colours by height: deep water, sand, grass, rock, snow; the same layout
// as the height picture, so the colours follow the relief.
ZEB_AssetPicture TunnelTexture()
{
    ZEB_AssetPicture picture(512, 512);
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            const double h = TunnelHeight(x, y);
            const int grain = ((x * 37 + y * 91) ^ (x * y)) & 15;
            uint32_t c;
            if (h < 80) c = PackRgb(10, 40 + static_cast<int>(h), 120 + static_cast<int>(h));
            else if (h < 100) c = PackRgb(200 + grain, 180 + grain, 110);
            else if (h < 160) c = PackRgb(40 + grain, 110 + static_cast<int>(h - 100) + grain, 40);
            else if (h < 205) c = PackRgb(110 + grain * 2, 95 + grain * 2, 90 + grain);
            else c = PackRgb(235 + grain, 235 + grain, 245);
            // Darkened: the tunnel itself brightens the far depths by up to 218.
            picture.Set(x, y, PackRgb(((c >> 16) & 255) * 5 / 8, ((c >> 8) & 255) * 5 / 8, (c & 255) * 5 / 8));
        }
    }
    return picture;
}

// Rounded scales in rows, tiling every 256 pixels.
double TwistHeight(int x, int y)
{
    const int cx = (x % 32) - 16, cy = (y % 32) - 16;
    const double d = std::sqrt(static_cast<double>(cx * cx + cy * cy)) / 16.0;
    const double bump = d < 1.0 ? std::sqrt(1.0 - d * d) : 0.0;
    const double groove = 0.5 + 0.5 * ZebCos(y * TwoPi / 64.0);
    return 40 + 170 * bump + 40 * groove;
}

// Copper and teal bands with a fine diagonal weave.
ZEB_AssetPicture TwistTexture()
{
    ZEB_AssetPicture picture(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const bool band = (y / 32) % 2 == 0;
            const int weave = ((x + y) % 8 < 4) ? 30 : 0;
            const double shade = 0.75 + 0.25 * ZebSin(x * TwoPi / 64.0);
            picture.Set(x, y, band ? PackRgb(Clamp255((200 + weave) * shade), Clamp255((110 + weave) * shade), 50)
                                   : PackRgb(30, Clamp255((170 + weave) * shade), Clamp255((160 + weave) * shade)));
        }
    }
    return picture;
}

// A soft round glow on exact black (black is what the blits leave out).
ZEB_AssetPicture Glow(int side, int red, int green, int blue)
{
    ZEB_AssetPicture picture(side, side);
    const double centre = (side - 1) / 2.0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double d = std::sqrt((x - centre) * (x - centre) + (y - centre) * (y - centre)) / (side / 2.0);
            const double k = d < 1.0 ? (1.0 - d) * (1.0 - d) : 0.0;
            picture.Set(x, y, PackRgb(Clamp255(red * k), Clamp255(green * k), Clamp255(blue * k)));
        }
    }
    return picture;
}

int MakeVoxelMedia(const std::string& folder)
{
    int failed = 0;
    failed |= WriteBinaryFile(folder + "/voxel_palette.pal", FogPalette());
    failed |= WriteBmpPicture(folder + "/voxel_tunnel_heights.bmp", HeightPicture(512, TunnelHeight));
    failed |= WriteJpegPicture(folder + "/voxel_tunnel_texture.jpg", TunnelTexture());
    failed |= WriteBmpPicture(folder + "/voxel_twist_heights.bmp", HeightPicture(256, TwistHeight));
    failed |= WriteJpegPicture(folder + "/voxel_twist_texture.jpg", TwistTexture());
    failed |= WriteBmpPicture(folder + "/voxel_spark.bmp", Glow(20, 170, 210, 255));
    failed |= WriteBmpPicture(folder + "/voxel_ember.bmp", Glow(12, 255, 150, 60));
    return failed;
}

ZEB_MediaGenerator voxelMedia("Voxel", MakeVoxelMedia);

} // namespace
