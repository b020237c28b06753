// Replays the inputs the fuzz targets found faults with, kept one file each in
// tests/fuzz/<target>/: each must end cleanly in its own process (any exit status
// the program uses, no signal, no sanitizer report) within a time limit.
#include "fuzz/FuzzInputs.h"
#include "fuzz/FuzzMedia.h"
#include "support/RunToExit.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Input = void (*)(const uint8_t*, size_t);

const struct {
    const char* folder;
    Input run;
} Targets[] = {
    {"ini", RunIniInput},       {"script", RunScriptInput},   {"bmp", RunBmpInput},      {"jpeg", RunJpegInput},
    {"object", RunObjectInput}, {"palette", RunPaletteInput}, {"height", RunHeightInput},
};

} // namespace

TEST(FuzzFindings, EachKeptInputEndsCleanly)
{
    // The working folder of the fuzz targets: the media their scripts name.
    const fs::path work = fs::path(ZEB_BINARY_DIR) / "fuzz-findings";
    fs::create_directories(work);
    WriteFuzzMedia(work.string());
    int replayed = 0;
    for (const auto& target : Targets) {
        const fs::path folder = fs::path(ZEB_SOURCE_DIR) / "tests" / "fuzz" / target.folder;
        if (!fs::exists(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            SCOPED_TRACE(entry.path().string());
            std::ifstream file(entry.path(), std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
            const ExitRecord run = RunToExit([&] {
                if (chdir(work.c_str()) != 0) _exit(99);
                alarm(60); // a hang ends as a signal
                target.run(bytes.data(), bytes.size());
            });
            EXPECT_GE(run.status, 0) << "ended by a signal\n" << run.err;
            EXPECT_LE(run.status, 3) << run.err;
            EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
}
