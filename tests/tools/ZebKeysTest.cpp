// zebkeys over a demo folder: the project exported from the keys files, a saved
// project imported back (comments kept, tracks no function names listed, an empty
// track never emptying a file), and a malformed project writing nothing.
#include "music/Mp3Fixture.h"
#include "support/TestFiles.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs zebkeys with arguments; its exit status, what it wrote in *output.
int RunZebkeys(const std::string& arguments, std::string* output)
{
    // The path is made absolute from the current folder. The shell's > empties the log on each
    // run, so *output holds the last run's text only, stdout and stderr together.
    const std::string log = fs::absolute("zebkeys.log").string();
    const int status = std::system(
        (std::string(ZEB_BINARY_DIR) + "/bin/zebkeys " + arguments + " >" + log + " 2>&1").c_str());
    *output = ReadText(log);
    // std::system returns a wait status, not an exit code: an exit with 2 has to be unpacked
    // before it compares equal to 2. The -1 matches no status the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ZebKeysTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The folder comes first because an ofstream does not create missing directories. Each
        // temporary stream below closes at the end of its statement, so the text is on disk before
        // zebkeys starts.
        fs::create_directory("demo");
        std::ofstream("demo/Engine.ini") << "[OPTIONS]\nDuration = 10\n[ZEB_SCRIPT]\nFileName = script.txt\n"
                                            "[ZEB_ZIK]\nType = 0\nBPM = 120\n";
        // The names after ZEB_FnctKeys, level and other, are the track names in the project; the
        // quoted names are the files behind them.
        std::ofstream("demo/script.txt") << "[ZEB_FX_Generator]\nZEB_BoxClearSurface clear\n[/ZEB_FX_Generator]\n"
                                            "[ZEB_Fonction]\nZEB_FnctSin on 0 0 0 1\n"
                                            "ZEB_FnctKeys level \"level.keys\"\nZEB_FnctKeys other \"other.keys\"\n"
                                            "[/ZEB_Fonction]\n[ZEB_Surface]\n[/ZEB_Surface]\n"
                                            "[CABLAGE]\nclear OUT on on level other\n[/CABLAGE]\n";
        // Positions convert at 64 rows to the first number, with the second added: 2:0 is row 128
        // and 3:0 is row 192. The comments and the blank line are there to be found again after an
        // import.
        std::ofstream("demo/level.keys") << "# how dark\n0:0 0 linear\n\n# the drop\n2:0 0.75\n3:0 1\n";
        std::ofstream("demo/other.keys") << "0:0 5\n";
    }
    // As a member it is constructed before SetUp runs and destroyed after the test body.
    CurrentScratchFolder folder;
};

TEST_F(ZebKeysTest, ExportThenImportTheEditorsChanges)
{
    std::string output;
    ASSERT_EQ(RunZebkeys("export demo project.rocket", &output), 0) << output;
    // 10 s at 120 BPM: 160 rows and the last frame's.
    EXPECT_EQ(ReadText("project.rocket"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<sync rows=\"161\">\n<tracks>\n"
              "<track name=\"level\">\n<key row=\"0\" value=\"0\" interpolation=\"1\"/>\n"
              "<key row=\"128\" value=\"0.75\" interpolation=\"0\"/>\n"
              "<key row=\"192\" value=\"1\" interpolation=\"0\"/>\n</track>\n"
              "<track name=\"other\">\n<key row=\"0\" value=\"5\" interpolation=\"0\"/>\n</track>\n"
              "</tracks>\n</sync>\n");

    // As an editor saves it: 3:0 gone, 2:0 smooth, a key added, a track of its
    // own, the other track emptied.
    std::ofstream("saved.rocket") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<sync rows=\"161\">\n<tracks>\n"
                                     "<track name=\"level\">\n<key row=\"0\" value=\"0\" interpolation=\"1\"/>\n"
                                     "<key row=\"140\" value=\"0.5\" interpolation=\"0\"/>\n"
                                     "<key row=\"128\" value=\"0.75\" interpolation=\"2\"/>\n</track>\n"
                                     "<track name=\"other\"/>\n<track name=\"spare\"/>\n</tracks>\n</sync>\n";
    ASSERT_EQ(RunZebkeys("import saved.rocket demo", &output), 0) << output;
    // Row 140 is 2 * 64 + 12, hence 2:12, and it lands after row 128 although the project lists it
    // first. Interpolation 2 becomes the word smooth, 0 adds no word, and "# the drop" stays above
    // its key.
    EXPECT_EQ(ReadText("demo/level.keys"), "# how dark\n0:0 0 linear\n\n# the drop\n2:0 0.75 smooth\n2:12 0.5\n");
    EXPECT_EQ(ReadText("demo/other.keys"), "0:0 5\n");
    EXPECT_NE(output.find("zebkeys: wrote level.keys (3 keys)"), std::string::npos) << output;
    EXPECT_NE(output.find("zebkeys: other.keys kept: track \"other\" is empty"), std::string::npos) << output;
    // A track without a function is only reported: the import above still exited with 0.
    EXPECT_NE(output.find("track \"spare\" is not imported: no ZEB_FnctKeys function has its name"), std::string::npos)
        << output;
}

TEST_F(ZebKeysTest, AMalformedProjectOrCommandLineWritesNothing)
{
    std::ofstream("broken.rocket") << "<sync>\n<tracks>\n<track name=\"level\">\n<key row=\"1\" value=\"x\"/>\n";
    std::string output;
    EXPECT_EQ(RunZebkeys("import broken.rocket demo", &output), 1);
    // The 4 is the line of the bad key within broken.rocket, counted from 1.
    EXPECT_NE(output.find("broken.rocket:4: 'x' is no number"), std::string::npos) << output;
    EXPECT_EQ(ReadText("demo/level.keys"), "# how dark\n0:0 0 linear\n\n# the drop\n2:0 0.75\n3:0 1\n");
    EXPECT_EQ(RunZebkeys("import missing.rocket demo", &output), 1);
    EXPECT_NE(output.find("cannot read"), std::string::npos) << output;
    // Wrong usage exits with 2, while input that cannot be used exits with 1.
    EXPECT_EQ(RunZebkeys("export", &output), 2);
    EXPECT_NE(output.find("usage: zebkeys export DEMO_DIR OUT.rocket"), std::string::npos) << output;
    EXPECT_EQ(RunZebkeys("export nowhere out.rocket", &output), 1);
    EXPECT_FALSE(fs::exists("out.rocket"));
}

} // namespace
