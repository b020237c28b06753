// The web build's native tools: zebwebpack packs a demo folder for the page (JPEG
// pictures decoded as the player decodes them, everything else as it is, in a
// folder and in one compressed pack), zebmathcheck names the math calls of a web
// run whose results differ from SLEEF's.
#include "base/ZEB_Math.h"
#include "base/ZEB_SoundLevels.h"
#include "music/Mp3Fixture.h"
#include "support/BoxFiles.h"
#include "support/JpegFixture.h"
#include "surface/ZEB_Surface.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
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

// Runs a shell command; its exit status, its output in *output.
int RunCommand(const std::string& command, std::string* output)
{
    const fs::path log = fs::temp_directory_path() / ("zeb-tool-" + std::to_string(getpid()) + ".log");
    const int status = std::system(("(" + command + ") >" + log.string() + " 2>&1").c_str());
    *output = ReadFile(log);
    fs::remove(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Tool(const std::string& name)
{
    return std::string(ZEB_BINARY_DIR) + "/bin/" + name;
}

// Runs a built tool with arguments; its exit status, its output in *output.
int RunTool(const std::string& tool, const std::string& arguments, std::string* output)
{
    return RunCommand(Tool(tool) + " " + arguments, output);
}

std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// Every file under folder (links as where they point), by relative name, with its
// bytes: what a run must leave exactly as it was.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).generic_string();
        if (entry.is_symlink())
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            files[name] = "folder";
        else
            files[name] = ReadFile(entry.path());
    }
    return files;
}

// A demo the check passes: a start picture, a script with a JPEG and a BMP picture
// (one in a folder), an object and a keys file, and a soundtrack; beside them files
// it does not use.
const char* const DemoScript = "[ZEB_FX_Generator]\n"
                               "ZEB_BoxCopier Show\n"
                               "ZEB_BoxObjet3D Cube objects/cube.lwo 0 0\n"
                               "[/ZEB_FX_Generator]\n"
                               "[ZEB_Fonction]\n"
                               "ZEB_FnctSin One 0 0 0 1\n"
                               "ZEB_FnctKeys Camera \"keys/cam.keys\"\n"
                               "[/ZEB_Fonction]\n"
                               "[ZEB_Surface]\n"
                               "ZEB_Picture Sky \"pictures/sky.jpg\"\n"
                               "ZEB_Picture Ground \"ground.bmp\"\n"
                               "[/ZEB_Surface]\n"
                               "[CABLAGE]\n"
                               "Show OUT Sky One One\n"
                               "Show OUT Ground One Camera\n"
                               "Cube OUT One One One One One One One One\n"
                               "[/CABLAGE]\n";

std::string DemoIni(const std::string& script = "Demo.txt")
{
    return "[OPTIONS]\nStartImage = start.jpg\n[ZEB_SCRIPT]\nFileName = " + script +
           "\n[ZEB_ZIK]\nType = 1\nFileName = zik.mp3\nBPM = 120\n";
}

class WebPack : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("zeb-webpack-" + std::to_string(getpid()));
        fs::remove_all(root);
        demo = root / "demo";
        out = root / "web" / "packed";
        WriteFile(demo / "Engine.ini", DemoIni());
        WriteFile(demo / "Demo.txt", DemoScript);
        const std::vector<unsigned char> tetrahedron = Tetrahedron();
        WriteFile(demo / "objects" / "cube.lwo", std::string(tetrahedron.begin(), tetrahedron.end()));
        const std::vector<unsigned char> ground = Bitmap(512, 256);
        WriteFile(demo / "ground.bmp", std::string(ground.begin(), ground.end()));
        MakeToneMp3((demo / "zik").string(), 44100, 2, 0.5, 440);
        WriteFile(demo / "keys" / "cam.keys", "# the camera\n0:0 1 linear\n2:0 3\n");
        // Grey JPEGs: the player decodes them to equal red, green and blue.
        fs::create_directories(demo / "pictures");
        std::vector<unsigned char> grey(512 * 256);
        for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<unsigned char>(i * 7 / 512);
        WriteJpeg((demo / "pictures" / "sky.jpg").string(), 512, 256, {JCS_GRAYSCALE, 1, JCS_GRAYSCALE, false}, grey);
        WriteJpeg((demo / "start.jpg").string(), 512, 256, {JCS_GRAYSCALE, 1, JCS_GRAYSCALE, false}, grey);
        // What the demo does not use stays out of the pack.
        WriteFile(demo / ".soundtrack-key", "build state");
        WriteFile(demo / "Demo.txt.good", "an author's backup");
        WriteFile(demo / "pictures" / "unused.bmp", "BM not named by the script");
        fs::create_directories(out.parent_path());
    }
    void TearDown() override { fs::remove_all(root); }

    int Pack(std::string* output, const std::string& from = "", const std::string& to = "")
    {
        return RunTool("zebwebpack",
                       Quoted(from.empty() ? demo : fs::path(from)) + " " + Quoted(to.empty() ? out : fs::path(to)),
                       output);
    }

    fs::path root, demo, out;
};

std::string Decoded(const fs::path& jpeg)
{
    int width = 0, height = 0;
    unsigned char* rgb = DecodeJpegFile(jpeg.string().c_str(), &width, &height);
    if (rgb == nullptr) return "";
    const std::string decoded(reinterpret_cast<const char*>(rgb), static_cast<size_t>(width) * height * 3);
    delete[] rgb;
    return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" + decoded;
}

TEST_F(WebPack, PacksTheFilesTheDemoUsesAndListsThem)
{
    const auto before = Snapshot(demo);
    std::string output;
    ASSERT_EQ(Pack(&output), 0) << output;
    EXPECT_EQ(Snapshot(demo), before);
    // Readable by a web server of another user, as any folder made here.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(fs::status(out).permissions(), static_cast<fs::perms>(0777 & ~mask));

    const std::vector<std::string> used = {"Demo.txt",         "Engine.ini",       "ground.bmp", "keys/cam.keys",
                                           "objects/cube.lwo", "pictures/sky.jpg", "start.jpg",  "zik.mp3"};
    for (const std::string& name : used) {
        const bool jpeg = name.ends_with(".jpg");
        EXPECT_EQ(ReadFile(out / name), jpeg ? Decoded(demo / name) : ReadFile(demo / name)) << name;
    }
    std::string expected;
    for (const std::string& name : used) expected += std::to_string(fs::file_size(out / name)) + " " + name + "\n";
    EXPECT_EQ(ReadFile(out / "files.txt"), expected);
    // Nothing else: neither the unused files nor this run's work files.
    std::set<std::string> packed, beside;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file()) packed.insert(entry.path().lexically_relative(out).generic_string());
    std::set<std::string> wanted(used.begin(), used.end());
    wanted.insert("files.txt");
    EXPECT_EQ(packed, wanted);
    for (const auto& entry : fs::directory_iterator(out.parent_path())) beside.insert(entry.path().filename().string());
    EXPECT_EQ(beside, (std::set<std::string>{"packed", "packed.pack"}));

    // The pack: the same files, each after its listing line, in one gzip stream.
    gzFile pack = gzopen((root / "web" / "packed.pack").string().c_str(), "rb");
    ASSERT_NE(pack, nullptr);
    std::string unpacked;
    char buffer[4096];
    for (int got; (got = gzread(pack, buffer, sizeof buffer)) > 0;) unpacked.append(buffer, static_cast<size_t>(got));
    gzclose(pack);
    std::string whole = "ZEBPACK 1\n";
    for (const std::string& name : used)
        whole += std::to_string(fs::file_size(out / name)) + " " + name + "\n" + ReadFile(out / name);
    EXPECT_EQ(unpacked, whole);

    // Packing again replaces the earlier pack, and only it.
    WriteFile(demo / "keys" / "cam.keys", "0:0 2\n");
    ASSERT_EQ(Pack(&output), 0) << output;
    EXPECT_EQ(ReadFile(out / "keys" / "cam.keys"), "0:0 2\n");

    // A mistake the run survives is said, and the demo packed as it is.
    std::string script = DemoScript;
    script.replace(script.find("[/ZEB_Fonction]"), 15, "ZEB_FnctSin Spare 0 0 0 1\n[/ZEB_Fonction]");
    WriteFile(demo / "Demo.txt", script);
    ASSERT_EQ(Pack(&output), 0) << output;
    EXPECT_NE(output.find("Demo.txt:8: warning: function 'Spare' (ZEB_FnctSin) is never wired\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("zebwebpack: 1 warning (listed above); the demo is packed as it is\n"), std::string::npos)
        << output;
    EXPECT_EQ(ReadFile(out / "Demo.txt"), script);
    beside.clear();
    for (const auto& entry : fs::directory_iterator(out.parent_path())) beside.insert(entry.path().filename().string());
    EXPECT_EQ(beside, (std::set<std::string>{"packed", "packed.pack"}));
}

// Every reader of a demo's files goes through the one door the packer records at:
// a demo using each kind of box and function that reads a file, and the soundtrack
// and start picture, packed, then checked and rendered from the packed files
// alone. A reader that went around the door would find its file missing here.
TEST_F(WebPack, TheDemoRunsFromThePackedFilesAlone)
{
    const std::vector<unsigned char> heights = Bitmap(64, 64);
    WriteFile(demo / "heights" / "tunnel.bmp", std::string(heights.begin(), heights.end()));
    WriteFile(demo / "heights" / "twist.bmp", std::string(heights.begin(), heights.end()));
    std::string palette;
    for (int i = 0; i < 768; ++i) palette.push_back(static_cast<char>(i * 5));
    WriteFile(demo / "palettes" / "fog.pal", palette);
    std::string script = DemoScript;
    script.replace(script.find("[/ZEB_FX_Generator]"), 19,
                   "ZEB_BoxVoxelTunnel Tunnel heights/tunnel.bmp\n"
                   "ZEB_BoxVoxelTwist Twist heights/twist.bmp\n"
                   "ZEB_BoxVoxelEffect Fog palettes/fog.pal\n"
                   "[/ZEB_FX_Generator]");
    script.replace(script.find("[/CABLAGE]"), 10,
                   "Fog OUT One One\nTunnel OUT Sky One One One\nTwist OUT Sky One One One\n[/CABLAGE]");
    WriteFile(demo / "Demo.txt", script);
    std::string output;
    ASSERT_EQ(Pack(&output), 0) << output;

    const fs::path alone = root / "alone";
    std::istringstream list(ReadFile(out / "files.txt"));
    std::set<std::string> packed;
    for (std::string line; std::getline(list, line);) {
        const std::string name = line.substr(line.find(' ') + 1);
        packed.insert(name);
        WriteFile(alone / name, ReadFile(demo / name));
    }
    for (const char* name : {"heights/tunnel.bmp", "heights/twist.bmp", "palettes/fog.pal", "zik.mp3", "start.jpg"})
        EXPECT_EQ(packed.count(name), 1u) << name;
    EXPECT_EQ(RunCommand("cd " + Quoted(alone) + " && " + Tool("zebrender") + " --check", &output), 0) << output;
    EXPECT_EQ(output.find("error:"), std::string::npos) << output;
    EXPECT_EQ(RunCommand("cd " + Quoted(alone) + " && " + Tool("zebrender") + " --frames 2 --out frames/", &output), 0)
        << output;
}

// A file rewritten while the demo is packed: what is packed is what the check
// read and passed, never a later version (here a keys file that a writer keeps
// switching between one that loads and one that does not).
TEST_F(WebPack, PacksTheBytesTheCheckRead)
{
    const std::string good = "0:0 1\n", bad = "0:0 1\n0:1 one\n";
    const fs::path keys = demo / "keys" / "cam.keys";
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const fs::path part = demo / "keys" / ".cam.keys.part";
        for (int i = 0;; ++i) {
            WriteFile(part, i % 2 == 0 ? good : bad);
            fs::rename(part, keys);
        }
    }
    int packedGood = 0;
    for (int i = 0; i < 12; ++i) {
        std::string output;
        const int status = Pack(&output);
        if (status != 0) continue; // the check saw the bad version: nothing packed
        EXPECT_EQ(ReadFile(out / "keys" / "cam.keys"), good) << "pack " << i;
        ++packedGood;
    }
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    RecordProperty("packs", packedGood);
}

TEST_F(WebPack, CarriesTheSoundLevelsTheScriptReads)
{
    std::string script = DemoScript;
    script.replace(script.find("[/ZEB_Fonction]"), 15,
                   "ZEB_FnctSound Tone 400 480 0\nZEB_FnctSound Bass 40 120\n[/ZEB_Fonction]");
    script.replace(script.find("[/CABLAGE]"), 10, "Show OUT Sky Tone Bass\n[/CABLAGE]");
    WriteFile(demo / "Demo.txt", script);
    std::string output;
    ASSERT_EQ(Pack(&output), 0) << output;
    const std::string levels = ReadFile(out / PackedLevelsName);
    EXPECT_NE(ReadFile(out / "files.txt").find(std::to_string(levels.size()) + " " + PackedLevelsName + "\n"),
              std::string::npos);
    // Each band as the player computes it from the same file.
    ZEB_SoundtrackChoice choice;
    choice.mp3 = true;
    choice.fileName = (demo / "zik.mp3").string();
    for (const ZEB_SoundBand band : {ZEB_SoundBand{400, 480, 0}, ZEB_SoundBand{40, 120, 0.1f}}) {
        std::vector<float> packed, computed;
        ASSERT_EQ(FindPackedLevels(levels, band, &packed), "") << band.low;
        ASSERT_EQ(Mp3Soundtrack()->BandLevels(choice, band, &computed), "");
        EXPECT_EQ(packed, computed) << band.low;
    }
    std::vector<float> none;
    EXPECT_EQ(FindPackedLevels(levels, {400, 480, 0.1f}, &none),
              "the pack holds no levels of this band: pack the demo again");
    EXPECT_EQ(FindPackedLevels(levels.substr(0, levels.size() - 1), {40, 120, 0.1f}, &none),
              std::string(PackedLevelsName) + " is damaged");
}

// An output that would overwrite or swallow the demo, or replace what is not an
// earlier pack: refused before anything is written, every file left as it was.
TEST_F(WebPack, RefusesAnOutputThatIsNotItsOwn)
{
    WriteFile(root / "notes.txt", "the author's, beside the demo");
    WriteFile(root / "mine" / "photo.jpg", "not a pack");
    WriteFile(root / "taken.pack", "not a pack either");
    const struct {
        const char* name;
        fs::path out;
        const char* says;
    } cases[] = {
        {"the demo folder", demo, "is the demo folder itself"},
        {"the demo folder through a trailing slash", demo.string() + "/", "is the demo folder itself"},
        {"a folder inside the demo", demo / "web", "lies inside the demo folder"},
        {"its pack inside the demo", demo / "pictures" / ".." / "web", "lies inside the demo folder"},
        {"the folder that holds the demo", root, "holds the demo folder"},
        {"a folder that is no pack", root / "mine", "is not an earlier pack"},
        {"a pack file that is no pack", root / "taken", "is not an earlier pack"},
        {"a folder that does not exist", root / "nowhere" / "packed", "does not exist"},
        // A line feed in a name would start a line of its own.
        {"a name with a line feed", root / "no\nwhere" / "packed", "no\\nwhere does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = Snapshot(root);
        std::string output;
        EXPECT_EQ(Pack(&output, "", c.out.string()), 1) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        EXPECT_EQ(Snapshot(root), before);
    }
    // The current folder, named ".", holds the demo too.
    auto before = Snapshot(root);
    std::string output;
    EXPECT_EQ(RunCommand("cd " + Quoted(root) + " && " + Tool("zebwebpack") + " demo .", &output), 1);
    EXPECT_NE(output.find("holds the demo folder"), std::string::npos) << output;
    EXPECT_EQ(Snapshot(root), before);
    // A packed name with a line feed is said escaped.
    EXPECT_EQ(Pack(&output, "", (root / "web\nsite").string()), 0) << output;
    EXPECT_NE(output.find("web\\nsite"), std::string::npos) << output;
    EXPECT_EQ(output.find("web\nsite"), std::string::npos) << output;
}

// A demo that cannot go on the web as it is: refused, the earlier pack and the
// demo left as they were, nothing of this run left behind.
TEST_F(WebPack, RefusesADemoItCannotPackAndLeavesNoTrace)
{
    const struct {
        const char* name;
        std::function<void(const fs::path& demo)> spoil;
        const char* says;
    } cases[] = {
        {"no Engine.ini", [](const fs::path& d) { fs::remove(d / "Engine.ini"); }, "holds no Engine.ini"},
        {"a JPEG that does not decode",
         [](const fs::path& d) { WriteFile(d / "pictures" / "sky.jpg", "\xFF\xD8\xFF\xE0 cut short"); },
         "Demo.txt:10: error: surface 'Sky' (ZEB_Picture): pictures/sky.jpg: not a readable JPEG file"},
        {"a missing picture", [](const fs::path& d) { fs::remove(d / "ground.bmp"); },
         "Demo.txt:11: error: surface 'Ground' (ZEB_Picture): ground.bmp: cannot read: no such file"},
        {"a file name with a line feed",
         [](const fs::path& d) {
             // An unclosed quote keeps the line feed in the value.
             WriteFile(d / "Engine.ini", DemoIni("\"Demo.txt"));
             fs::rename(d / "Demo.txt", d / "Demo.txt\n");
         },
         "\"Demo.txt\\n\" holds a control character"},
        {"a name outside the demo",
         [](const fs::path& d) {
             fs::rename(d / "ground.bmp", d.parent_path() / "ground.bmp");
             std::string script = DemoScript;
             script.replace(script.find("\"ground.bmp\""), 12, "\"../ground.bmp\"");
             WriteFile(d / "Demo.txt", script);
         },
         "../ground.bmp lies outside the demo folder"},
        {"a link out of the demo",
         [](const fs::path& d) {
             fs::rename(d / "ground.bmp", d.parent_path() / "ground.bmp");
             fs::create_symlink(d.parent_path() / "ground.bmp", d / "ground.bmp");
         },
         "ground.bmp is a link to"},
        {"a folder linked from outside",
         [](const fs::path& d) {
             fs::rename(d / "objects", d.parent_path() / "objects");
             fs::create_directory_symlink(d.parent_path() / "objects", d / "objects");
         },
         "objects/cube.lwo is a link to"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::string output;
        ASSERT_EQ(Pack(&output), 0) << output;
        c.spoil(demo);
        const auto before = Snapshot(root);
        EXPECT_EQ(Pack(&output), 1);
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        if (c.says[0] == 'D') {
            EXPECT_NE(output.find("nothing packed"), std::string::npos) << output;
        }
        EXPECT_EQ(Snapshot(root), before);
    }
}

// A full disk: said as such, and nothing of the run left on it. The pack goes to a
// small file system of its own, mounted in a namespace of the test's.
TEST_F(WebPack, AFullDiskIsNamedAndLeavesNothing)
{
    const fs::path disk = root / "disk", script = root / "full-disk.sh";
    fs::create_directories(disk);
    WriteFile(script, "mount -t tmpfs -o size=64k none \"$1\" || exit 99\n"
                      "\"$2\" \"$3\" \"$1/packed\"\n"
                      "echo \"status $?\"\n"
                      "ls -A \"$1\"\n");
    const auto before = Snapshot(demo);
    std::string output;
    const int status = RunCommand("unshare -rm sh " + Quoted(script) + " " + Quoted(disk) + " " + Tool("zebwebpack") +
                                      " " + Quoted(demo),
                                  &output);
    if (status != 0) GTEST_SKIP() << "no small file system can be mounted here: " << output;
    EXPECT_NE(output.find("zebwebpack: cannot write "), std::string::npos) << output;
    EXPECT_NE(output.find(": no space left on the device\n"), std::string::npos) << output;
    const size_t end = output.find("status 1\n");
    ASSERT_NE(end, std::string::npos) << output;
    EXPECT_EQ(output.substr(end + 9), "") << "left on the disk";
    EXPECT_EQ(Snapshot(demo), before);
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
        {"a last line without its line feed", "7 tan 0 0 0", 2, {"not a logged call: 7 tan 0 0 0\n"}},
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

// The packer's command line: --help and --version answer on standard output with
// status 0, anything but DEMO_DIR OUT_DIR is refused with the usage and status 2.
TEST(WebPackCommandLine, AnswersHelpAndVersionAndRefusesOtherArguments)
{
    const struct {
        const char* arguments;
        int status;
        const char* says;
    } cases[] = {
        {"--help", 0, "usage: zebwebpack DEMO_DIR OUT_DIR"},
        {"--version", 0, "zebwebpack 1.0"},
        {"", 2, "usage: zebwebpack DEMO_DIR OUT_DIR"},
        {"only-one", 2, "usage: zebwebpack DEMO_DIR OUT_DIR"},
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_EQ(RunTool("zebwebpack", c.arguments, &output), c.status) << c.arguments;
        EXPECT_NE(output.find(c.says), std::string::npos) << c.arguments << ": " << output;
    }
}
