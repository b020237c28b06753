// What each wiring line costs, for the author mode's overlay and zebrender --profile.
// While a profile is installed (ZEB_Services::lineProfile), RenderFrame times every
// wiring line it runs and adds the time here; with none (the default) it times nothing.
#pragma once

#include <cstdint>
#include <vector>

struct ZEB_LineCost {
    int scriptLine = 0;       // 1-based line of the script file
    int box = -1;             // the engine's index of the line's box; -1 when it names none
    int64_t totalNs = 0;      // summed since the last Clear
    int64_t worstNs = 0;      // the costliest single frame since the last Clear
    int64_t lastNs = 0;       // the last frame
    // The frames in which the line drew (its box's gates open) and their time: an
    // effect seen for 4 s of 20 costs its mean over those 4 s, not over all 20.
    int64_t drawnFrames = 0;
    int64_t drawnNs = 0;

    double DrawnMeanMs() const
    {
        return drawnFrames > 0 ? static_cast<double>(drawnNs) * 1e-6 / static_cast<double>(drawnFrames) : 0.0;
    }
};

struct ZEB_LineProfile {
    // One entry per wiring line, in wiring order. The engine sizes it when the number
    // of lines changes (at the first profiled frame of a script), never per frame.
    std::vector<ZEB_LineCost> lines;
    int64_t frames = 0;       // frames summed since the last Clear

    void Clear()
    {
        for (ZEB_LineCost& line : lines)
            line.totalNs = line.worstNs = line.lastNs = line.drawnFrames = line.drawnNs = 0;
        frames = 0;
    }
};
