// The run's profile: frame times and the wiring lines' costs, costliest first.
#include "render/ZEB_RenderProfile.h"

#include "engine/ZEB_DemoEngine.h"

#include <algorithm>
#include <cstring>

namespace {

double Ms(int64_t ns)
{
    return static_cast<double>(ns) * 1e-6;
}

double Seconds(std::chrono::steady_clock::duration span)
{
    return std::chrono::duration<double>(span).count();
}

double Seconds(int64_t ns)
{
    return static_cast<double>(ns) * 1e-9;
}

// The time of the frame of nearest rank p percent (0 < p <= 100) of sorted times.
int64_t NearestRank(const std::vector<int64_t>& sorted, int percent)
{
    // Adding 99 rounds the division up. Of 10 times, p50 is rank (500 + 99) / 100 = 5 and p99 is
    // rank (990 + 99) / 100 = 10, the slowest. Ranks count from 1, hence the - 1 below; sorted
    // must not be empty.
    const size_t rank = (sorted.size() * static_cast<size_t>(percent) + 99) / 100;
    return sorted[std::max<size_t>(rank, 1) - 1];
}

} // namespace

// The times are taken by value because they are sorted here, and the caller's list stays in frame
// order.
ZEB_FrameTimes SummarizeFrameTimes(std::vector<int64_t> frameNs)
{
    ZEB_FrameTimes times;
    // Without frames there is no rank to look up, and the mean would divide by zero.
    if (frameNs.empty()) return times;
    std::sort(frameNs.begin(), frameNs.end());
    int64_t total = 0;
    for (int64_t ns : frameNs) total += ns;
    times.p50Ns = NearestRank(frameNs, 50);
    times.p99Ns = NearestRank(frameNs, 99);
    times.worstNs = frameNs.back();
    times.meanNs = total / static_cast<int64_t>(frameNs.size());
    return times;
}

// loadEnd copies runStart, which works because runStart is declared before it. Until LoadEnded is
// called the loading time is therefore 0.
ZEB_RenderProfile::ZEB_RenderProfile() : runStart(Clock::now()), loadEnd(runStart)
{
    // A whole demo at 50 frames a second, so that its frames add no allocation.
    frameNs.reserve(16384);
}

void ZEB_RenderProfile::LoadEnded()
{
    loadEnd = Clock::now();
}

void ZEB_RenderProfile::FrameStarted()
{
    frameStart = Clock::now();
}

void ZEB_RenderProfile::FrameEnded(bool profiled)
{
    // The clock is read before any bookkeeping, so the cost of adding up the profile stays out of
    // the frame's time. FrameStarted must have been called for this frame.
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - frameStart).count();
    if (!profiled) {
        ++warmUpFrames;
        warmUpNs += ns;
        // The engine has filled in costs for this frame too; left there, they would be added to
        // the next profiled frame.
        frameLines.Clear();
        return;
    }
    frameNs.push_back(ns);
    // The frame's line costs into the profile's.
    if (lines.lines.size() != frameLines.lines.size()) {
        // On the first profiled frame this gives the totals one entry per wiring line, and Clear
        // then drops the copied costs so that the loop below does not add them twice. The loop
        // relies on Clear keeping the entries. A later change in the number of lines starts the
        // line totals afresh.
        lines.lines = frameLines.lines;
        lines.Clear();
    }
    int64_t inLines = 0;
    for (size_t i = 0; i < frameLines.lines.size(); ++i) {
        const ZEB_LineCost& frame = frameLines.lines[i];
        ZEB_LineCost& line = lines.lines[i];
        line.scriptLine = frame.scriptLine;
        line.box = frame.box;
        line.totalNs += frame.totalNs;
        line.worstNs = std::max(line.worstNs, frame.worstNs);
        line.lastNs = frame.lastNs;
        line.drawnFrames += frame.drawnFrames;
        line.drawnNs += frame.drawnNs;
        inLines += frame.lastNs;
    }
    lines.frames += frameLines.frames;
    frameLines.Clear();
    // A frame of 8 ms whose lines took 5 ms leaves 3 ms outside. Should the lines add up to more
    // than the frame, the remainder is held at 0 so that it cannot lower the total.
    const int64_t outside = std::max<int64_t>(ns - inLines, 0);
    outsideTotalNs += outside;
    outsideWorstNs = std::max(outsideWorstNs, outside);
}

void ZEB_RenderProfile::Print(std::FILE* out, const ZEB_DemoEngine& engine) const
{
    const Clock::time_point now = Clock::now();
    int64_t framesNs = 0;
    for (int64_t ns : frameNs) framesNs += ns;
    std::fprintf(out, "profile: %zu frames rendered; run %.2f s (loading %.2f s, frames %.2f s)\n", frameNs.size(),
                 Seconds(now - runStart), Seconds(loadEnd - runStart), Seconds(framesNs));
    // The frames that only led up to the profiled ones: their time, not their costs.
    if (warmUpFrames > 0)
        std::fprintf(out, "warm-up: %lld frames before the ones asked for, %.2f s, not in the table\n",
                     static_cast<long long>(warmUpFrames), Seconds(warmUpNs));
    const ZEB_FrameTimes times = SummarizeFrameTimes(frameNs);
    std::fprintf(out, "frame-ms: p50 %.3f  p99 %.3f  worst %.3f  mean %.3f\n", Ms(times.p50Ns), Ms(times.p99Ns),
                 Ms(times.worstNs), Ms(times.meanNs));
    // Without profiled frames or line costs the table is left out; this also keeps the engine
    // row's division by lines.frames from being by zero.
    if (frameNs.empty() || lines.frames == 0) return;

    std::vector<const ZEB_LineCost*> order;
    order.reserve(lines.lines.size());
    for (const ZEB_LineCost& line : lines.lines) order.push_back(&line);
    // Sorts pointers, so the profile itself stays in its own order. Equal totals go by script
    // line, which keeps the report's order definite.
    std::stable_sort(order.begin(), order.end(), [](const ZEB_LineCost* a, const ZEB_LineCost* b) {
        return a->totalNs > b->totalNs || (a->totalNs == b->totalNs && a->scriptLine < b->scriptLine);
    });
    // A box number outside the engine's range prints as "?" instead of being looked up.
    const auto boxName = [&engine](int box) {
        return box >= 0 && box < engine.BoxCount() ? engine.BoxName(box) : "?";
    };
    int nameWidth = static_cast<int>(std::strlen("(engine)"));
    for (const ZEB_LineCost* line : order)
        nameWidth = std::max(nameWidth, static_cast<int>(std::strlen(boxName(line->box))));

    // Shares are of the summed profiled frame times, so loading and warm-up do not dilute them.
    const double total = static_cast<double>(framesNs);
    // The mean is over the frames in which the line drew; the share is of the whole run.
    const auto row = [&](const char* scriptLine, const char* box, int64_t drawn, double meanMs, int64_t totalNs,
                         int64_t worstNs) {
        std::fprintf(out, "%5s  %-*s  %7lld  %8.3f  %8.3f  %5.1f%%\n", scriptLine, nameWidth, box,
                     static_cast<long long>(drawn), meanMs, Ms(worstNs),
                     total > 0.0 ? 100.0 * static_cast<double>(totalNs) / total : 0.0);
    };
    std::fprintf(out, "%5s  %-*s  %7s  %8s  %8s  %6s\n", "line", nameWidth, "box", "drawn", "mean-ms", "worst-ms",
                 "share");
    for (const ZEB_LineCost* line : order) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", line->scriptLine);
        row(number, boxName(line->box), line->drawnFrames, line->DrawnMeanMs(), line->totalNs, line->worstNs);
    }
    // Always last, whatever it cost. Its mean is over all profiled frames, since every frame has a
    // time outside the lines, even if 0.
    row("-", "(engine)", lines.frames, Ms(outsideTotalNs) / static_cast<double>(lines.frames), outsideTotalNs,
        outsideWorstNs);
}
