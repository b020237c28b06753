// Where the renderer's frames go: PNG files, a video made by ffmpeg, a contact
// sheet. The run hands every rendered frame to each sink in frame order, then
// finishes them; a sink writes nothing under its final name until it is finished.
#pragma once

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

class ZEB_FrameSink {
public:
    virtual ~ZEB_FrameSink() = default;
    // Takes every frame to the demo's end, not only the selected ones.
    virtual bool WantsWholeDemo() const { return false; }
    // 0, or 1 after a line on standard error: the run stops.
    virtual int Take(const ZEB_RenderedFrame& frame) = 0;
    // After the last frame of a good run: completes the output. 0, or 1 after a line
    // on standard error.
    virtual int Finish() = 0;
};

// Frame k of the selected frames as DIR/NNNNNN.png; null after a line on standard
// error when the folder cannot be made.
std::unique_ptr<ZEB_FrameSink> MakePngSink(const std::string& folder);
// The selected frames, with the soundtrack when Engine.ini has one, as a video
// encoded by ffmpeg into file; null after a line on standard error when ffmpeg
// does not start.
std::unique_ptr<ZEB_FrameSink> MakeVideoSink(const ZEB_RenderOptions& options, const std::string& file,
                                             int64_t frameCount);
// The contact sheet of every rendered frame, written to file when finished.
std::unique_ptr<ZEB_FrameSink> MakeSheetSink(const std::string& file, int everySeconds);
