// Media of the object, storm, scatter scenes: the cube, torus and faceted sphere as
// LWO2 files, a dark backdrop for the flat faces, a night sky for the storm, and a
// picture with its blue displacement map for the scatter.
#include "tools/assets/ZEB_Lwo2Writer.h"
#include "tools/assets/ZEB_MediaRegistry.h"
#include "tools/assets/ZEB_MediaWriter.h"

#include "base/ZEB_Math.h"

#include <cstdint>
#include <vector>

namespace {

int WriteObject(const std::string& fileName, const ZEB_Mesh& mesh)
{
    const std::vector<unsigned char> bytes = Lwo2Bytes(mesh);
    return WriteBinaryFile(fileName, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Deep violet at the top to near black at the bottom, with a faint horizon glow.
ZEB_AssetPicture Backdrop()
{
    ZEB_AssetPicture picture(512, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) {
            const double t = y / 255.0;
            const double glow = ZebExp(-(y - 170.0) * (y - 170.0) / 300.0);
            picture.Set(x, y, PackRgb(static_cast<int>(50 * (1 - t) + 60 * glow), static_cast<int>(10 + 30 * glow),
                                      static_cast<int>(70 * (1 - t) + 40 * glow)));
        }
    }
    return picture;
}

// Night sky over a jagged skyline: blue-grey clouds, black ground.
ZEB_AssetPicture NightSky()
{
    ZEB_AssetPicture picture(512, 256);
    for (int x = 0; x < 512; ++x) {
        const int roof = 200 - static_cast<int>(18 * (0.5 + 0.5 * ZebSin(x * 0.05)) + ((x / 23) % 3) * 9);
        for (int y = 0; y < 256; ++y) {
            if (y >= roof) {
                const bool window = y > roof + 4 && (x % 9) < 3 && (y % 8) < 3 && ((x / 9 + y / 8) % 5 == 0);
                picture.Set(x, y, window ? PackRgb(200, 170, 60) : PackRgb(4, 4, 10));
                continue;
            }
            const double cloud = 0.5 + 0.25 * ZebSin(x * 0.021 + y * 0.05) + 0.25 * ZebSin(x * 0.013 - y * 0.09 + 1.3);
            const double t = y / 200.0;
            picture.Set(x, y, PackRgb(static_cast<int>(15 + 35 * cloud * (1 - t)), static_cast<int>(20 + 40 * cloud * (1 - t)),
                                      static_cast<int>(40 + 60 * cloud)));
        }
    }
    return picture;
}

// Bold coloured tiles with thin white borders: scattering shows well on edges.
ZEB_AssetPicture Mosaic()
{
    ZEB_AssetPicture picture(512, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) {
            const int tx = x / 32, ty = y / 32;
            const bool border = x % 32 == 0 || y % 32 == 0;
            const int hue = (tx * 5 + ty * 3) % 6;
            const int c[6][3] = {{230, 60, 40}, {240, 200, 40}, {60, 200, 90}, {40, 150, 230}, {150, 60, 220}, {240, 120, 30}};
            picture.Set(x, y, border ? PackRgb(255, 255, 255) : PackRgb(c[hue][0], c[hue][1], c[hue][2]));
        }
    }
    return picture;
}

// Blue rings around two centres: the displacement map (only blue is read).
ZEB_AssetPicture RippleMap()
{
    ZEB_AssetPicture picture(512, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) {
            const double d1 = ZebSqrt((x - 150.0) * (x - 150.0) + (y - 100.0) * (y - 100.0));
            const double d2 = ZebSqrt((x - 380.0) * (x - 380.0) + (y - 170.0) * (y - 170.0));
            const double v = 0.5 + 0.25 * ZebSin(d1 * 0.15) + 0.25 * ZebSin(d2 * 0.11);
            picture.Set(x, y, PackRgb(0, 0, static_cast<int>(255 * v)));
        }
    }
    return picture;
}

int MakeObjectMedia(const std::string& folder)
{
    if (WriteObject(folder + "/objects_cube.lwo", MakeCubeMesh(0.25)) != 0) return 1;
    if (WriteObject(folder + "/objects_torus.lwo", MakeTorusMesh(0.3, 0.12, 24, 12)) != 0) return 1;
    if (WriteObject(folder + "/objects_sphere.lwo", MakeFacetedSphereMesh(0.35, 6, 10)) != 0) return 1;
    if (WriteJpegPicture(folder + "/objects_backdrop.jpg", Backdrop()) != 0) return 1;
    if (WriteJpegPicture(folder + "/storm_sky.jpg", NightSky()) != 0) return 1;
    if (WriteJpegPicture(folder + "/scatter_mosaic.jpg", Mosaic()) != 0) return 1;
    return WriteBmpPicture(folder + "/scatter_map.bmp", RippleMap());
}

ZEB_MediaGenerator objectMedia("Objects", MakeObjectMedia);

} // namespace
