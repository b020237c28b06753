// Frame shots of the author mode.
#include "player/ZEB_FrameShot.h"

#include "surface/ZEB_PngFile.h"
#include "surface/ZEB_Surface.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {
// Shots of one tick beyond this many are refused rather than searched for ever.
constexpr int MaxShotsOfATick = 1000;
} // namespace

std::string FrameShotName(int32_t ticks)
{
    // Tick 1500 is tried as shot-001500.png, then shot-001500-2.png and so on, the plain name
    // standing for n = 1.
    char name[64];
    for (int n = 1; n <= MaxShotsOfATick; ++n) {
        if (n == 1)
            std::snprintf(name, sizeof name, "shot-%06d.png", static_cast<int>(ticks));
        else
            std::snprintf(name, sizeof name, "shot-%06d-%d.png", static_cast<int>(ticks), n);
        // lstat does not follow links, so a symbolic link whose target is missing still counts as
        // a taken name.
        struct stat info;
        // Only "no such file" proves a name free; after another error the next number is tried.
        if (lstat(name, &info) != 0 && errno == ENOENT) return name;
    }
    // Empty means that no number up to the limit was free, which SaveFrameShot reports.
    return "";
}

std::string SaveFrameShot(const ZEB_Surface& screen, int32_t ticks)
{
    const std::string name = FrameShotName(ticks);
    if (name.empty()) {
        std::fprintf(stderr, "zebplayer: no frame shot: %d shots of tick %d are there already\n", MaxShotsOfATick,
                     static_cast<int>(ticks));
        return "";
    }
    if (WritePng(name.c_str(), screen) != 0) {
        std::fprintf(stderr, "zebplayer: cannot write the frame shot %s: %s\n", name.c_str(), std::strerror(errno));
        return "";
    }
    return name;
}
