// Hostile scripts and files: counts, sizes and pictures past their limits, numbers
// that do not fit, folders where files belong, settings that cannot work. Each
// must end with its message and status, or load and run; none may abort.
#include "boxes/ZEB_BoxObjet3D.h"
#include "boxes/ZEB_HailBoxes.h"
#include "boxes/ZEB_ParticleBoxes.h"
#include "engine/EngineFixture.h"
#include "startup/ZEB_DemoSettings.h"
#include "startup/ZEB_StartPicture.h"
#include "support/JpegFixture.h"
#include "support/RunToExit.h"

#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// JPEG stores its frame sizes high byte first, so 65500, which is 0xFFDC, becomes the bytes FF DC.
// Bits above the low sixteen are dropped.
std::string BigEndian16(int value)
{
    return {static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
}

// BMP header fields are low byte first: 100000, or 0x186A0, comes out as A0 86 01 00.
std::string LittleEndian32(uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    return bytes;
}

// Stream buffer iterators copy every byte, whitespace included, and binary mode keeps line ends as
// they are. A file that cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A small real JPEG whose frame header (SOF0) is patched to claim width x height.
std::string PatchedJpeg(const std::string& path, int width, int height)
{
    // The scratch file stays at path after the return. It is not added to files, so the caller has
    // to remove it.
    WriteJpeg(path, 8, 8, JpegOptions{}, std::vector<unsigned char>(8 * 8 * 3, 100));
    std::string bytes = ReadBytes(path);
    const size_t frame = bytes.find("\xFF\xC0");
    EXPECT_NE(frame, std::string::npos);
    // After the two marker bytes come a two-byte segment length and one byte of sample precision,
    // so the height starts at offset 5 and the width at 7. Both replacements keep the length, so
    // the rest of the file stays where it was.
    bytes.replace(frame + 5, 2, BigEndian16(height));
    bytes.replace(frame + 7, 2, BigEndian16(width));
    return bytes;
}

// Headers only: a 24-bit BMP that claims width x height pixels after its 54 bytes.
std::string BmpHeaders(uint32_t width, uint32_t height, size_t pixelBytes)
{
    // The fields add up to the 54 bytes given as the pixel offset: 14 of file header and 40 of
    // picture header. Zero bytes are added as std::string(1, '\0') because a literal appended as a
    // C string would stop at its first zero. The 1 is the plane count and 0x18 the 24 bits per
    // pixel.
    std::string bytes = "BM" + LittleEndian32(0) + LittleEndian32(0) + LittleEndian32(54) + LittleEndian32(40) +
                        LittleEndian32(width) + LittleEndian32(height) + "\x01" + std::string(1, '\0') + "\x18" +
                        std::string(1, '\0') + LittleEndian32(0) + std::string(20, '\0');
    return bytes + std::string(pixelBytes, '\x40');
}

} // namespace

// Paths made here go into the files list of EngineTest, whose TearDown removes them. The process
// id in each name keeps test processes running side by side apart; within one process a repeated
// name means the same path.
class HostileInput : public EngineTest {
protected:
    // A file of the test's own in the temporary folder.
    std::string Place(const std::string& name, const std::string& bytes)
    {
        const std::string path = testing::TempDir() + "zeb-hostile-" + std::to_string(getpid()) + "-" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        files.push_back(path);
        return path;
    }
    // A FIFO in place of a file: opening it to read would wait for a writer forever.
    std::string PlaceFifo(const std::string& name)
    {
        const std::string path = testing::TempDir() + "zeb-hostile-" + std::to_string(getpid()) + "-" + name;
        // mkfifo fails when the path exists, so a leftover from an earlier run with the same
        // process id has to go first.
        std::remove(path.c_str());
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
        files.push_back(path);
        return path;
    }
};

// Loading a script with one hostile declaration: the exact standard output, the
// status, and the diagnostic on standard error that names the file or box and why.
TEST_F(HostileInput, DeclarationsPastTheirLimitsEndWithTheirMessage)
{
    const std::string jpegPath = testing::TempDir() + "zeb-hostile-" + std::to_string(getpid()) + "-patch.jpg";
    const std::string huge = Place("huge.jpg", PatchedJpeg(jpegPath, 65500, 65500));
    const std::string large = Place("large.jpg", PatchedJpeg(jpegPath, 20000, 20000));
    // 16 million pixels pass the size limit, so this picture reaches a different refusal from the
    // two above: the file is too short to hold what it claims.
    const std::string thin = Place("thin.jpg", PatchedJpeg(jpegPath, 4000, 4000)); // under the pixel limit
    const std::string bigBmp = Place("big.bmp", BmpHeaders(100000, 100000, 12));
    const std::string shortBmp = Place("short.bmp", BmpHeaders(1024, 1024, 12));
    const std::string folder = testing::TempDir();
    const std::string fifo = PlaceFifo("fifo");
    std::string manySurfaces;
    // Seventeen surfaces, s0 to s16. Each has 2048 * 2048 = 4194304 pixels, so the first sixteen
    // make exactly 67108864, the allowed total, and s16 is the one refused.
    for (int i = 0; i <= 16; ++i) manySurfaces += "ZEB_Surface s" + std::to_string(i) + " 2048 2048\n";

    struct Case {
        const char* what;
        std::string boxes, surfaces;
        std::string out;         // standard output, exactly
        // An empty string is found in any text, so rows that leave this empty check only the
        // output and the status.
        std::string diagnostic;  // found in standard error
        int status = 1;
    };
    // The oversized numbers also catch narrowing: 4294967808 cut to 32 bits would be 512, a valid
    // surface side. The three FIFO rows need the file type to be checked before opening, or the
    // run would hang instead of failing.
    const Case cases[] = {
        {"2D count that does not fit an int", "ZEB_BoxParticules p 99999999999", "",
         "Error:ZEB_BoxParticules: 99999999999 particles, over the limit of 5000\n", ""},
        {"2D count at the int limit", "ZEB_BoxParticules p 2147483647", "",
         "Error:ZEB_BoxParticules: 2147483647 particles, over the limit of 5000\n", ""},
        {"3D count", "ZEB_BoxParticules3D p 1000000", "",
         "Error:ZEB_BoxParticules3D: 1000000 particles, over the limit of 20000\n", ""},
        {"hailstone count", "ZEB_BoxGrelle h 10000000 c", "",
         "Error:ZEB_BoxGrelle: 10000000 hailstones, over the limit of 100000\n", ""},
        {"surface side of 2^32 + 512", "", "ZEB_Surface s 4294967808 256", "Error:TAILLE DE LA SURFACE NON VALIDE\n",
         "from 1 to 2048"},
        {"count of 99999999999 as a surface height", "", "ZEB_Surface s 256 99999999999",
         "Error:TAILLE DE LA SURFACE NON VALIDE\n", "from 1 to 2048"},
        {"seventeen surfaces of 2048 x 2048", "", manySurfaces,
         "Error:[ZEB_Surface] : surface s16: the surfaces hold more than 67108864 pixels in all, the limit\n", ""},
        {"1-KB JPEG claiming 65500 x 65500", "", "ZEB_Picture p \"" + huge + "\"",
         "Error:Impossible de charger le fichier " + huge + "\n", "65500 x 65500 pixels is over the limit"},
        {"1-KB JPEG claiming 20000 x 20000", "", "ZEB_Picture p \"" + large + "\"",
         "Error:Impossible de charger le fichier " + large + "\n", "20000 x 20000 pixels is over the limit"},
        {"1-KB JPEG claiming 4000 x 4000", "", "ZEB_Picture p \"" + thin + "\"",
         "Error:Impossible de charger le fichier " + thin + "\n", "cannot hold"},
        {"BMP claiming 100000 x 100000", "", "ZEB_Picture p \"" + bigBmp + "\"",
         "Error:Impossible de charger le fichier " + bigBmp + "\n", "100000 x 100000 pixels is over the limit"},
        {"BMP claiming more pixels than it holds", "", "ZEB_Picture p \"" + shortBmp + "\"",
         "Error:Impossible de charger le fichier " + shortBmp + "\n", "cannot hold"},
        {"a folder as a picture", "", "ZEB_Picture p \"" + folder + "\"",
         "Error:Impossible de charger le fichier " + folder + "\n", "cannot read: not a regular file"},
        {"a folder as an object", "ZEB_BoxObjet3D o " + folder + " 0 0", "",
         "read error: ca chie a la lecture de :" + folder, "cannot read: not a regular file", 3},
        {"a FIFO as a picture", "", "ZEB_Picture p \"" + fifo + "\"",
         "Error:Impossible de charger le fichier " + fifo + "\n", fifo + ": cannot read: not a regular file"},
        {"a FIFO as an object", "ZEB_BoxObjet3D o " + fifo + " 0 0", "", "read error: ca chie a la lecture de :" + fifo,
         fifo + ": cannot read: not a regular file", 3},
        {"a FIFO as a palette", "ZEB_BoxVoxelEffect v " + fifo, "", "Error:FICHIER NON TROUVE\n",
         fifo + ": cannot read the palette: not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written before the run starts, so the script's path is already in files for TearDown
        // however the run ends.
        const std::string script = WriteScript(ScriptOf(c.boxes, "", c.surfaces, ""));
        const ExitRecord run = RunToExit([&] {
            ZEB_DemoEngine engine;
            engine.LoadScript(script.c_str());
        });
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_NE(run.err.find(c.diagnostic), std::string::npos) << run.err;
    }
    std::remove(jpegPath.c_str());
}

// The limits themselves are allowed.
TEST_F(HostileInput, CountsAtTheirLimitsLoad)
{
    // The limits come from the classes, so this test follows a changed limit, while the messages
    // expected above spell the numbers out and would need editing.
    const std::string boxes = "ZEB_BoxParticules p " + std::to_string(ZEB_BoxParticules::MaxCount) +
                              "\nZEB_BoxGrelle h " + std::to_string(ZEB_BoxGrelle::MaxCount) + " c";
    ASSERT_EQ(Load(ScriptOf(boxes, "", "", "")), 0);
}

TEST_F(HostileInput, ObjectsPastTheirLimitsEndWithTheLimit)
{
    // Headers that announce more than the limits allow; the sizes are checked before the data is read.
    const auto chunk = [](const char* id, uint32_t size) {
        // An IFF chunk: a four-letter id, its size high byte first, then the data, here all zeros.
        // Odd-sized chunks would need a padding byte; the sizes used below are all even.
        std::string bytes(id);
        for (int i = 3; i >= 0; --i) bytes.push_back(static_cast<char>(size >> (8 * i) & 0xFF));
        return bytes + std::string(size, '\0');
    };
    const auto form = [](const std::string& body) {
        // The FORM size counts the four letters of LWO2 as well as the body, but not the eight
        // bytes of FORM and the size itself.
        const uint32_t size = static_cast<uint32_t>(body.size() + 4);
        std::string bytes = "FORM";
        for (int i = 3; i >= 0; --i) bytes.push_back(static_cast<char>(size >> (8 * i) & 0xFF));
        return bytes + "LWO2" + body;
    };
    // A point takes 12 bytes, three floats, so one point over the limit makes a chunk of 250001 *
    // 12 = 3000012 bytes.
    const std::string manyPoints = Place("points.lwo", form(chunk("PNTS", 12 * (ZEB_BoxObjet3D::MaxPoints + 1))));
    // Three points (36 bytes) come first, so the faces are what breaks a limit. After a four-byte
    // type, a triangle takes 8 bytes, a two-byte corner count and three two-byte indices: 4 + 8 *
    // 65537 = 524300.
    const std::string manyFaces =
        Place("faces.lwo", form(chunk("PNTS", 36) + chunk("POLS", 4 + 8 * (ZEB_BoxObjet3D::MaxFaces + 1))));
    const std::string hugeFile = Place("huge.lwo", "");
    std::filesystem::resize_file(hugeFile, ZEB_BoxObjet3D::MaxFileBytes + 1); // sparse: no disk taken

    struct Case {
        std::string path, out;
    };
    const Case cases[] = {
        {manyPoints, "Error:ZEB_BoxObjet3D: " + manyPoints + ": 250001 points, over the limit of 250000\n"},
        {manyFaces, "Error:ZEB_BoxObjet3D: " + manyFaces + ": 65537 triangles, over the limit of 65536\n"},
        {hugeFile, "Error:ZEB_BoxObjet3D: " + hugeFile +
                       ": 67108865 bytes, over the limit of 67108864 for an object file\n"},
    };
    for (const Case& c : cases) {
        const ExitRecord run = RunToExit([&] {
            ZEB_BoxObjet3D box;
            // The box is driven without an engine, with the text a script line would hold after
            // the box's name.
            box.ReadParameters((c.path + " 0 0").c_str());
        });
        EXPECT_EQ(run.status, 1) << c.path;
        EXPECT_EQ(run.out, c.out);
    }
}

TEST_F(HostileInput, ScriptsThatCannotBeReadWholeAreNotFound)
{
    const std::string huge = Place("huge.txt", "");
    std::filesystem::resize_file(huge, ZEB_DemoEngine::MaxScriptBytes + 1); // sparse: no disk taken
    const struct {
        std::string path, diagnostic;
    } cases[] = {
        {testing::TempDir(), ": cannot read: not a regular file\n"},
        {PlaceFifo("script.fifo"), ": cannot read: not a regular file\n"},
        {huge, ": a script of 16777217 bytes is over the limit of 16777216\n"},
    };
    for (const auto& c : cases) {
        // LoadScript returns here instead of ending the run, so its result is printed to be
        // compared through the captured output.
        const ExitRecord run = RunToExit([&] { std::printf("%d\n", ZEB_DemoEngine().LoadScript(c.path.c_str())); });
        EXPECT_EQ(run.out, "1\n") << c.path; // "Script non trouvé!!" in the programs
        // The whole of standard error is compared, so any additional line fails the test too.
        EXPECT_EQ(run.err, c.path + c.diagnostic);
    }
}

TEST_F(HostileInput, StartPictureOfImpossibleSizeShowsBlack)
{
    const std::string jpegPath = testing::TempDir() + "zeb-hostile-" + std::to_string(getpid()) + "-scratch.jpg";
    const std::string huge = Place("start.jpg", PatchedJpeg(jpegPath, 65500, 65500));
    // The patched copy already has its own file, so the scratch picture can go before the run.
    std::remove(jpegPath.c_str());
    const ExitRecord run = RunToExit([&] {
        ZEB_Setting startImage;
        startImage.value = huge;
        // A refused picture still yields a surface, 512 x 256 and black, which the caller owns and
        // deletes. The run therefore ends with status 0 and the reason appears only on standard
        // error.
        ZEB_Surface* picture = LoadStartPicture(startImage, "zebplayer");
        std::printf("%d x %d, first pixel %u\n", picture->width, picture->height, picture->pixels[0]);
        delete picture;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "512 x 256, first pixel 0\n");
    EXPECT_NE(run.err.find("over the limit"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("showing black"), std::string::npos) << run.err;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__. The test
// for __has_feature sits in its own outer #if because a compiler without it could not parse the
// call, even after a false defined().
#define ZEB_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZEB_ADDRESS_SANITIZER 1
#endif

TEST(AllocationFailure, EndsThroughTheFatalPathNotAnAbort)
{
#ifdef ZEB_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer's allocator reports a failed allocation itself, before any new-handler";
#endif
    const ExitRecord run = RunToExit([] {
        InstallAllocationFailureHandler();
        // More than any machine has: operator new fails, the handler runs.
        volatile size_t count = static_cast<size_t>(1) << 62;
        // The volatile count keeps the compiler from working out the size in advance. At 2^62
        // bytes it is still below the largest array size, so the request reaches operator new
        // instead of being rejected as a bad array length.
        char* never = new char[count];
        std::printf("allocated at %p\n", static_cast<void*>(never));
    });
    // Status 1 with the message shows the handler ended the run; an abort would end it by a
    // signal, and a successful allocation would print its address.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Error:plus assez de mémoire (out of memory)\n");
    EXPECT_NE(run.err.find("out of memory"), std::string::npos);
}
