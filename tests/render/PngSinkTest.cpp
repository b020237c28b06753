// The PNG frame sink when a frame cannot be written: several writers work side by
// side, so frames after the failed one may already be on disk when it fails.
#include "render/ZEB_FrameSinks.h"
#include "surface/ZEB_PngFile.h"
#include "surface/ZEB_Surface.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The injected writer: frame FailingFrame fails as on a full disk, but only once
// LaterFramesFirst frames after it have been written by the other writers.
constexpr int FailingFrame = 5;
constexpr int LaterFramesFirst = 2;
std::mutex writerMutex;
std::condition_variable laterWritten;
int laterFrames = 0;

int FrameNumberOf(const char* fileName)
{
    return std::stoi(fs::path(fileName).stem().string());
}

int FullDiskAtFrame(const char* fileName, const uint32_t* pixels, int width, int height)
{
    const int frame = FrameNumberOf(fileName);
    if (frame == FailingFrame) {
        std::unique_lock<std::mutex> lock(writerMutex);
        laterWritten.wait(lock, [] { return laterFrames >= LaterFramesFirst; });
        errno = ENOSPC;
        return 1;
    }
    const int status = WritePng(fileName, pixels, width, height);
    if (frame > FailingFrame) {
        std::lock_guard<std::mutex> lock(writerMutex);
        ++laterFrames;
        laterWritten.notify_all();
    }
    return status;
}

TEST(PngSink, AFailedFrameEndsTheFolderWithoutAGapAndIsNamed)
{
    const fs::path folder = fs::temp_directory_path() / ("zeb-pngsink-" + std::to_string(getpid()));
    fs::remove_all(folder);
    ZEB_Surface screen(512, 256);
    screen.Clear();
    testing::internal::CaptureStderr();
    {
        std::unique_ptr<ZEB_FrameSink> sink = MakePngSink(folder.string(), 3, FullDiskAtFrame);
        ASSERT_NE(sink, nullptr);
        for (int frame = 0; frame < 12; ++frame)
            if (sink->Take({screen, frame, frame, 0, 0, true}) != 0) break;
        EXPECT_EQ(sink->Finish(), 1);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "zebrender: cannot write " + (folder / "000005.png").string() +
                        ": no space left on the device; the frames before it are written\n");
    for (int frame = 0; frame < 12; ++frame) {
        char name[16];
        std::snprintf(name, sizeof name, "%06d.png", frame);
        EXPECT_EQ(fs::exists(folder / name), frame < FailingFrame) << name;
        EXPECT_FALSE(fs::exists(folder / (std::string(name) + PartialFileSuffix))) << name;
    }
    fs::remove_all(folder);
}

} // namespace
