// The author mode's frame shot: named after its tick, never over an earlier shot,
// and the screen's pixels exactly.
#include "player/ZEB_FrameShot.h"

#include "support/PngRead.h"
#include "surface/ZEB_Surface.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// Shots are saved by bare name into the current directory, so the test works inside a fresh
// scratch folder, saves one screen three times at the same tick, and reads the second file back.
TEST(FrameShot, NamedAfterItsTickAndNeverOverAnEarlierOne)
{
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    std::string folder = testing::TempDir() + "zeb-shots-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);

    ZEB_Surface screen(512, 256);
    // The odd multiplier, wrapping in unsigned arithmetic, gives every pixel a different 24-bit
    // value, so a swapped or shifted pixel shows.
    for (int i = 0; i < 512 * 256; ++i) screen.pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    EXPECT_EQ(FrameShotName(750), "shot-000750.png");
    // Six digits is a minimum width: a longer tick keeps all its digits.
    EXPECT_EQ(FrameShotName(1234567), "shot-1234567.png");
    const char* const expected[] = {"shot-000750.png", "shot-000750-2.png", "shot-000750-3.png"};
    for (const char* name : expected) EXPECT_EQ(SaveFrameShot(screen, 750), name);

    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = ReadPngPixels("shot-000750-2.png", &width, &height);
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 256);
    EXPECT_TRUE(pixels == std::vector<uint32_t>(screen.pixels, screen.pixels + 512 * 256));

    // rmdir takes only an empty folder, so the shots go first, while their relative names still
    // resolve.
    for (const char* name : expected) std::remove(name);
    ASSERT_EQ(chdir(here), 0);
    rmdir(folder.c_str());
}
