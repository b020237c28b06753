// The keys functions' curves in the timeline's lanes.
#include "player/ZEB_KeyCurves.h"

#include "base/ZEB_Clock.h"
#include "engine/ZEB_DemoEngine.h"
#include "functions/ZEB_FnctKeys.h"

#include <algorithm>

// For each shown lane the code finds the wiring line behind it, goes through that line's functions
// and plots those that cast to ZEB_FnctKeys and hold a key. A first pass over the keys finds the
// value range. A second pass goes column by column: the pixel's tick becomes a time, the value at
// that time becomes a row, and the spans of matter choose the ink. Functions later in the line
// draw over earlier ones.
void DrawKeyCurves(uint32_t* pixels, int width, int height, const ZEB_TimelineArea& area, const ZEB_Timeline& timeline,
                   const ZEB_TimelineLook& look, const ZEB_DemoEngine& engine, int skipLane,
                   const std::vector<std::vector<ZEB_OpenSpan>>* matter)
{
    for (int lane = 0; lane < static_cast<int>(timeline.lanes.size()); ++lane) {
        int top = 0, bottom = 0;
        if (lane == skipLane || !TimelineLaneRows(area, timeline, look, lane, &top, &bottom) || bottom - top < 2)
            continue;
        const int line = timeline.lanes[static_cast<size_t>(lane)].line;
        for (int k = 0; k < engine.WiringLine(line).functionCount; ++k) {
            const int function = engine.LineFunction(line, k);
            const auto* keys = dynamic_cast<const ZEB_FnctKeys*>(engine.Function(function));
            const std::vector<ZEB_OpenSpan>* spans = matter != nullptr && static_cast<size_t>(function) < matter->size()
                                                         ? &(*matter)[static_cast<size_t>(function)]
                                                         : nullptr;
            if (keys == nullptr || keys->Track().Keys().empty()) continue;
            // Every value between two keys lies between theirs: the keys give the range.
            double low = keys->Track().Keys().front().value, high = low;
            for (const ZEB_Key& key : keys->Track().Keys()) {
                low = std::min(low, key.value);
                high = std::max(high, key.value);
            }
            // A track whose keys all have one value would divide by zero; with 1.0 its share is 0
            // and the curve is flat on the bottom row.
            const double span = high > low ? high - low : 1.0;
            for (int x = std::max(area.x, 0); x < area.x + area.width && x < width; ++x) {
                const int32_t tick = TimelineTickAt(area, timeline, look, x);
                const float time = static_cast<float>(static_cast<double>(static_cast<uint32_t>(tick)) *
                                                      SecondsPerTick);
                const double share = (static_cast<double>(keys->ValueAt(time)) - low) / span;
                // Rows grow downwards, so the share is taken off the last row. With top 100 and
                // bottom 120, a share of 0.5 gives 0.5 * 19 + 0.5 = 10, so y is 109; a share of 1
                // gives y 100.
                const int y = bottom - 1 - static_cast<int>(std::clamp(share, 0.0, 1.0) * (bottom - top - 1) + 0.5);
                const bool matters = spans == nullptr || SpansMeet(*spans, tick, tick + 1);
                if (y >= 0 && y < height)
                    pixels[static_cast<size_t>(y) * width + x] = matters ? KeyCurveInk : KeyCurveDimInk;
            }
        }
    }
}
