// Media of the opening, smoke, finale and closing scenes (the closing's keys file
// too), and two shared 256 x 256 textures any scene may load: common_checker.bmp
// and common_plasma.jpg.
#include "tools/assets/ZEB_MediaRegistry.h"
#include "tools/assets/ZEB_MediaWriter.h"

#include "base/ZEB_Math.h"

#include <string>
#include <vector>

namespace {

// Dusk sky: a vertical gradient, a sun disc and a dark ground with a grid.
ZEB_AssetPicture Sky()
{
    ZEB_AssetPicture picture(512, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) {
            if (y < 170) {
                const double t = y / 170.0;
                const double dx = x - 256, dy = y - 150;
                // The disc is centred on row 150, so the horizon at row 170 cuts off its lower
                // part. From row 120 down it is drawn in alternate six-row bands: rows 120 to 125
                // show the sun, 126 to 131 the sky.
                const bool sun = dx * dx + dy * dy < 55.0 * 55.0 && (y < 120 || (y / 6) % 2 == 0);
                picture.Set(x, y, sun ? PackRgb(255, 220 - y / 2, 90)
                                      : PackRgb(static_cast<int>(30 + 200 * t), static_cast<int>(20 + 60 * t * t),
                                                static_cast<int>(90 - 40 * t)));
            } else {
                // Starts at 1 on the first ground row, so the horizon itself gets no cross line
                // from a zero remainder.
                const int depth = y - 169;
                // Both spacings grow with depth for perspective. Cross lines are 2 rows apart at
                // the horizon and 9 at the bottom; the other lines repeat about every 3 pixels at
                // depth 1 and every 60 at depth 86. Division truncates towards zero, so the line
                // at x = 256 is about twice as wide as its neighbours.
                const bool line = depth % (2 + depth / 12) == 0 || ((x - 256) * 12 / (depth + 4)) % 8 == 0;
                picture.Set(x, y, line ? PackRgb(255, 60, 200) : PackRgb(20, 5, 40));
            }
        }
    }
    return picture;
}

// Diagonal stripes in cyan and deep blue, crossed by a wide soft band.
ZEB_AssetPicture Stripes()
{
    ZEB_AssetPicture picture(512, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) {
            const bool stripe = ((x + y) / 16) % 2 == 0;
            // A triangle that is 0 at row 0, 128 at row 128 and 1 at row 255, so it fits a colour
            // byte unclamped.
            const int band = 128 - (y - 128 > 0 ? y - 128 : 128 - y);
            picture.Set(x, y, stripe ? PackRgb(band, 200, 230) : PackRgb(10, 30 + band / 2, 90));
        }
    }
    return picture;
}

// Concentric rings whose colour turns with the angle.
ZEB_AssetPicture Rings()
{
    ZEB_AssetPicture picture(512, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) {
            // Doubling dy makes the rings ellipses twice as wide as tall, filling the 2:1 picture.
            const double dx = x - 256.0, dy = (y - 128.0) * 2.0;
            const double r = ZebSqrt(dx * dx + dy * dy);
            const double a = ZebAtan2(dy, dx);
            const double ring = 0.5 + 0.5 * ZebCos(r * 0.12);
            // The channels are a third of a turn apart. Each factor stays within 1 to 255 and ring
            // within 0 to 1, so no clamping is needed.
            picture.Set(x, y, PackRgb(static_cast<int>(ring * (128 + 127 * ZebCos(a))),
                                      static_cast<int>(ring * (128 + 127 * ZebCos(a + 2.0944))),
                                      static_cast<int>(ring * (128 + 127 * ZebCos(a + 4.18879)))));
        }
    }
    return picture;
}

// A soft round flare for particles: white-hot centre, warm rim, black (transparent)
// beyond radius size / 2. core tints the centre, rim the edge.
ZEB_AssetPicture Flare(int size, int coreRed, int coreGreen, int coreBlue, int rimRed, int rimGreen, int rimBlue)
{
    ZEB_AssetPicture picture(size, size);
    const double half = size / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Sampling at pixel centres keeps an even-sized flare symmetric: for size 24, columns
            // 11 and 12 give -1/24 and +1/24.
            const double dx = (x + 0.5 - half) / half, dy = (y + 0.5 - half) / half;
            const double r = ZebSqrt(dx * dx + dy * dy);
            if (r >= 1.0) {
                picture.Set(x, y, 0);
                continue;
            }
            // Squaring makes the brightness reach zero smoothly at r = 1, where the black begins,
            // so no edge shows. At r = 0.5 it is 0.25, with core and rim mixed equally.
            const double glow = (1.0 - r) * (1.0 - r);
            const double mix = r;
            picture.Set(x, y, PackRgb(static_cast<int>(glow * (coreRed * (1.0 - mix) + rimRed * mix)),
                                      static_cast<int>(glow * (coreGreen * (1.0 - mix) + rimGreen * mix)),
                                      static_cast<int>(glow * (coreBlue * (1.0 - mix) + rimBlue * mix))));
        }
    }
    return picture;
}

ZEB_AssetPicture Checker()
{
    ZEB_AssetPicture picture(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            picture.Set(x, y, ((x / 32 + y / 32) % 2 == 0) ? PackRgb(x, 128, 255 - y) : PackRgb(30, y / 2, x / 2));
    return picture;
}

// A plasma that tiles: every term has a whole number of periods over 256 pixels.
ZEB_AssetPicture Plasma()
{
    ZEB_AssetPicture picture(256, 256);
    // One period over the width; the factors on x and y below must stay whole numbers or a seam
    // appears.
    const double step = 2.0 * 3.14159265358979323846 / 256.0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const double v = ZebSin(x * step * 2) + ZebSin(y * step * 3) + ZebSin((x + y) * step * 1) +
                             ZebCos((x - 2 * y) * step * 2);
            // Four waves sum to -4 to 4, mapped here to 0 to 1.
            const double t = (v + 4.0) / 8.0;
            picture.Set(x, y, PackRgb(static_cast<int>(255 * t), static_cast<int>(255 * t * t),
                                      static_cast<int>(255 * (1.0 - t))));
        }
    }
    return picture;
}

// The closing's keys track: the rings show while it holds 1, from the start on.
// Set a 0 at a row in the author mode's key editor (K) and they go from there.
int WriteClosingKeys(const std::string& fileName)
{
    const std::string text = "# The closing's rings show while this holds 1 (the key editor writes here).\n"
                             "0:0 1\n";
    return WriteBinaryFile(fileName, std::vector<uint8_t>(text.begin(), text.end()));
}

int MakeUtilityMedia(const std::string& folder)
{
    if (WriteClosingKeys(folder + "/closing_shown.keys") != 0) return 1;
    if (WriteJpegPicture(folder + "/opening_sky.jpg", Sky()) != 0) return 1;
    if (WriteBmpPicture(folder + "/opening_stripes.bmp", Stripes()) != 0) return 1;
    if (WriteJpegPicture(folder + "/closing_rings.jpg", Rings()) != 0) return 1;
    if (WriteBmpPicture(folder + "/smoke_flare.bmp", Flare(24, 255, 210, 140, 220, 50, 0)) != 0) return 1;
    if (WriteBmpPicture(folder + "/finale_flare.bmp", Flare(16, 220, 240, 255, 40, 120, 255)) != 0) return 1;
    if (WriteBmpPicture(folder + "/common_checker.bmp", Checker()) != 0) return 1;
    return WriteJpegPicture(folder + "/common_plasma.jpg", Plasma());
}

// Constructing this object registers the generator; nothing else refers to it.
ZEB_MediaGenerator utilityMedia("Utility", MakeUtilityMedia);

} // namespace
