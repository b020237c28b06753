// The web build's native tools: zebwebpack packs a demo folder for the page (JPEG
// pictures decoded as the player decodes them, everything else as it is, in a
// folder and in one compressed pack), zebmathcheck names the math calls of a web
// run whose results differ from SLEEF's.
#include "base/ZEB_Math.h"
#include "support/JpegFixture.h"
#include "surface/ZEB_Surface.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& name)
{
    std::ifstream input(name, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& name, const std::string& bytes)
{
    fs::create_directories(name.parent_path());
    std::ofstream(name, std::ios::binary) << bytes;
}

// Runs a built tool with arguments; its exit status, its output in *output.
int RunTool(const std::string& tool, const std::string& arguments, std::string* output)
{
    const fs::path log = fs::temp_directory_path() / ("zeb-tool-" + std::to_string(getpid()) + ".log");
    const std::string command = std::string(ZEB_BINARY_DIR) + "/bin/" + tool + " " + arguments + " >" + log.string() + " 2>&1";
    const int status = std::system(command.c_str());
    *output = ReadFile(log);
    fs::remove(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

class WebPack : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("zeb-webpack-" + std::to_string(getpid()));
        fs::remove_all(root);
        demo = root / "demo";
        out = root / "web" / "packed";
        WriteFile(demo / "Engine.ini", "[ZEB_SCRIPT]\nFileName=Demo.txt\n");
        WriteFile(demo / "Demo.txt", "script");
        WriteFile(demo / "objects" / "cube.lwo", std::string("FORM\0\0\0\x04LWO2", 12));
        WriteFile(demo / ".soundtrack-key", "build state");
        WriteFile(demo / "heights.bmp", "BM not really a picture, copied as it is");
        WriteFile(demo / "keys" / "cam.keys", "# the camera\n0:0 1 linear\n2:0 3\n");
        // A grey JPEG: the player decodes it to equal red, green and blue.
        WriteJpeg((demo / "sky.jpg").string(), 4, 2, {JCS_GRAYSCALE, 1, JCS_GRAYSCALE, false},
                  {0, 40, 80, 120, 160, 200, 240, 255});
        fs::create_directories(out.parent_path());
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root, demo, out;
};

TEST_F(WebPack, DecodesJpegPicturesCopiesTheRestAndListsThem)
{
    std::string output;
    ASSERT_EQ(RunTool("zebwebpack", Quoted(demo) + " " + Quoted(out), &output), 0) << output;

    int width = 0, height = 0;
    unsigned char* rgb = DecodeJpegFile((demo / "sky.jpg").string().c_str(), &width, &height);
    ASSERT_NE(rgb, nullptr);
    const std::string decoded(reinterpret_cast<const char*>(rgb), static_cast<size_t>(width) * height * 3);
    delete[] rgb;
    EXPECT_EQ(ReadFile(out / "sky.jpg"), "P6\n4 2\n255\n" + decoded);
    for (const char* name : {"Engine.ini", "Demo.txt", "objects/cube.lwo", "heights.bmp", "keys/cam.keys"})
        EXPECT_EQ(ReadFile(out / name), ReadFile(demo / name)) << name;
    EXPECT_FALSE(fs::exists(out / ".soundtrack-key"));
    EXPECT_FALSE(fs::exists(root / "web" / "packed.partial"));

    std::string expected;
    for (const char* name : {"Demo.txt", "Engine.ini", "heights.bmp", "keys/cam.keys", "objects/cube.lwo", "sky.jpg"})
        expected += std::to_string(fs::file_size(out / name)) + " " + name + "\n";
    EXPECT_EQ(ReadFile(out / "files.txt"), expected);

    // The pack: the same files, each after its listing line, in one gzip stream.
    gzFile pack = gzopen((root / "web" / "packed.pack").string().c_str(), "rb");
    ASSERT_NE(pack, nullptr);
    std::string unpacked;
    char buffer[4096];
    for (int got; (got = gzread(pack, buffer, sizeof buffer)) > 0;) unpacked.append(buffer, static_cast<size_t>(got));
    gzclose(pack);
    std::string wanted = "ZEBPACK 1\n";
    for (const char* name : {"Demo.txt", "Engine.ini", "heights.bmp", "keys/cam.keys", "objects/cube.lwo", "sky.jpg"})
        wanted += std::to_string(fs::file_size(out / name)) + " " + name + "\n" + ReadFile(out / name);
    EXPECT_EQ(unpacked, wanted);
}

TEST_F(WebPack, AFailureLeavesThePreviousPackAlone)
{
    const struct {
        const char* name;
        std::string file, bytes;
        const char* says;
    } cases[] = {
        {"no Engine.ini", "Engine.ini", "", "holds no Engine.ini"},
        {"a JPEG that does not decode", "broken.jpg", "\xFF\xD8\xFF\xE0 cut short", "cannot decode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        WriteFile(out / "files.txt", "previous");
        if (c.bytes.empty()) fs::remove(demo / c.file);
        else WriteFile(demo / c.file, c.bytes);
        std::string output;
        EXPECT_EQ(RunTool("zebwebpack", Quoted(demo) + " " + Quoted(out), &output), 1);
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        EXPECT_EQ(ReadFile(out / "files.txt"), "previous");
        EXPECT_FALSE(fs::exists(root / "web" / "packed.pack"));
    }
}

// A log line of zebrender.js --math-log.
std::string LogLine(long frame, const char* function, double x, double y, double result)
{
    uint64_t bits[3];
    std::memcpy(&bits[0], &x, 8);
    std::memcpy(&bits[1], &y, 8);
    std::memcpy(&bits[2], &result, 8);
    char line[128];
    std::snprintf(line, sizeof line, "%ld %s %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n", frame, function, bits[0],
                  bits[1], bits[2]);
    return line;
}

TEST(MathCheck, NamesTheCallsWhoseResultsDifferFromSleef)
{
    const fs::path log = fs::temp_directory_path() / ("zeb-mathcheck-" + std::to_string(getpid()) + ".log");
    const double nextToSin = std::nextafter(ZebSin(0.5), 1.0);
    const struct {
        const char* name;
        std::string log;
        int status;
        std::vector<std::string> says;
    } cases[] = {
        {"all equal",
         LogLine(-1, "sin", 0.5, 0, ZebSin(0.5)) + LogLine(3, "atan2", 1, 5, ZebAtan2(1, 5)) +
             LogLine(3, "exp", -2, 0, ZebExp(-2)) + LogLine(4, "acos", 0.25, 0, ZebAcos(0.25)) +
             LogLine(4, "cos", 3, 0, ZebCos(3)),
         0,
         {"all           5 distinct calls,       0 differ"}},
        {"one result a bit off",
         LogLine(-1, "cos", 3, 0, ZebCos(3)) + LogLine(7, "sin", 0.5, 0, nextToSin),
         1,
         {"frame 7: sin(0.5) = ", "with SLEEF (1 ulp)", "sin           1 distinct calls,       1 differ"}},
        {"not a log", "7 tan 0 0 0\n", 2, {"not a logged call"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(log, c.log);
        std::string output;
        EXPECT_EQ(RunTool("zebmathcheck", Quoted(log), &output), c.status) << output;
        for (const std::string& text : c.says) EXPECT_NE(output.find(text), std::string::npos) << output;
    }
    fs::remove(log);
}

} // namespace
