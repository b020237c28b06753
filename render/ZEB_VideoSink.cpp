// The video sink: the selected frames as raw RGB into ffmpeg, which encodes them
// with the soundtrack into the video file.
#include "render/ZEB_FrameSinks.h"

#include "base/ZEB_Screen.h"
#include "config/QN_INI.h"
#include "render/ZEB_VideoPipe.h"
#include "surface/ZEB_Surface.h"

#include <cstdio>
#include <vector>

namespace {

class VideoSink : public ZEB_FrameSink {
public:
    explicit VideoSink(const std::string& file) : file(file), rgb(static_cast<size_t>(ScreenWidth) * ScreenHeight * 3) {}

    bool Open(const std::vector<std::string>& argv) { return pipe.Open(argv); }

    int Take(const ZEB_RenderedFrame& frame) override
    {
        if (!frame.selected) return 0;
        const uint32_t* pixels = frame.screen.pixels;
        for (size_t i = 0; i < static_cast<size_t>(ScreenWidth) * ScreenHeight; ++i) {
            rgb[i * 3 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
            rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
            rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
        }
        if (pipe.Write(rgb.data(), rgb.size())) return 0;
        std::fprintf(stderr, "zebrender: ffmpeg stopped taking frames\n");
        return 1;
    }

    int Finish() override
    {
        if (pipe.Close() == 0) return 0;
        std::fprintf(stderr, "zebrender: ffmpeg failed on %s\n", file.c_str());
        return 1;
    }

private:
    std::string file;
    ZEB_VideoPipe pipe;
    std::vector<uint8_t> rgb;
};

} // namespace

std::unique_ptr<ZEB_FrameSink> MakeVideoSink(const ZEB_RenderOptions& options, const std::string& file,
                                             int64_t frameCount)
{
    ZEB_VideoJob job;
    job.file = file;
    job.frameCount = frameCount;
    int type = 0;
    char soundtrack[256] = "";
    Configuration->GetInt("[ZEB_ZIK]", "Type", &type);
    Configuration->GetString("[ZEB_ZIK]", "FileName", soundtrack);
    if (type == 1) job.soundtrack = soundtrack;
    job.soundStart = static_cast<double>(FirstWrittenFrame(options)) / options.fps;

    auto sink = std::make_unique<VideoSink>(file);
    if (!sink->Open(FfmpegArguments(options, job))) {
        std::fprintf(stderr, "zebrender: cannot run ffmpeg; scripts/setup.sh installs it\n");
        return nullptr;
    }
    return sink;
}
