// Where the renderer's frames go: PNG files, a video made by ffmpeg, a contact
// sheet. The run hands every rendered frame to each sink in frame order, then
// finishes them; no file carries its final name before it is complete.
#pragma once

#include "render/ZEB_OutputGuard.h"
#include "render/ZEB_RenderOptions.h"

#include <cstdint>
#include <memory>
#include <string>

class ZEB_Surface;

// One rendered frame as the sinks see it.
struct ZEB_RenderedFrame {
    const ZEB_Surface& screen;
    int64_t number;   // k, counted from the demo's start
    int32_t ticks;    // the demo tick it shows
    int pattern, row; // the beat position it was drawn at
    bool selected;    // one of the frames the run writes (--from, --pick, --frames)
};

class ZEB_FrameSink : public ZEB_GuardedOutput {
public:
    virtual ~ZEB_FrameSink() = default;
    // Takes every frame to the demo's end, not only the selected ones.
    virtual bool WantsWholeDemo() const { return false; }
    // 0, or 1 after a line on standard error: the run stops.
    virtual int Take(const ZEB_RenderedFrame& frame) = 0;
    // After the last frame of a good run: completes the output under its final
    // name. 0, or 1 after a line on standard error.
    virtual int Finish() = 0;
    // Abandon and EndThreads (ZEB_GuardedOutput): the sink stops writing and
    // removes what it has not finished, also while Take or Finish runs.
};

// Like mkdir -p: path and every missing folder on the way; false when one cannot
// be made or path is no folder.
bool MakeFolders(const std::string& path);

// Writes one PNG file of width x height pixels; 0, or else errno says why.
using ZEB_PngWriter = int (*)(const char* fileName, const uint32_t* pixels, int width, int height);
// Frame k of the selected frames as DIR/NNNNNN.png, compressed by writers (>= 1)
// threads through write (null: the PNG writer); null after a line on standard
// error when the folder cannot be made. A frame that cannot be written stops the
// run: the folder keeps the frames before it, and the message names it.
std::unique_ptr<ZEB_FrameSink> MakePngSink(const std::string& folder, int writers, ZEB_PngWriter write = nullptr);
// The frameCount selected frames (one unbroken run of them) as a video encoded by
// ffmpeg into file, with the soundtrack of Engine.ini, if any, from the first frame's moment
// as our decoder plays it; null after a line on standard error when the
// soundtrack cannot be decoded or ffmpeg does not start.
std::unique_ptr<ZEB_FrameSink> MakeVideoSink(const ZEB_RenderOptions& options, const std::string& file,
                                             int64_t frameCount);
// The contact sheet of every rendered frame, written to file when finished.
std::unique_ptr<ZEB_FrameSink> MakeSheetSink(const std::string& file, int everySeconds);
