// The fuzz media, made with the asset tool's writers.
#include "fuzz/FuzzMedia.h"

#include "tools/assets/ZEB_Lwo2Writer.h"
#include "tools/assets/ZEB_MediaWriter.h"

#include <cstdint>
#include <vector>

namespace {

ZEB_AssetPicture Ramp(int width, int height)
{
    ZEB_AssetPicture picture(width, height);
    // Integer division stops each ramp short of 255: at width 16 the last column gives 15 * 255 /
    // 16 = 239. The exclusive or adds fine detail, for example 5 ^ 3 = 6.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.Set(x, y, PackRgb(x * 255 / width, y * 255 / height, (x ^ y) & 255));
    return picture;
}

} // namespace

void WriteFuzzMedia(const std::string& folder)
{
    WriteBmpPicture(folder + "/s.bmp", Ramp(16, 16));
    WriteJpegPicture(folder + "/s.jpg", Ramp(16, 16));
    WriteJpegPicture(folder + "/t.jpg", Ramp(256, 256), 50);
    WriteBmpPicture(folder + "/h.bmp", Ramp(64, 64));
    std::vector<uint8_t> palette(768);
    // The cast keeps only the low byte, so the values wrap: i = 37 gives 259, stored as 3.
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i * 7);
    WriteBinaryFile(folder + "/p.pal", palette);
    const std::vector<unsigned char> cube = Lwo2Bytes(MakeCubeMesh(1.0));
    WriteBinaryFile(folder + "/o.lwo", std::vector<uint8_t>(cube.begin(), cube.end()));
}
