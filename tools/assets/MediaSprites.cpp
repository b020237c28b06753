// Media of the sprites scene: a backdrop and a mosaic to blow apart (512 x 256
// JPEG), four 64 x 64 sprites on pure black (BMP, so black stays transparent) and
// a film strip of 16 frames of 64 x 64 stacked top to bottom.
#include "tools/assets/ZEB_MediaRegistry.h"
#include "tools/assets/ZEB_MediaWriter.h"

#include "base/ZEB_Math.h"

#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int SpriteSize = 64;
constexpr int FilmFrames = 16;

// Deep violet to teal, with slow soft waves, so the wobble has something to bend.
ZEB_AssetPicture Backdrop()
{
    ZEB_AssetPicture picture(512, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) {
            const double wave = 0.5 + 0.5 * ZebSin(x * 0.035 + 3.0 * ZebSin(y * 0.02));
            const double t = y / 255.0;
            picture.Set(x, y, PackRgb(static_cast<int>(40 + 50 * wave * (1 - t)), static_cast<int>(10 + 70 * t * wave),
                                      static_cast<int>(90 + 60 * wave)));
        }
    }
    return picture;
}

// Tiles of shifting hues with a bright ring across the middle: easy to follow as
// the shards fly.
ZEB_AssetPicture Mosaic()
{
    ZEB_AssetPicture picture(512, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) {
            const double hue = ((x / 32) * 0.7 + (y / 32) * 1.3);
            const double dx = x - 256.0, dy = y - 128.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            const bool ring = r > 80 && r < 100;
            const bool grout = x % 32 == 0 || y % 32 == 0;
            if (ring)
                picture.Set(x, y, PackRgb(255, 240, 180));
            else if (grout)
                picture.Set(x, y, PackRgb(30, 30, 30));
            else
                picture.Set(x, y, PackRgb(static_cast<int>(128 + 110 * ZebCos(hue)),
                                          static_cast<int>(128 + 110 * ZebCos(hue + 2.0944)),
                                          static_cast<int>(128 + 110 * ZebCos(hue + 4.18879))));
        }
    }
    return picture;
}

// A sprite from a shading function of the offset from its centre (dx, dy in
// -1..1); the function returns 0 for the transparent background.
template <typename Shade>
ZEB_AssetPicture SpriteOf(Shade shade)
{
    ZEB_AssetPicture picture(SpriteSize, SpriteSize);
    for (int y = 0; y < SpriteSize; ++y)
        for (int x = 0; x < SpriteSize; ++x)
            picture.Set(x, y, shade((x - 31.5) / 32.0, (y - 31.5) / 32.0));
    return picture;
}

// A lit sphere in warm orange.
uint32_t Ball(double dx, double dy)
{
    const double rr = dx * dx + dy * dy;
    if (rr >= 0.9) return 0;
    const double z = std::sqrt(0.9 - rr);
    const double light = std::fmax(0.15, (-0.5 * dx - 0.6 * dy + 0.6 * z) / 0.95);
    return PackRgb(static_cast<int>(60 + 195 * light), static_cast<int>(20 + 150 * light * light),
                   static_cast<int>(10 + 40 * light));
}

// A soft glow, brightest at the centre.
uint32_t Glow(double dx, double dy)
{
    const double g = 1.0 - std::sqrt(dx * dx + dy * dy);
    if (g <= 0.02) return 0;
    return PackRgb(static_cast<int>(255 * g * g), static_cast<int>(200 * g * g * g), static_cast<int>(120 * g));
}

// A thick grey ring, for the subtracting sprite's shadow.
uint32_t Ring(double dx, double dy)
{
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r < 0.45 || r > 0.95) return 0;
    const int v = static_cast<int>(200 * ZebSin((r - 0.45) / 0.5 * Pi)) + 20;
    return PackRgb(v, v, v);
}

// A five-pointed star in cyan.
uint32_t Star(double dx, double dy)
{
    const double r = std::sqrt(dx * dx + dy * dy);
    const double a = ZebAtan2(dy, dx);
    const double edge = 0.45 + 0.5 * std::fabs(ZebCos(2.5 * a));
    if (r >= edge) return 0;
    const double t = 1.0 - r / edge;
    return PackRgb(static_cast<int>(40 + 120 * t), static_cast<int>(120 + 135 * t), 255);
}

// Sixteen frames of a four-spoked wheel turning a quarter turn, frame k at rows
// 64 k to 64 k + 63.
ZEB_AssetPicture Film()
{
    ZEB_AssetPicture picture(SpriteSize, SpriteSize * FilmFrames);
    for (int k = 0; k < FilmFrames; ++k) {
        const double turn = k * (Pi / 2) / FilmFrames;
        for (int y = 0; y < SpriteSize; ++y) {
            for (int x = 0; x < SpriteSize; ++x) {
                const double dx = (x - 31.5) / 32.0, dy = (y - 31.5) / 32.0;
                const double r = std::sqrt(dx * dx + dy * dy);
                const double a = ZebAtan2(dy, dx) - turn;
                const bool spoke = std::fabs(ZebSin(2.0 * a)) < 0.18 && r < 0.9;
                const bool rim = r > 0.8 && r < 0.95;
                const bool hub = r < 0.2;
                uint32_t pixel = 0;
                if (rim) pixel = PackRgb(230, 230, 90);
                else if (hub) pixel = PackRgb(255, 80, 60);
                else if (spoke) pixel = PackRgb(120 + 8 * k, 255 - 8 * k, 140);
                picture.Set(x, k * SpriteSize + y, pixel);
            }
        }
    }
    return picture;
}

int MakeSpritesMedia(const std::string& folder)
{
    if (WriteJpegPicture(folder + "/sprites_backdrop.jpg", Backdrop()) != 0) return 1;
    if (WriteJpegPicture(folder + "/sprites_mosaic.jpg", Mosaic()) != 0) return 1;
    if (WriteBmpPicture(folder + "/sprites_ball.bmp", SpriteOf(Ball)) != 0) return 1;
    if (WriteBmpPicture(folder + "/sprites_glow.bmp", SpriteOf(Glow)) != 0) return 1;
    if (WriteBmpPicture(folder + "/sprites_ring.bmp", SpriteOf(Ring)) != 0) return 1;
    if (WriteBmpPicture(folder + "/sprites_star.bmp", SpriteOf(Star)) != 0) return 1;
    return WriteBmpPicture(folder + "/sprites_film.bmp", Film());
}

ZEB_MediaGenerator spritesMedia("Sprites", MakeSpritesMedia);

} // namespace
