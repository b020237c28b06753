// The timeline: gate spans per wiring line, their table and their picture.
#include "engine/ZEB_Timeline.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "engine/ZEB_DemoEngine.h"
#include "functions/ZEB_FnctKeys.h"
#include "surface/ZEB_PngFile.h"
#include "surface/ZEB_SmallFont.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

// Works out at which ticks the gates of each wiring line are open, and turns the result into a
// table, a picture and warnings about keys. TimelineLanes lays out one lane per line and finds the
// end tick; EvaluateTimelineSpans then replays the ticks in order and hands over each span as it
// closes, which EvaluateTimeline stores in the lanes. The key checks and the drawing read those
// stored spans, so they need an evaluated timeline. Spans are half open throughout: from is
// included, to is not. Drawing and pointer lookup share the same scale and lane rows, so a change
// to one has to suit the other.
ZEB_Timeline TimelineLanes(ZEB_DemoEngine& engine, double demoSeconds)
{
    ZEB_Timeline timeline;
    // A negative length becomes 0, and the upper limit bounds the tick count that the loop below
    // has to reach.
    timeline.seconds = std::min(std::max(demoSeconds, 0.0), LongestDemoSeconds);
    timeline.tempo = MusicTempo;
    const int count = engine.WiringLineCount();
    timeline.lanes.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const ZEB_DemoEngine::LineView line = engine.WiringLine(i);
        ZEB_TimelineLane& lane = timeline.lanes[static_cast<size_t>(i)];
        lane.line = i;
        lane.scriptLine = line.scriptLine;
        // A line whose box is undefined still gets its lane, so lane i stays wiring line i.
        lane.box = line.box >= 0 ? engine.BoxName(line.box) : "?";
        lane.group = line.group;
        lane.runs = line.runs;
    }
    // The same rule as the frame loop's: tick t renders while its reading is not
    // above the demo's length.
    int32_t tick = 0;
    while (TickWithin(static_cast<uint32_t>(tick), timeline.seconds)) ++tick;
    // The first tick that is not rendered, so loops run while tick < endTick and the last frame is
    // endTick - 1.
    timeline.endTick = tick;
    return timeline;
}

// Hands over spans one at a time, so a caller need not keep them. For one lane they come in rising
// order; across lanes they come in the order they close. A false from found ends the whole
// evaluation, not just that lane.
void EvaluateTimelineSpans(ZEB_DemoEngine& engine, const ZEB_Timeline& timeline,
                           const std::function<bool(int lane, ZEB_OpenSpan span)>& found)
{
    const int count = static_cast<int>(timeline.lanes.size());
    std::vector<int32_t> openFrom(static_cast<size_t>(count), -1); // where each lane's open span began
    for (int32_t tick = 0; tick < timeline.endTick; ++tick) {
        // Done once per tick and before the lanes are asked, so that they are all judged at the
        // same moment.
        engine.UpdateGateFunctionsAt(tick);
        for (int i = 0; i < count; ++i) {
            int32_t& from = openFrom[static_cast<size_t>(i)];
            if (engine.LineGatesOpen(timeline.lanes[static_cast<size_t>(i)].line)) {
                // Set at the first open tick only. Gates open at ticks 10, 11 and 12 and shut at
                // 13 give the span {10, 13}, three ticks long.
                if (from < 0) from = tick;
            } else if (from >= 0) {
                if (!found(i, {from, tick})) return;
                from = -1;
            }
        }
    }
    // A lane still open after the last tick has met no closing one, so its span is ended at
    // endTick here.
    for (int i = 0; i < count; ++i)
        if (const int32_t from = openFrom[static_cast<size_t>(i)]; from >= 0 && !found(i, {from, timeline.endTick}))
            return;
}

ZEB_Timeline EvaluateTimeline(ZEB_DemoEngine& engine, double demoSeconds)
{
    ZEB_Timeline timeline = TimelineLanes(engine, demoSeconds);
    EvaluateTimelineSpans(engine, timeline, [&timeline](int lane, ZEB_OpenSpan span) {
        timeline.lanes[static_cast<size_t>(lane)].open.push_back(span);
        return true;
    });
    return timeline;
}

// Gives the ticks at which the function's value can affect the picture, as sorted spans that
// neither overlap nor touch.
std::vector<ZEB_OpenSpan> FunctionMatterSpans(const ZEB_DemoEngine& engine, const ZEB_Timeline& timeline, int function)
{
    // A function read by a gate decides whether lines draw at all, so it matters over the whole
    // demo, even while they are shut.
    if (engine.GateReads(function)) return {{0, timeline.endTick}};
    std::vector<ZEB_OpenSpan> spans;
    for (const ZEB_TimelineLane& lane : timeline.lanes) {
        const ZEB_DemoEngine::LineView line = engine.WiringLine(lane.line);
        bool reads = false;
        // Stops at the first match: a line that reads the function twice must add its spans once.
        for (int k = 0; k < line.functionCount && !reads; ++k) reads = engine.LineFunction(lane.line, k) == function;
        if (reads) spans.insert(spans.end(), lane.open.begin(), lane.open.end());
    }
    std::sort(spans.begin(), spans.end(), [](const ZEB_OpenSpan& a, const ZEB_OpenSpan& b) { return a.from < b.from; });
    std::vector<ZEB_OpenSpan> merged;
    for (const ZEB_OpenSpan& span : spans) {
        // Touching spans are joined as well: {0, 10} and {10, 20} become {0, 20}. The maximum is
        // for a span inside another: {5, 8} after {0, 10} must not shorten it.
        if (!merged.empty() && span.from <= merged.back().to)
            merged.back().to = std::max(merged.back().to, span.to);
        else
            merged.push_back(span);
    }
    return merged;
}

// Binary search, so spans must be sorted and free of overlap, as FunctionMatterSpans returns them.
bool SpansMeet(const std::vector<ZEB_OpenSpan>& spans, int32_t from, int32_t to)
{
    // Finds the first span that ends after from. With {0, 10} and {20, 30}, the range 10 to 20
    // lands on the second span and does not meet it, since 20 < 20 is false; 10 to 21 does. An
    // empty range meets nothing.
    const auto first = std::upper_bound(spans.begin(), spans.end(), from,
                                        [](int32_t tick, const ZEB_OpenSpan& span) { return tick < span.to; });
    return first != spans.end() && first->from < to && from < to;
}

std::vector<std::vector<ZEB_OpenSpan>> MatterSpansOfFunctions(const ZEB_DemoEngine& engine,
                                                              const ZEB_Timeline& timeline)
{
    std::vector<std::vector<ZEB_OpenSpan>> matter(static_cast<size_t>(engine.FunctionCount()));
    for (int f = 0; f < engine.FunctionCount(); ++f)
        matter[static_cast<size_t>(f)] = FunctionMatterSpans(engine, timeline, f);
    return matter;
}

namespace {

// The keys' row at tick, as a frame there reads them: the beat clock's.
int64_t KeyRowAtTick(int32_t tick)
{
    return RowIndexAt(static_cast<uint32_t>(tick), MusicTempo);
}

} // namespace

// Works per keys file, not per function: a key is worth keeping if a line draws with it through
// one of the functions sharing the file.
std::vector<ZEB_CheckProblem> KeyPlacementProblems(const ZEB_DemoEngine& engine, const ZEB_Timeline& timeline)
{
    std::vector<ZEB_CheckProblem> problems;
    std::vector<std::string> files; // each file once, at its first function
    for (int f = 0; f < engine.FunctionCount(); ++f) {
        const auto* keys = dynamic_cast<const ZEB_FnctKeys*>(engine.Function(f));
        // A file already handled is skipped, so its keys are not reported once more for each
        // further function that reads it.
        if (keys == nullptr || std::find(files.begin(), files.end(), keys->fileName) != files.end()) continue;
        files.push_back(keys->fileName);
        // The rows some frame reads while a line reading this file's keys draws.
        std::vector<ZEB_OpenSpan> spans;
        // Starting at f is enough, because f is the first function with this file.
        for (int g = f; g < engine.FunctionCount(); ++g) {
            const auto* same = dynamic_cast<const ZEB_FnctKeys*>(engine.Function(g));
            if (same == nullptr || same->fileName != keys->fileName) continue;
            const std::vector<ZEB_OpenSpan> matter = FunctionMatterSpans(engine, timeline, g);
            spans.insert(spans.end(), matter.begin(), matter.end());
        }
        std::vector<std::pair<int64_t, int64_t>> rows; // drawn rows, first to last, in order
        for (const ZEB_OpenSpan& span : spans)
            for (int32_t tick = span.from; tick < span.to; ++tick) {
                const int64_t row = KeyRowAtTick(tick);
                // Consecutive ticks often fall on the same row or the next, so runs grow in place:
                // rows 4, 4, 5 make {4, 5}, and a following 12 starts {12, 12}.
                if (!rows.empty() && row <= rows.back().second + 1 && row >= rows.back().first)
                    rows.back().second = std::max(rows.back().second, row);
                else
                    rows.push_back({row, row});
            }
        std::sort(rows.begin(), rows.end());
        const int64_t lastRow = timeline.endTick > 0 ? KeyRowAtTick(timeline.endTick - 1) : 0;
        const std::vector<ZEB_Key>& all = keys->Track().Keys();
        for (size_t i = 0; i < all.size(); ++i) {
            const int64_t first = all[i].row;
            // A key holds until the row before the next one: keys at rows 8 and 16 make the first
            // cover 8 to 15. The last key runs to the demo's last row, or covers just its own row
            // when it lies beyond that.
            const int64_t last = i + 1 < all.size() ? all[i + 1].row - 1 : std::max<int64_t>(lastRow, first);
            const auto after = std::lower_bound(rows.begin(), rows.end(), std::pair<int64_t, int64_t>{first, INT64_MIN},
                                                [](const auto& a, const auto& b) { return a.second < b.first; });
            // The key is in use when a run of drawn rows reaches into its own: for rows 8 to 15, a
            // run {12, 20} is found and 12 <= 15 keeps the key quiet.
            if (after != rows.end() && after->first <= last) continue;
            // File and line are those of the keys file, where the key has to be edited; the
            // function named is the first one reading it.
            problems.push_back({ZEB_Severity::Warning, keys->fileName, keys->Track().LineOfKey(i),
                                "key " + KeyPosition(all[i].row) + " lies where no line reading '" +
                                    engine.FunctionName(f) + "' draws"});
        }
    }
    return problems;
}

// Replaces the runs value that TimelineLanes took from the engine. Switches are looked up by
// script line, not by lane index.
void MarkSwitches(ZEB_Timeline* timeline, const ZEB_LineSwitches& switches)
{
    for (ZEB_TimelineLane& lane : timeline->lanes) {
        lane.runs = switches.Runs(lane.scriptLine);
        lane.muted = switches.Muted(lane.scriptLine);
        lane.soloed = switches.Soloed(lane.scriptLine);
    }
}

double TimelineSeconds(const ZEB_Timeline& timeline, int32_t tick)
{
    // A span still open at the end stops at endTick, whose time lies just past the demo's length;
    // the minimum keeps the printed time within it.
    return std::min(static_cast<double>(tick) / TicksPerSecond, timeline.seconds);
}

void WriteTimelineTsvHeader(std::FILE* file)
{
    std::fprintf(file, "line\tbox\tfrom\tto\n");
}

void WriteTimelineTsvRow(std::FILE* file, const ZEB_Timeline& timeline, const ZEB_TimelineLane& lane, ZEB_OpenSpan span)
{
    std::fprintf(file, "%d\t%s\t%.2f\t%.2f\n", lane.scriptLine, lane.box.c_str(), TimelineSeconds(timeline, span.from),
                 TimelineSeconds(timeline, span.to));
}

// Writes beside the target and renames at the end, so a failure while writing leaves an existing
// file as it was. Returns 0 on success and 1 after printing the reason.
int WriteTimelineTsv(const char* fileName, const ZEB_Timeline& timeline)
{
    const std::string partial = std::string(fileName) + PartialFileSuffix;
    std::FILE* file = std::fopen(partial.c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, "%s: cannot write the timeline: %s\n", fileName, std::strerror(errno));
        return 1;
    }
    WriteTimelineTsvHeader(file);
    for (const ZEB_TimelineLane& lane : timeline.lanes) {
        // A line that is switched off draws nothing, so its open gates are left out of the table.
        if (!lane.runs) continue;
        for (const ZEB_OpenSpan& span : lane.open) WriteTimelineTsvRow(file, timeline, lane, span);
    }
    // Asked before fclose, because the stream cannot be used afterwards.
    const bool written = std::ferror(file) == 0;
    // The close comes first so that it happens in every case; it also flushes, and can therefore
    // fail when earlier writes did not. The rename is reached only if both went well.
    if (std::fclose(file) != 0 || !written || std::rename(partial.c_str(), fileName) != 0) {
        std::fprintf(stderr, "%s: cannot write the timeline: %s\n", fileName, std::strerror(errno));
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}

namespace {

constexpr uint32_t Background = 0x101216;
// Picked by the lowest bit of the group number, so consecutive groups alternate between the two
// shades.
constexpr uint32_t GroupShade[2] = {0x1C1F26, 0x272B35};
constexpr uint32_t SelectedShade = 0x3A4468;
constexpr uint32_t RulerInk = 0xC8CCD4;
constexpr uint32_t SecondTick = 0x80848C;
constexpr uint32_t PatternTick = 0x4A5060;
constexpr uint32_t MutedBar = 0x4C4C4C;
constexpr uint32_t LoopInk = 0x30D0E0;
constexpr uint32_t PlayheadInk = 0xFFFFFF;
constexpr uint32_t SoundShade = 0x1A2230;
constexpr uint32_t BookmarkInk = 0xF0C040;
constexpr uint32_t SoundInk = 0x6A9CD8;
// Bars of neighbouring groups differ in hue, so scenes stand apart.
constexpr uint32_t GroupColours[] = {0xE0A030, 0x50B0E8, 0x80D060, 0xE06070, 0xB080E0, 0x40C8B0, 0xE8D050, 0xF08848};

// Column x (area-relative) of a tick, and its inverse.
struct Scale {
    int left, width;
    double spanTicks;

    // Rounds down, also below zero, so that ticks before the start do not pile up on the first
    // column. With left 100, width 900 and a span of 1800 ticks, tick 901 gives 450.5 and so
    // column 550.
    int X(double tick) const { return left + static_cast<int>(std::floor(tick * width / spanTicks)); }
};

Scale ScaleOf(const ZEB_TimelineArea& area, const ZEB_Timeline& timeline, const ZEB_TimelineLook& look)
{
    // Labels get at most half of the area: a wish for 400 columns in an area of 600 gives 300, and
    // the bars keep the rest.
    const int labels = std::min(std::max(look.labelWidth, 0), area.width / 2);
    // The last frame's tick at the right edge: the end of the demo, to a frame.
    const double span = std::max(static_cast<double>(timeline.endTick) - 1.0, 1.0);
    // Width and span are both at least 1 here, which lets the users of a Scale divide by either.
    return {area.x + labels, std::max(area.width - labels, 1), span};
}

int RulerBottom(const ZEB_TimelineArea& area, const ZEB_TimelineLook& look)
{
    return area.y + std::min(std::max(look.rulerHeight, 0), area.height);
}

bool HasSoundLane(const ZEB_TimelineLook& look)
{
    // Without peaks the lane takes no rows, even if a height is set; LanesTop and the drawing both
    // ask here, so they agree.
    return look.soundPeaks != nullptr && !look.soundPeaks->empty() && look.soundHeight > 0;
}

int LanesTop(const ZEB_TimelineArea& area, const ZEB_TimelineLook& look)
{
    const int ruler = RulerBottom(area, look);
    return HasSoundLane(look) ? std::min(ruler + look.soundHeight, area.y + area.height) : ruler;
}

// The lanes shown: first and count.
struct LaneRange {
    int first, count;
};

// Turns the scroll position and count into a range that exists. With 10 lanes, first 7 and count 5
// gives lanes 7 to 9; a negative count means the rest, and a first beyond the end gives none.
LaneRange ShownLanes(const ZEB_Timeline& timeline, const ZEB_TimelineLook& look)
{
    const int lanes = static_cast<int>(timeline.lanes.size());
    const int first = std::min(std::max(look.firstLane, 0), lanes);
    const int count = look.laneCount < 0 ? lanes - first : std::min(look.laneCount, lanes - first);
    return {first, count};
}

// Row where shown lane i begins; lanes share the rows below the ruler as evenly as they can.
int LaneRow(const ZEB_TimelineArea& area, const ZEB_TimelineLook& look, int lanes, int i)
{
    const int top = LanesTop(area, look);
    const int rows = area.y + area.height - top;
    // Lane i ends where lane i + 1 begins, so no row is lost to rounding: 100 rows for 3 lanes
    // start at 0, 33 and 66 and end at 100. With more lanes than rows some get none. The product
    // is taken in 64 bits so it cannot overflow an int.
    return top + static_cast<int>(static_cast<int64_t>(rows) * i / std::max(lanes, 1));
}

// Heat from 0 to 1 as blue, green, yellow, red.
uint32_t HeatColour(double heat)
{
    const double h = std::min(std::max(heat, 0.0), 1.0) * 3.0;
    // Limited to 2 so that a heat of 1 blends fully into the last stop instead of reading past the
    // table. A heat of 0.5 gives h = 1.5, halfway from green to yellow: 150, 210, 70.
    const int step = std::min(static_cast<int>(h), 2);
    const double f = h - step;
    static const int stops[4][3] = {{40, 90, 220}, {60, 200, 90}, {240, 220, 50}, {240, 60, 40}};
    int rgb[3];
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<int>(stops[step][c] + (stops[step + 1][c] - stops[step][c]) * f);
    return static_cast<uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
}

// Draws into a borrowed image and keeps to the part of the area that lies inside it, so the
// drawing code may pass coordinates that stick out.
class Canvas {
public:
    Canvas(uint32_t* pixels, int width, int height, const ZEB_TimelineArea& area)
        : pixels(pixels), width(width), height(height)
    {
        left = std::max(area.x, 0);
        top = std::max(area.y, 0);
        right = std::min(area.x + area.width, width);
        bottom = std::min(area.y + area.height, height);
    }

    void Fill(int x0, int y0, int x1, int y1, uint32_t colour)
    {
        // After clipping, a rectangle outside the area has its start at or past its end, and the
        // loops do nothing.
        x0 = std::max(x0, left), y0 = std::max(y0, top), x1 = std::min(x1, right), y1 = std::min(y1, bottom);
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = pixels + static_cast<size_t>(y) * width;
            for (int x = x0; x < x1; ++x) row[x] = colour;
        }
    }

    // Text clipped to the columns x .. x + room.
    void Text(int x, int y, int room, const char* text, uint32_t ink)
    {
        char cut[128];
        // The last character may go without one column of its advance, hence the + 1. Negative
        // room gives an empty text, and the buffer limits it to 127 characters.
        const int fit = std::max(0, std::min(static_cast<int>(sizeof cut) - 1, (room + 1) / SmallAdvance));
        std::snprintf(cut, sizeof cut, "%.*s", fit, text);
        // A line of text that does not fit in height is left out whole, not cut through its
        // glyphs.
        if (y < top || y + SmallGlyphHeight + SmallDescent > bottom) return;
        DrawSmallText(pixels, width, height, x, y, cut, ink);
    }

    int Left() const { return left; }

private:
    uint32_t* pixels;
    int width, height;
    int left, top, right, bottom;
};

// A step for ruler marks at least minPixels apart, from a list of round ones.
template <size_t N>
double RulerStep(const double (&steps)[N], double pixelsPerUnit, double minPixels)
{
    // Takes the first step wide enough: at 2 pixels per second and a minimum of 44, 15 s gives 30
    // and fails, 30 s gives 60 and is used.
    for (double step : steps)
        if (step * pixelsPerUnit >= minPixels) return step;
    // When even the largest step is too narrow, a whole multiple of it is used: at 0.01 pixels per
    // second 3600 s makes 36 pixels, so 44 needs 2 x 3600.
    return steps[N - 1] * std::ceil(minPixels / (steps[N - 1] * pixelsPerUnit));
}

// Pattern boundaries run down through the lanes, under the bars; with a ruler tall
// enough, some are labelled in its lower half.
void DrawPatterns(Canvas& canvas, const ZEB_TimelineArea& area, const Scale& scale, const ZEB_Timeline& timeline,
                  const ZEB_TimelineLook& look, bool labels)
{
    const int rulerBottom = RulerBottom(area, look);
    const int bottom = area.y + area.height;
    const double pixelsPerPattern = timeline.tempo > 0.0
                                        ? scale.width / timeline.seconds * PatternSeconds(timeline.tempo)
                                        : 0.0;
    // Ticks closer than 3 pixels would fill the lanes. A tempo of 0 gives 0 pixels and also leaves
    // here, before a pattern's start is asked for.
    if (pixelsPerPattern < 3.0) return;
    static const double patternSteps[] = {1, 2, 4, 8, 16, 32, 64};
    const int every = static_cast<int>(RulerStep(patternSteps, pixelsPerPattern, 24.0));
    for (int64_t p = 0;; ++p) {
        // Where the beat clock turns to the pattern: the picture's pattern.
        const int32_t tick = PatternStartTick(p, timeline.tempo);
        // The only way out of the loop: a start beyond the scale, or a negative one.
        if (tick < 0 || static_cast<double>(tick) > scale.spanTicks) break;
        const int x = scale.X(static_cast<double>(tick));
        // DrawTimeline calls this twice: the lines have to lie under the bars, the labels over the
        // finished ruler.
        if (!labels) {
            canvas.Fill(x, rulerBottom, x + 1, bottom, PatternTick);
        } else if (look.rulerHeight >= 2 * SmallAdvance + 8 && p % every == 0) {
            char label[24];
            std::snprintf(label, sizeof label, "P%lld", static_cast<long long>(p));
            canvas.Fill(x, rulerBottom - 9, x + 1, rulerBottom, RulerInk);
            canvas.Text(x + 2, rulerBottom - 9, 6 * SmallAdvance, label, RulerInk);
        }
    }
}

// Seconds along the ruler's upper half, at a round step.
void DrawSeconds(Canvas& canvas, const ZEB_TimelineArea& area, const Scale& scale, const ZEB_Timeline& timeline,
                 const ZEB_TimelineLook& look)
{
    if (look.rulerHeight < SmallGlyphHeight + 4) return;
    static const double secondSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1800, 3600};
    const double step = RulerStep(secondSteps, scale.width / timeline.seconds, 44.0);
    // The steps are whole numbers of seconds, so adding them up stays exact. A mark at 95 s is
    // written as 1:35.
    for (double s = 0.0; s <= timeline.seconds; s += step) {
        const int x = scale.X(s * TicksPerSecond);
        canvas.Fill(x, area.y, x + 1, area.y + SmallGlyphHeight + 2, SecondTick);
        char label[24];
        const long long whole = static_cast<long long>(s);
        std::snprintf(label, sizeof label, "%lld:%02lld", whole / 60, whole % 60);
        canvas.Text(x + 2, area.y + 1, 7 * SmallAdvance, label, RulerInk);
    }
}

// A lane's label, "LINE box" and how the author switched it, in the rows y0 to y1.
void DrawLabel(Canvas& canvas, const ZEB_TimelineArea& area, const Scale& scale, const ZEB_TimelineLook& look,
               const ZEB_TimelineLane& lane, bool selected, int y0, int y1)
{
    if (!look.labels || y1 - y0 < SmallGlyphHeight + 1) return;
    char label[300];
    // One state is shown, in this order: a lane both muted and soloed reads as muted, and "(off)"
    // is left for a lane that is stopped by neither.
    const char* state = lane.muted ? " (muted)" : lane.soloed ? " (solo)" : lane.runs ? "" : " (off)";
    std::snprintf(label, sizeof label, "%d %s%s", lane.scriptLine, lane.box.c_str(), state);
    // Beside the bars, or over them at their left, on the lane's shade, when
    // there is no label column.
    const int room = look.labelWidth > 0 ? scale.left - area.x - 4 : area.width / 3;
    const int textTop = y0 + (y1 - y0 - SmallGlyphHeight) / 2;
    if (look.labelWidth <= 0) {
        // Counts the characters that will be shown, so the patch painted behind the text covers as
        // little of the bars as possible.
        const int shown = std::min(static_cast<int>(std::strlen(label)), (room + 1) / SmallAdvance);
        canvas.Fill(area.x, textTop - 1, area.x + 3 + shown * SmallAdvance, textTop + SmallGlyphHeight + 1,
                    selected ? SelectedShade : GroupShade[lane.group & 1]);
    }
    canvas.Text(area.x + 2, textTop, room, label, lane.runs ? RulerInk : SecondTick);
}

// The soundtrack's peaks, each column's the largest of the ticks it covers, as bars
// about the lane's middle line, over the pattern ticks.
void DrawSound(Canvas& canvas, const ZEB_TimelineArea& area, const Scale& scale, const ZEB_TimelineLook& look)
{
    const int top = RulerBottom(area, look), bottom = LanesTop(area, look);
    const std::vector<float>& peaks = *look.soundPeaks;
    const int half = (bottom - top) / 2, middle = top + half;
    for (int column = 0; column < scale.width; ++column) {
        // Rounding up turns Scale::X around: column c holds the ticks whose X falls on it. With
        // 900 columns for 1800 ticks, column 10 covers ticks 20 and 21.
        const double from = std::ceil(column * scale.spanTicks / scale.width);
        const double to = std::ceil((column + 1) * scale.spanTicks / scale.width);
        float peak = 0.0f;
        // When there are more columns than ticks a column may hold none; the + 1 makes it read the
        // next tick, so no gaps appear. Columns past the end of the peaks stay at 0.
        for (double tick = from; tick < std::max(to, from + 1.0) && tick < static_cast<double>(peaks.size()); ++tick)
            peak = std::max(peak, peaks[static_cast<size_t>(tick)]);
        const int reach = static_cast<int>(std::lround(peak * half));
        const int x = scale.left + column;
        // The extra row at the bottom leaves a thin middle line where the sound is silent.
        canvas.Fill(x, middle - reach, x + 1, middle + reach + 1, SoundInk);
    }
}

} // namespace

// Paints from back to front, so the order of the calls decides what covers what: lane shades,
// sound, pattern lines, bars with labels, ruler, loop marks, bookmarks and the playhead on top.
void DrawTimeline(uint32_t* pixels, int width, int height, const ZEB_TimelineArea& area, const ZEB_Timeline& timeline,
                  const ZEB_TimelineLook& look)
{
    Canvas canvas(pixels, width, height, area);
    canvas.Fill(area.x, area.y, area.x + area.width, area.y + area.height, Background);
    // The ruler divides by the length, so an empty demo gets just the background.
    if (timeline.seconds <= 0.0) return;
    const Scale scale = ScaleOf(area, timeline, look);
    const LaneRange shown = ShownLanes(timeline, look);
    const int lanes = shown.count;
    for (int i = 0; i < lanes; ++i) {
        const int y0 = LaneRow(area, look, lanes, i), y1 = LaneRow(area, look, lanes, i + 1);
        const int index = shown.first + i;
        const uint32_t shade = index == look.selected
                                   ? SelectedShade
                                   : GroupShade[timeline.lanes[static_cast<size_t>(index)].group & 1];
        canvas.Fill(area.x, y0, area.x + area.width, y1, shade);
    }
    if (HasSoundLane(look))
        canvas.Fill(area.x, RulerBottom(area, look), area.x + area.width, LanesTop(area, look), SoundShade);
    DrawPatterns(canvas, area, scale, timeline, look, false);
    if (HasSoundLane(look)) DrawSound(canvas, area, scale, look);
    for (int i = 0; i < lanes; ++i) {
        const int index = shown.first + i;
        const ZEB_TimelineLane& lane = timeline.lanes[static_cast<size_t>(index)];
        const int y0 = LaneRow(area, look, lanes, i), y1 = LaneRow(area, look, lanes, i + 1);
        // Lanes squeezed to no rows are passed over, label included.
        if (y1 <= y0) continue;
        uint32_t bar = GroupColours[static_cast<size_t>(lane.group) % std::size(GroupColours)];
        // Heat is looked up by the lane's place in the whole timeline, not among the lanes shown.
        // Lanes beyond the end of the list keep their group's colour.
        if (static_cast<size_t>(index) < look.heat.size()) bar = HeatColour(look.heat[static_cast<size_t>(index)]);
        // Comes after the heat, so a lane that does not run is grey whatever it costs.
        if (!lane.runs) bar = MutedBar;
        // Leaves a row free above and below the bar, but only where at least three rows remain for
        // it.
        const int inset = y1 - y0 >= 5 ? 1 : 0;
        for (const ZEB_OpenSpan& span : lane.open) {
            // A span shorter than a column still gets one, or brief flashes would vanish from a
            // long demo.
            const int x0 = scale.X(span.from), x1 = std::max(scale.X(span.to), x0 + 1);
            canvas.Fill(x0, y0 + inset, x1, y1 - inset, bar);
        }
        DrawLabel(canvas, area, scale, look, lane, index == look.selected, y0, y1);
    }
    DrawPatterns(canvas, area, scale, timeline, look, true);
    DrawSeconds(canvas, area, scale, timeline, look);
    const int rulerBottom = RulerBottom(area, look), bottom = area.y + area.height;
    for (const int32_t mark : {look.loopIn, look.loopOut}) {
        // A negative tick means the mark is not set.
        if (mark < 0) continue;
        const int x = scale.X(mark);
        canvas.Fill(x, rulerBottom, x + 1, bottom, LoopInk);
    }
    if (look.bookmarks != nullptr)
        for (const int32_t mark : *look.bookmarks) {
            const int x = scale.X(mark);
            canvas.Fill(x - 1, area.y, x + 2, area.y + 4, BookmarkInk);
            // The line goes on from the flag through the ruler and the sound lane, and stops above
            // the wiring lanes.
            canvas.Fill(x, area.y + 4, x + 1, rulerBottom + (HasSoundLane(look) ? look.soundHeight : 0), BookmarkInk);
        }
    if (look.playhead >= 0) {
        const int x = scale.X(look.playhead);
        canvas.Fill(x, area.y, x + 1, bottom, PlayheadInk);
    }
}

int TimelineLaneAt(const ZEB_TimelineArea& area, const ZEB_Timeline& timeline, const ZEB_TimelineLook& look, int y)
{
    const LaneRange shown = ShownLanes(timeline, look);
    if (y < LanesTop(area, look) || y >= area.y + area.height) return -1;
    // The first lane whose end lies below y holds it; a lane without rows cannot be picked, as its
    // end equals the one before. The result is an index into the timeline, with scrolling
    // included.
    for (int i = 0; i < shown.count; ++i)
        if (y < LaneRow(area, look, shown.count, i + 1)) return shown.first + i;
    return -1;
}

int32_t TimelineTickAt(const ZEB_TimelineArea& area, const ZEB_Timeline& timeline, const ZEB_TimelineLook& look, int x)
{
    const Scale scale = ScaleOf(area, timeline, look);
    const double tick = std::floor(static_cast<double>(x - scale.left) * scale.spanTicks / scale.width);
    // Positions over the labels give tick 0 and those beyond the right edge the last frame, so a
    // drag may leave the area. The inner maximum covers a timeline without ticks.
    return static_cast<int32_t>(std::min(std::max(tick, 0.0), static_cast<double>(std::max(timeline.endTick - 1, 0))));
}

ZEB_TimelinePicture::ZEB_TimelinePicture(ZEB_Timeline lanes, std::vector<double> heat, std::vector<float> soundPeaks)
    : timeline(std::move(lanes)), soundPeaks(std::move(soundPeaks))
{
    constexpr int RulerHeight = 26, LaneHeight = 11, Margin = 2, SoundHeight = 32;
    // The member is meant here: the parameter of the same name has been moved from by now and can
    // no longer tell whether there were peaks.
    const int sound = this->soundPeaks.empty() ? 0 : SoundHeight;
    const int count = std::max(static_cast<int>(timeline.lanes.size()), 1);
    // Beyond the height limit the lanes share the rows that are left. Below it, 10 lanes without
    // sound take 110 rows, for a picture 138 high.
    const int laneRows = std::min(count * LaneHeight, MaxTimelinePictureHeight - RulerHeight - sound - Margin);
    size_t longest = 0;
    for (const ZEB_TimelineLane& lane : timeline.lanes)
        longest = std::max(longest, std::to_string(lane.scriptLine).size() + 1 + lane.box.size());
    // Sized for the longest "LINE box" text, without the state words, but limited to a quarter of
    // the picture so that one long name cannot squeeze the bars.
    look.labelWidth = std::min(static_cast<int>(longest) * SmallAdvance + 6, TimelinePictureWidth / 4);
    look.rulerHeight = RulerHeight;
    look.heat = std::move(heat);
    look.soundHeight = sound;
    width = TimelinePictureWidth;
    height = RulerHeight + sound + laneRows + Margin;
    // Leaves out the margin at the bottom, whose pixels keep the zero that Write starts them with.
    drawn = {0, 0, width, height - Margin};
}

// Stores a span, or joins it to the lane's last one when the picture would look the same, so a
// flickering gate does not fill memory. Spans of a lane must be added in rising order, since only
// the last is compared.
void ZEB_TimelinePicture::Add(int lane, ZEB_OpenSpan span)
{
    const Scale scale = ScaleOf(drawn, timeline, look);
    // The columns a span fills, as DrawTimeline fills them.
    const auto end = [&scale](ZEB_OpenSpan s) { return std::max(scale.X(s.to), scale.X(s.from) + 1); };
    std::vector<ZEB_OpenSpan>& open = timeline.lanes[static_cast<size_t>(lane)].open;
    if (!open.empty()) {
        ZEB_OpenSpan& last = open.back();
        const ZEB_OpenSpan merged{last.from, span.to};
        // The second test guards the one-column minimum. If the last span fills columns 10 and 11
        // and the new one begins and ends within column 12, the joined span would stop before 12
        // and lose it, so the two stay apart.
        if (scale.X(span.from) <= end(last) && end(merged) == std::max(end(last), end(span))) {
            last.to = span.to;
            return;
        }
    }
    open.push_back(span);
}

int ZEB_TimelinePicture::Write(const char* fileName) const
{
    ZEB_TimelineLook shown = look;
    // Set on a local copy at the time of writing: a pointer kept in look would still refer to the
    // first object's peaks after the picture was copied.
    shown.soundPeaks = &soundPeaks;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    DrawTimeline(pixels.data(), width, height, drawn, timeline, shown);
    if (WritePng(fileName, pixels.data(), width, height) != 0) {
        std::fprintf(stderr, "%s: cannot write the timeline picture: %s\n", fileName, std::strerror(errno));
        return 1;
    }
    return 0;
}

// Draws the spans the timeline already holds, as they are; Add is for callers that feed them in
// one by one.
int WriteTimelinePng(const char* fileName, const ZEB_Timeline& timeline, const std::vector<double>& heat,
                     const std::vector<float>& soundPeaks)
{
    return ZEB_TimelinePicture(timeline, heat, soundPeaks).Write(fileName);
}

void DrawTimelineLabel(uint32_t* pixels, int width, int height, const ZEB_TimelineArea& area,
                       const ZEB_Timeline& timeline, const ZEB_TimelineLook& look, int lane)
{
    int y0 = 0, y1 = 0;
    // The rows are valid only when TimelineLaneRows returns true, which also rules out a lane
    // index outside the timeline before it is used below.
    if (timeline.seconds <= 0.0 || !TimelineLaneRows(area, timeline, look, lane, &y0, &y1)) return;
    Canvas canvas(pixels, width, height, area);
    DrawLabel(canvas, area, ScaleOf(area, timeline, look), look, timeline.lanes[static_cast<size_t>(lane)],
              lane == look.selected, y0, y1);
}

bool TimelineLaneRows(const ZEB_TimelineArea& area, const ZEB_Timeline& timeline, const ZEB_TimelineLook& look,
                      int lane, int* top, int* bottom)
{
    const LaneRange shown = ShownLanes(timeline, look);
    // A lane scrolled out of view, or a negative index, leaves top and bottom unchanged.
    if (lane < shown.first || lane >= shown.first + shown.count) return false;
    *top = LaneRow(area, look, shown.count, lane - shown.first);
    *bottom = LaneRow(area, look, shown.count, lane - shown.first + 1);
    // A lane squeezed to no rows counts as not shown, although both values have been set.
    return *bottom > *top;
}
