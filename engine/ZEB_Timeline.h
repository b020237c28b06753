// The demo at a glance: when each wiring line draws. The timeline evaluates only
// the functions and the gates of a loaded engine at every tick a frame renders
// (50 a second) over the demo's length, drawing nothing, and keeps for each wiring
// line the spans during which all the gates of its box are open. zebrender writes
// it as a table or a picture; the author mode shows it under the picture.
#pragma once

#include "base/ZEB_Problem.h"
#include "engine/ZEB_LineSwitches.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class ZEB_DemoEngine;

struct ZEB_OpenSpan {
    int32_t from; // first tick open
    int32_t to;   // first tick closed again (or the end): exclusive
};

struct ZEB_TimelineLane {
    int line = 0;                       // the engine's wiring line index
    int scriptLine = 0;                 // 1-based line of the script file
    std::string box;                    // the box's declared name, "?" when the line names none
    int group = 0;                      // lines after the same remark share a group
    bool runs = true;                   // not switched off (muted, or another line soloed)
    bool muted = false, soloed = false; // how the author switched it, for its label
    std::vector<ZEB_OpenSpan> open;
};

struct ZEB_Timeline {
    double seconds = 0.0;                // the demo's length
    int32_t endTick = 0;                 // one after the last tick a frame renders
    double tempo = 0.0;                  // beats per minute of the beat clock, for the pattern ruler
    std::vector<ZEB_TimelineLane> lanes; // in script order
};

// Evaluates engine (loaded) at ticks 0, 1, ... while a frame there shows within
// demoSeconds (TickWithin), at most LongestDemoSeconds. Leaves the gates'
// functions at the last tick's values.
ZEB_Timeline EvaluateTimeline(ZEB_DemoEngine& engine, double demoSeconds);

// The same in two steps, for files that must not hold every span of a long demo:
// the lanes of engine's wiring lines without their spans (and the timeline's
// length), then the evaluation, which hands each span to found(lane, span) as it
// ends, every lane's in time order, and stops when found returns false.
ZEB_Timeline TimelineLanes(ZEB_DemoEngine& engine, double demoSeconds);
void EvaluateTimelineSpans(ZEB_DemoEngine& engine, const ZEB_Timeline& timeline,
                           const std::function<bool(int lane, ZEB_OpenSpan span)>& found);

// Where function (an index of engine's) matters: the ticks at which some line
// reading it draws, in order and merged; all of the timeline when a gate reads it,
// as it decides whether that line draws. Empty: nowhere.
std::vector<ZEB_OpenSpan> FunctionMatterSpans(const ZEB_DemoEngine& engine, const ZEB_Timeline& timeline, int function);

// Some span of spans (in order, apart) meets the ticks from .. to (exclusive).
bool SpansMeet(const std::vector<ZEB_OpenSpan>& spans, int32_t from, int32_t to);

// FunctionMatterSpans of each of engine's functions, by index.
std::vector<std::vector<ZEB_OpenSpan>> MatterSpansOfFunctions(const ZEB_DemoEngine& engine,
                                                              const ZEB_Timeline& timeline);

// Each key of engine's keys functions that lies, with every row up to the next key
// (the last key: to the end of the demo), where no line reading its function draws:
// "level.keys:7: key 12:0 lies where no line reading 'level' draws", a warning at
// the key's line of its file, once per file however many functions read it.
std::vector<ZEB_CheckProblem> KeyPlacementProblems(const ZEB_DemoEngine& engine, const ZEB_Timeline& timeline);

// Marks each lane as switches have it: runs, muted, soloed.
void MarkSwitches(ZEB_Timeline* timeline, const ZEB_LineSwitches& switches);

// Seconds of a tick in the timeline's tables: tick / 50, and no later than the end
// of the demo (the last frame's span ends with it).
double TimelineSeconds(const ZEB_Timeline& timeline, int32_t tick);

// The table: "line<TAB>box<TAB>from<TAB>to", then one row per open span of every
// line that runs, in script order, times in seconds with two decimals. Written
// under a temporary name first. 0, or 1 when the file cannot be written (with the
// reason on standard error).
int WriteTimelineTsv(const char* fileName, const ZEB_Timeline& timeline);
// The table's header line, and its row for one span of lane.
void WriteTimelineTsvHeader(std::FILE* file);
void WriteTimelineTsvRow(std::FILE* file, const ZEB_Timeline& timeline, const ZEB_TimelineLane& lane,
                         ZEB_OpenSpan span);

// The picture zebrender writes: 1280 pixels wide, a ruler of seconds and patterns,
// one labelled lane per wiring line (heat as in ZEB_TimelineLook), as a PNG file.
// 0, or 1 when it cannot be written (with the reason on standard error).
constexpr int TimelinePictureWidth = 1280;
constexpr int MaxTimelinePictureHeight = 16384; // lanes get thinner beyond it
// soundPeaks: the soundtrack's peak each tick (SoundTickPeaks), drawn as the top
// lane under the ruler; empty: no such lane.
int WriteTimelinePng(const char* fileName, const ZEB_Timeline& timeline, const std::vector<double>& heat,
                     const std::vector<float>& soundPeaks = {});

// How a timeline is drawn: lanes, their labels, the rulers, and what the author
// mode adds on top. Colours are 0x00RRGGBB.
struct ZEB_TimelineLook {
    int labelWidth = 0;  // pixels at the left for "LINE box" labels; 0: over the bars
    int rulerHeight = 0; // pixels at the top for seconds and patterns; 0: ticks only
    bool labels = true;  // lane labels, when the lanes are tall enough
    // Per lane (same index), a cost from 0 to 1 that colours its bars from cool to
    // hot; empty: the bars take their group's colour.
    std::vector<double> heat;
    int selected = -1; // a lane drawn highlighted
    // The lanes shown, from firstLane; laneCount -1: all of them.
    int firstLane = 0;
    int laneCount = -1;
    // The soundtrack's peak each tick from 0 (SoundTickPeaks), drawn as a waveform,
    // one column a pixel, in soundHeight rows under the ruler; null or empty: none.
    const std::vector<float>* soundPeaks = nullptr;
    int soundHeight = 0;
    // Ticks marked at the top of the ruler (the author mode's bookmarks); null: none.
    const std::vector<int32_t>* bookmarks = nullptr;
    int32_t playhead = -1; // ticks; -1: none
    int32_t loopIn = -1, loopOut = -1;
};

// The area a timeline takes within a picture.
struct ZEB_TimelineArea {
    int x = 0, y = 0, width = 0, height = 0;
};

// The picture WriteTimelinePng writes, built one span at a time: a span that adds
// no column to those its lane's last span fills is merged into that one, so a
// lane keeps about a span a column however long the demo, and the picture is the
// one all the spans would draw.
class ZEB_TimelinePicture {
public:
    // lanes as TimelineLanes gives them (their spans, if any, kept); heat and
    // soundPeaks as WriteTimelinePng takes them.
    ZEB_TimelinePicture(ZEB_Timeline lanes, std::vector<double> heat, std::vector<float> soundPeaks = {});
    void Add(int lane, ZEB_OpenSpan span);
    // As a PNG file: 0, or 1 after a line on standard error.
    int Write(const char* fileName) const;

private:
    ZEB_Timeline timeline;
    std::vector<float> soundPeaks;
    ZEB_TimelineLook look;
    int width = 0, height = 0;
    ZEB_TimelineArea drawn; // the picture less its bottom margin
};

// Draws timeline into area of pixels (width x height, row stride width), clipped
// to both. Time 0 is the left edge of the bars, the last frame's tick (the end of
// the demo, to a frame) their right edge; lanes share the height below the ruler
// evenly.
void DrawTimeline(uint32_t* pixels, int width, int height, const ZEB_TimelineArea& area, const ZEB_Timeline& timeline,
                  const ZEB_TimelineLook& look);

// Draws lane's label again, over what was drawn in its lane since (the author
// mode's curves).
void DrawTimelineLabel(uint32_t* pixels, int width, int height, const ZEB_TimelineArea& area,
                       const ZEB_Timeline& timeline, const ZEB_TimelineLook& look, int lane);

// The lane under row y of area drawn with look (-1: none, the ruler included), and
// the tick at the left edge of column x (clamped to 0 .. endTick - 1).
int TimelineLaneAt(const ZEB_TimelineArea& area, const ZEB_Timeline& timeline, const ZEB_TimelineLook& look, int y);
int32_t TimelineTickAt(const ZEB_TimelineArea& area, const ZEB_Timeline& timeline, const ZEB_TimelineLook& look, int x);
// The rows lane takes, *top to *bottom (exclusive); false when it is not shown.
bool TimelineLaneRows(const ZEB_TimelineArea& area, const ZEB_Timeline& timeline, const ZEB_TimelineLook& look,
                      int lane, int* top, int* bottom);
