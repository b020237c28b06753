// Media of the FD, ripple and blur scenes: two 256 x 256 textures (fd_tiles.jpg for
// the tunnel and the sphere, fd_floor.jpg for the floor and ceiling) and one 512 x 256
// picture (fd_picture.jpg) for the ripples and the magnifying ball.
#include "tools/assets/ZEB_MediaRegistry.h"
#include "tools/assets/ZEB_MediaWriter.h"

#include "base/ZEB_Math.h"

namespace {

// Tiles of 32 x 32 with bevelled edges, their colour turning across the texture so
// that the wrap of the tunnel and the sphere stays visible.
ZEB_AssetPicture Tiles()
{
    ZEB_AssetPicture picture(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const int u = x % 32, v = y % 32;
            const int edge = u < v ? (u < 31 - v ? u : 31 - v) : (v < 31 - u ? v : 31 - u);
            const double a = (x / 32 + 2 * (y / 32)) * 0.7;
            const double shade = edge < 2 ? 0.25 : (edge < 5 ? 1.0 : 0.7);
            picture.Set(x, y, PackRgb(static_cast<int>(shade * (140 + 110 * ZebCos(a))),
                                      static_cast<int>(shade * (140 + 110 * ZebCos(a + 2.0944))),
                                      static_cast<int>(shade * (140 + 110 * ZebCos(a + 4.18879)))));
        }
    }
    return picture;
}

// Floor stones: a warm checker with thin dark joints and a soft glow in each stone.
ZEB_AssetPicture Floor()
{
    ZEB_AssetPicture picture(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const int u = x % 64, v = y % 64;
            const bool joint = u < 2 || v < 2;
            const bool dark = ((x / 64) + (y / 64)) % 2 == 1;
            const double du = u - 32.0, dv = v - 32.0;
            const double glow = 1.0 - ZebSqrt(du * du + dv * dv) / 46.0;
            const int base = dark ? 60 : 170;
            picture.Set(x, y, joint ? PackRgb(20, 10, 30)
                                    : PackRgb(static_cast<int>(base + 80 * glow), static_cast<int>(base * 0.6 + 50 * glow),
                                              static_cast<int>(base * 0.3 + 90 * glow)));
        }
    }
    return picture;
}

// A screen picture with fine detail for the ripples to bend: diagonal colour bands,
// a grid of dots, and a bright ring around the centre.
ZEB_AssetPicture Picture()
{
    ZEB_AssetPicture picture(512, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) {
            const double band = 0.5 + 0.5 * ZebSin((x + 2 * y) * 0.03);
            const int dx = x % 24 - 12, dy = y % 24 - 12;
            const bool dot = dx * dx + dy * dy < 16;
            const double cx = x - 256.0, cy = (y - 128.0) * 2.0;
            const double r = ZebSqrt(cx * cx + cy * cy);
            const bool ring = r > 150.0 && r < 162.0;
            int red = static_cast<int>(40 + 150 * band), green = static_cast<int>(30 + 80 * (1 - band)), blue = 120;
            if (dot) red = green = blue = 235;
            if (ring) red = 255, green = 210, blue = 60;
            picture.Set(x, y, PackRgb(red, green, blue));
        }
    }
    return picture;
}

int MakeFDMedia(const std::string& folder)
{
    if (WriteJpegPicture(folder + "/fd_tiles.jpg", Tiles()) != 0) return 1;
    if (WriteJpegPicture(folder + "/fd_floor.jpg", Floor()) != 0) return 1;
    return WriteJpegPicture(folder + "/fd_picture.jpg", Picture());
}

ZEB_MediaGenerator fdMedia("FD", MakeFDMedia);

} // namespace
