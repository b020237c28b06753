// The author mode's timeline: the lanes of the wiring lines across the window's
// whole width in its bottom quarter (demo time 0 at the left edge, the end of the
// demo at the right), with pattern ticks, the loop's points and the playhead;
// shown and hidden with T. A click seeks, a drag scrubs (the picture follows the
// pointer, the sound the release), a click on a lane selects its line, [ and ]
// step through the lines, M mutes the selected line and S solos it. Mutes live
// here, never in the script, and are given to every engine a reload makes. The
// selected line's parameters are listed above the lanes with their functions'
// names and values, and their curves drawn in its lane.
#pragma once

#include "display/ZEB_Display.h"
#include "engine/ZEB_LineSwitches.h"
#include "engine/ZEB_Timeline.h"

#include <cstdint>
#include <utility>
#include <vector>

class ZEB_DemoEngine;
class ZEB_Transport;

class ZEB_TimelineView {
public:
    // Rows a lane gets at least when they do not all fit: the view then shows the
    // ones around the selected line, tall enough for their labels and the curves,
    // or, with none selected, more of them: those drawing at the playhead.
    static constexpr int MinLaneRows = 4;
    static constexpr int SelectedLaneRows = 9;

    // After every load: the mutes and solos applied to engine, and the lanes of its
    // wiring over the demo's ticks 0 .. lastTick, evaluated now when the view is
    // shown and otherwise once it is (so a reload with the view hidden costs
    // nothing). Evaluating leaves the functions at the values of the transport's
    // tick, where the frames left them.
    void Rebuild(ZEB_DemoEngine& engine, int32_t lastTick, int32_t now);

    // Where each of engine's functions matters (MatterSpansOfFunctions, by function
    // index), the lanes evaluated first when they are stale, at the transport's
    // tick now. For the key editor's dimming; the same vector, made anew with each
    // evaluation.
    const std::vector<std::vector<ZEB_OpenSpan>>& MatterSpans(ZEB_DemoEngine& engine, int32_t now);
    // The soundtrack's peak each tick, drawn as the top lane; null: none. Borrowed.
    void SetSoundPeaks(const std::vector<float>* peaks) { soundPeaks = peaks; }
    // The mutes and solos to start with (the command line's).
    void SetSwitches(const ZEB_LineSwitches& lines) { switches = lines; }
    bool Visible() const { return visible; }
    const ZEB_LineSwitches& Switches() const { return switches; }
    // The selected lane (a wiring line index), -1 for none.
    int Selected() const { return selected; }

    // T, [, ], M, S, and Control with Up or Down (the lanes scrolled by one):
    // true when the key was the view's (the picture may change).
    bool HandleKey(DisplayKey key, ZEB_DemoEngine& engine, const ZEB_Transport& transport, bool control = false);
    // A pointer event in pixels of the width x height picture the view is drawn
    // into: true when it was the view's. The wheel over the lanes scrolls them.
    bool HandlePointer(const DisplayPointer& pointer, int width, int height, ZEB_Transport& transport);

    // Pixels the selected line's list takes above the lanes (0 with none), so that
    // the overlay keeps above it.
    int ListHeight(const ZEB_DemoEngine& engine) const;

    // The lanes' area in a width x height picture: its bottom quarter.
    static ZEB_TimelineArea AreaFor(int width, int height);

    // Draws the lanes and the selected line's parameters into pixels (width x
    // height, row stride width). Reads the functions' values first, then may move
    // them to draw curves and puts them back at transport's time.
    void Draw(uint32_t* pixels, int width, int height, const ZEB_Transport& transport, ZEB_DemoEngine& engine);

    // The lanes a width x height picture shows at now: the first and how many.
    std::pair<int, int> ShownLanes(int width, int height, int32_t now) const;

private:
    ZEB_TimelineLook LookFor(const ZEB_TimelineArea& area, int32_t now) const;
    // Scrolls the lanes shown by steps (positive: towards the first line).
    void Scroll(const ZEB_TimelineArea& area, int32_t now, int steps);
    void Evaluate(ZEB_DemoEngine& engine, int32_t now);
    void Select(int lane);
    void Switch(ZEB_DemoEngine& engine);
    void DrawCurves(uint32_t* pixels, int width, int height, const ZEB_TimelineArea& area, const ZEB_TimelineLook& look,
                    const ZEB_Transport& transport, ZEB_DemoEngine& engine);

    ZEB_Timeline timeline;
    std::vector<std::vector<ZEB_OpenSpan>> matter; // of timeline, by function
    const std::vector<float>* soundPeaks = nullptr;
    std::vector<int64_t> bookmarkRows;  // the transport's, as last drawn
    std::vector<int32_t> bookmarkTicks; // their first ticks
    int32_t demoLastTick = 0;
    bool stale = false; // the lanes are an earlier engine's
    ZEB_LineSwitches switches;
    bool visible = false;
    int selected = -1;
    int selectedScriptLine = 0; // kept across reloads, as the line moves with edits
    bool dragging = false;
    int scrolledTo = -1;       // the first lane shown, once scrolled; -1: follow the selection
    ZEB_TimelineArea lastArea; // as last drawn, for the keys' scrolls
    // The selected line's parameter curves, one sample per column of the lanes.
    std::vector<std::vector<float>> curves;
    int curvesFor = -1, curvesWidth = 0;
};
