// Two runs of the example demo in one process, as the offline renderer allows:
// the second draws the frames of the first.
#include "render/ZEB_OfflineRenderer.h"

#include "support/PixelCompare.h"
#include "support/PngRead.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Seconds = 3;
constexpr int Frames = Seconds * 50;

std::string FrameName(const std::string& folder, int k)
{
    char name[32];
    std::snprintf(name, sizeof name, "%06d.png", k);
    return folder + name;
}

// The demo's first seconds at 50 fps as PNG files in folder (ending in '/'). The
// renderer enters the demo folder; the test's own folder is given back after.
int RenderFirstSeconds(const std::string& folder)
{
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) return -1;
    ZEB_RenderOptions options;
    options.demoFolder = std::string(ZEB_BINARY_DIR) + "/demo";
    options.frames = Frames;
    options.out = folder;
    options.quiet = true;
    const int status = RunOfflineRender(options);
    if (chdir(here) != 0) return -1;
    return status;
}

TEST(RepeatedRun, TheSecondRunInOneProcessDrawsTheFramesOfTheFirst)
{
    struct stat info;
    const std::string demo = std::string(ZEB_BINARY_DIR) + "/demo";
    ASSERT_EQ(stat((demo + "/Engine.ini").c_str(), &info), 0) << demo << " is not built (target zebdemo)";
    char work[] = "/tmp/zeb-repeated-XXXXXX";
    ASSERT_NE(mkdtemp(work), nullptr);
    const std::string first = std::string(work) + "/first/", second = std::string(work) + "/second/";

    ASSERT_EQ(RenderFirstSeconds(first), 0);
    ASSERT_EQ(RenderFirstSeconds(second), 0);

    std::set<std::vector<uint32_t>> distinct;
    for (int k = 0; k < Frames; ++k) {
        int width = 0, height = 0, secondWidth = 0, secondHeight = 0;
        const std::vector<uint32_t> a = ReadPngPixels(FrameName(first, k), &width, &height);
        const std::vector<uint32_t> b = ReadPngPixels(FrameName(second, k), &secondWidth, &secondHeight);
        ASSERT_EQ(width, 512) << FrameName(first, k);
        ASSERT_EQ(height, 256) << FrameName(first, k);
        ASSERT_EQ(secondWidth, 512) << FrameName(second, k);
        ASSERT_EQ(secondHeight, 256) << FrameName(second, k);
        const std::string label = "repeated-run-" + std::to_string(k);
        ASSERT_TRUE(PixelsEqual(label.c_str(), b.data(), a.data(), 512, 256)) << "frame " << k;
        distinct.insert(a);
        std::remove(FrameName(first, k).c_str());
        std::remove(FrameName(second, k).c_str());
    }
    // The opening moves in these seconds, so equal runs are not equal still pictures.
    EXPECT_GT(distinct.size(), 10u);
    rmdir(first.c_str());
    rmdir(second.c_str());
    rmdir(work);
}

} // namespace
