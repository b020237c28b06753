// zebrender --profile: what a run cost, printed after it. Each frame's time (the
// engine's RenderFrame, nothing the outputs do) and, through the engine's line
// profile, each wiring line's time, so that an author sees what is slow in their
// own script.
#pragma once

#include "base/ZEB_LineProfile.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

class ZEB_DemoEngine;

// The frame times of a run. p50 and p99 are nearest-rank percentiles: the
// smallest time that at least 50 (99) percent of the frames do not exceed. All 0
// without frames.
struct ZEB_FrameTimes {
    int64_t p50Ns = 0;
    int64_t p99Ns = 0;
    int64_t worstNs = 0;
    int64_t meanNs = 0;
};
ZEB_FrameTimes SummarizeFrameTimes(std::vector<int64_t> frameNs);

class ZEB_RenderProfile {
public:
    // The run starts now.
    ZEB_RenderProfile();
    ZEB_RenderProfile(const ZEB_RenderProfile&) = delete;
    ZEB_RenderProfile& operator=(const ZEB_RenderProfile&) = delete;

    // The script is loaded: the frames start.
    void LoadEnded();
    // Around each RenderFrame call. A frame that is not profiled (rendered only to
    // reach the state of the frames asked for: before --from, between picks) counts
    // only in the warm-up's time.
    void FrameStarted();
    void FrameEnded(bool profiled = true);

    // What the engine fills while it is installed (ZEB_Services::lineProfile): one
    // frame's costs, taken into the profile after each frame.
    ZEB_LineProfile* Lines() { return &frameLines; }
    // The lines' costs over the profiled frames.
    const ZEB_LineProfile& ProfiledLines() const { return lines; }

    // The report (see --help), with the box names of engine, the engine that drew
    // the frames; the run's time counts up to now.
    void Print(std::FILE* out, const ZEB_DemoEngine& engine) const;

private:
    using Clock = std::chrono::steady_clock;

    ZEB_LineProfile frameLines; // the frame being rendered
    ZEB_LineProfile lines;      // the profiled frames
    std::vector<int64_t> frameNs;
    int64_t warmUpFrames = 0;
    int64_t warmUpNs = 0;
    int64_t outsideTotalNs = 0; // frame time outside the wiring lines
    int64_t outsideWorstNs = 0;
    Clock::time_point runStart;
    Clock::time_point loadEnd;
    Clock::time_point frameStart;
};
