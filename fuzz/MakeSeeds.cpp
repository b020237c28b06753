// zebfuzz_seeds FOLDER: writes the seed corpora of the fuzz targets, one folder per
// target, from the same fixtures the tests use: small BMP and JPEG pictures (the
// JPEG test fixture's colour, grey, progressive and CMYK forms), the asset tool's
// meshes, a palette, Engine.ini texts, and the example demo's scenes made into
// whole scripts over the fuzz media.
#include "fuzz/FuzzMedia.h"
#include "tests/support/JpegFixture.h"
#include "tools/assets/ZEB_Lwo2Writer.h"
#include "tools/assets/ZEB_MediaWriter.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A scene of the example demo as a whole script over the fuzz media: its pictures,
// objects and palettes renamed to the media files, its slot gates made a function.
std::string SceneScript(std::string scene)
{
    scene = std::regex_replace(scene, std::regex("\"[A-Za-z0-9_]+\\.bmp\""), "\"s.bmp\"");
    scene = std::regex_replace(scene, std::regex("\"[A-Za-z0-9_]+\\.jpg\""), "\"t.jpg\"");
    scene = std::regex_replace(scene, std::regex("[A-Za-z0-9_]+\\.lwo"), "o.lwo");
    scene = std::regex_replace(scene, std::regex("[A-Za-z0-9_]+\\.pal"), "p.pal");
    scene = std::regex_replace(scene, std::regex("[A-Za-z0-9_]+_heights\\.bmp"), "h.bmp");
    scene = std::regex_replace(scene, std::regex("[A-Za-z0-9]+_Slot"), "Demo_One");
    return std::regex_replace(scene, std::regex("\\[ZEB_Fonction\\]\n"), "[ZEB_Fonction]\nZEB_FnctSin Demo_One 0 0 0 1\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zebfuzz_seeds FOLDER\n");
        return 2;
    }
    const fs::path root = argv[1];
    for (const char* target : {"ini", "script", "bmp", "jpeg", "object", "palette", "height"})
        fs::create_directories(root / target);
    const fs::path media = root / "media";
    fs::create_directories(media);
    WriteFuzzMedia(media.string());

    // Pictures: the media, and the JPEG test fixture's forms.
    fs::copy_file(media / "s.bmp", root / "bmp" / "ramp.bmp", fs::copy_options::overwrite_existing);
    fs::copy_file(media / "h.bmp", root / "bmp" / "heights.bmp", fs::copy_options::overwrite_existing);
    ZEB_AssetPicture twoRows(4, 2);
    twoRows.Set(0, 1, 0x0000FF);
    twoRows.Set(2, 1, 0xFF0000);
    WriteBmpPicture((root / "bmp" / "four-by-two.bmp").string(), twoRows);
    fs::copy_file(media / "s.jpg", root / "jpeg" / "ramp.jpg", fs::copy_options::overwrite_existing);
    const std::vector<unsigned char> grey(8 * 8, 90), colour(8 * 8 * 3, 150), cmyk(8 * 8 * 4, 40);
    JpegOptions greyOptions;
    greyOptions.input = JCS_GRAYSCALE;
    greyOptions.components = 1;
    greyOptions.stored = JCS_GRAYSCALE;
    WriteJpeg((root / "jpeg" / "grey.jpg").string(), 8, 8, greyOptions, grey);
    JpegOptions progressive;
    progressive.progressive = true;
    WriteJpeg((root / "jpeg" / "progressive.jpg").string(), 8, 8, progressive, colour);
    JpegOptions fourComponents;
    fourComponents.input = JCS_CMYK;
    fourComponents.components = 4;
    fourComponents.stored = JCS_CMYK;
    WriteJpeg((root / "jpeg" / "cmyk.jpg").string(), 8, 8, fourComponents, cmyk);

    // Height pictures: one byte choosing the reader and the box, then the picture.
    Write(root / "height" / "tunnel-bmp", std::string(1, '\0') + Read(media / "h.bmp"));
    Write(root / "height" / "twist-jpeg", std::string(1, '\3') + Read(root / "jpeg" / "grey.jpg"));

    // Objects: the camera's six floats and the mode byte come first.
    const float camera[6] = {3.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f};
    const std::string cameraBytes(reinterpret_cast<const char*>(camera), sizeof camera);
    const struct { const char* name; char mode; ZEB_Mesh mesh; } objects[] = {
        {"cube-wireframe", 0, MakeCubeMesh(1.0)},
        {"torus-flat", 1, MakeTorusMesh(1.0, 0.4, 8, 6)},
        {"sphere-mapped-radial", 2 | 4, MakeFacetedSphereMesh(1.0, 4, 6)},
    };
    for (const auto& object : objects) {
        const std::vector<unsigned char> bytes = Lwo2Bytes(object.mesh);
        Write(root / "object" / object.name, cameraBytes + object.mode + std::string(bytes.begin(), bytes.end()));
    }

    Write(root / "palette" / "ramp.pal", Read(media / "p.pal"));

    Write(root / "ini" / "engine.ini", "[OPTIONS]\nStartImage = Start.jpg\n\n[ZEB_SCRIPT]\nFileName = Demo.txt\n\n"
                                       "[ZEB_ZIK]\nType = 1\nFileName = Soundtrack.mp3\nBPM = 120\n");
    Write(root / "ini" / "quoted.ini", "[OPTIONS]\r\nStartImage \"Start picture.jpg\"\r\n[ZEB_ZIK]\r\nType 0\r\nBPM 93.5\r\n");

    // Scripts: the engine tests' shape (every function kind, the common boxes, the
    // kinds of wiring line), and the demo's scenes but for those whose set-up or
    // frame alone takes tens of milliseconds under the sanitizers (FD and voxel
    // boxes, the 3D swarm's trial frames), which would starve the fuzzer.
    Write(root / "script" / "engine-test.txt",
          "[ZEB_FX_Generator]\nZEB_BoxCopier copy\nZEB_BoxClearSurface clear\nZEB_BoxFader dim mul\n"
          "ZEB_BoxSprite ball add\nZEB_BoxGrelle hail 30 c\nZEB_BoxParticules sparks 20\n[/ZEB_FX_Generator]\n"
          "[ZEB_Fonction]\nZEB_FnctSin on 0 0 0 1\nZEB_FnctSin half 0 0 0 0.5\nZEB_FnctConstante zero -\n"
          "ZEB_FnctTime t 1 0 0\nZEB_FnctTime2 p 1 0 0\nZEB_FnctStrobo s 8 2 4\nZEB_FnctIntervale i 0 9\n"
          "ZEB_FnctTracker k 1 1 0 0123456789ABCDEF\n[/ZEB_Fonction]\n"
          "[ZEB_Surface]\nZEB_Surface a 512 256\nZEB_Surface b 512 256\nZEB_Picture c \"s.bmp\"\n"
          "ZEB_Picture d \"s.jpg\"\n[/ZEB_Surface]\n"
          "[CABLAGE]\n; every kind of line\nclear a on on\ncopy a OUT b c on on\ndim a t on on\n"
          "copy OUT a on on s i ; rest\nball OUT c half half on on on\nhail OUT on\nsparks OUT d t on on on\n"
          "[/CABLAGE]\n");
    for (const auto& entry : fs::directory_iterator(ZEB_SCENES_DIR)) {
        const std::string scene = Read(entry.path());
        if (std::regex_search(scene, std::regex("ZEB_BoxFD|ZEB_BoxVoxel|ZEB_BoxParticules3D"))) continue;
        Write(root / "script" / entry.path().filename(), SceneScript(scene));
    }
    return 0;
}
