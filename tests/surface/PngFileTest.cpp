// PNG writing: the pixels read back exactly, and a write that fails leaves no file
// under the name asked for, not even a partial one beside it.
#include "surface/ZEB_PngFile.h"
#include "support/PngRead.h"
#include "surface/ZEB_Surface.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool Exists(const std::string& name)
{
    return access(name.c_str(), F_OK) == 0;
}

class PngFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zeb-png-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    std::string folder;
};

// Every channel value at every position, neighbours unrelated: a filter that
// predicts from the row above or the pixel before must undo exactly.
void FillScrambled(ZEB_Surface* surface)
{
    for (int i = 0; i < surface->width * surface->height; ++i) {
        uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
        h ^= h >> 15;
        surface->pixels[i] = (i % 7 == 0 ? 0xFFFFFFu : i % 11 == 0 ? 0u : h) & 0xFFFFFF;
    }
}

TEST_F(PngFile, PixelsReadBackExactly)
{
    // The screen, an odd size, one row, one column.
    const int sizes[][2] = {{512, 256}, {37, 5}, {9, 1}, {1, 9}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
        ZEB_Surface surface(size[0], size[1]);
        FillScrambled(&surface);
        // The top bits of a pixel word are not colour: they must not matter.
        surface.pixels[0] |= 0xAB000000u;
        const std::string name = folder + "/frame.png";
        ASSERT_EQ(WritePng(name.c_str(), surface), 0);
        EXPECT_FALSE(Exists(name + PartialFileSuffix));
        int width = 0, height = 0;
        const std::vector<uint32_t> read = ReadPngPixels(name, &width, &height);
        ASSERT_EQ(width, size[0]);
        ASSERT_EQ(height, size[1]);
        for (int i = 0; i < size[0] * size[1]; ++i)
            ASSERT_EQ(read[i], surface.pixels[i] & 0xFFFFFF) << "pixel " << i % size[0] << ", " << i / size[0];
    }
}

std::string ReadBytes(const std::string& name)
{
    std::ifstream input(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(input), {});
}

TEST_F(PngFile, TheSamePicturesGiveTheSameBytes)
{
    // Each writer thread keeps its buffers from one picture to the next: a smaller
    // picture between two writes of the same one must leave no trace in the second.
    ZEB_Surface frame(512, 256), other(37, 5);
    FillScrambled(&frame);
    FillScrambled(&other);
    const std::string first = folder + "/first.png", between = folder + "/between.png", again = folder + "/again.png";
    ASSERT_EQ(WritePng(first.c_str(), frame), 0);
    ASSERT_EQ(WritePng(between.c_str(), other), 0);
    ASSERT_EQ(WritePng(again.c_str(), frame), 0);
    const std::string bytes = ReadBytes(first);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes, ReadBytes(again));
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(PngFile, SizesBeyondTheLimitAreRefused)
{
    const uint32_t pixel = 0;
    const std::string name = folder + "/huge.png";
    const int sizes[][2] = {{16385, 1}, {1, 16385}, {0, 5}, {5, -1}};
    for (const auto& size : sizes) {
        EXPECT_NE(WritePng(name.c_str(), &pixel, size[0], size[1]), 0) << size[0] << " x " << size[1];
        EXPECT_FALSE(Exists(name));
        EXPECT_FALSE(Exists(name + PartialFileSuffix));
    }
}

TEST_F(PngFile, AFailedWriteLeavesNothing)
{
    ZEB_Surface surface(512, 256);
    FillScrambled(&surface);

    // No such folder.
    const std::string nowhere = folder + "/none/frame.png";
    EXPECT_NE(WritePng(nowhere.c_str(), surface), 0);
    EXPECT_FALSE(Exists(nowhere + PartialFileSuffix));

    // The name is taken by a folder: the picture is written, then cannot be named.
    const std::string taken = folder + "/taken.png";
    ASSERT_EQ(mkdir(taken.c_str(), 0777), 0);
    ASSERT_EQ(mkdir((taken + "/inside").c_str(), 0777), 0);
    EXPECT_NE(WritePng(taken.c_str(), surface), 0);
    EXPECT_FALSE(Exists(taken + PartialFileSuffix));

    // The disk fills up in the middle of the picture (a file size limit, with the
    // limit's signal ignored, fails the writes as a full disk does).
    const std::string full = folder + "/full.png";
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{32 * 1024, 32 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(WritePng(full.c_str(), surface) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_FALSE(Exists(full));
    EXPECT_FALSE(Exists(full + PartialFileSuffix));
}

} // namespace
