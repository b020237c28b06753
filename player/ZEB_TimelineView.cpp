// The author mode's timeline view.
#include "player/ZEB_TimelineView.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "engine/ZEB_DemoEngine.h"
#include "player/ZEB_KeyCurves.h"
#include "player/ZEB_Transport.h"
#include "surface/ZEB_SmallFont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Turns the demo's wiring lines into lanes that can be picked, scrolled, muted and drawn. Rebuild
// marks the lanes stale and Evaluate computes them on the first need, so the other methods mostly
// read the stored timeline. LookFor derives the shown lanes from selection, scroll position and
// time; drawing, hit testing and scrolling all ask it, so a click lands on the lane that was
// drawn. Evaluating and sampling curves move the engine's functions through the demo, and both put
// them back at the transport's tick before returning.
constexpr int TextRowHeight = 9;
constexpr uint32_t TextInk = 0xFFFFFF;
constexpr uint32_t MutedInk = 0xA0A0A0;
// One colour per parameter curve, cycled.
constexpr uint32_t CurveInks[] = {0xFFFFFF, 0xFF80C0, 0x80FFFF, 0xFFFF80, 0xC0A0FF};

// A text row on a darkened band, as the overlay's.
void DrawTextRow(uint32_t* pixels, int width, int height, int top, const char* text, uint32_t ink)
{
    const int textWidth = static_cast<int>(std::strlen(text)) * SmallAdvance;
    // The list above the lanes can begin over the picture's top edge, so rows are clipped at both
    // ends.
    for (int y = std::max(top, 0); y < top + TextRowHeight && y < height; ++y) {
        uint32_t* row = pixels + static_cast<size_t>(y) * width;
        // The shift comes before the mask: each channel falls to a quarter, and the mask drops the
        // bits that slid in from the channel above. 0xFF8040 becomes 0x3FE010, then 0x3F2010.
        for (int x = 0; x < textWidth + 4 && x < width; ++x) row[x] = row[x] >> 2 & 0x3F3F3F;
    }
    DrawSmallText(pixels, width, height, 2, top + 1, text, ink);
}

// How many lanes lie above and below those shown, at the right end of the first
// and the last lane shown.
void DrawHiddenLanes(uint32_t* pixels, int width, int height, const ZEB_TimelineArea& area,
                     const ZEB_TimelineLook& look, int lanes)
{
    // A negative count means that all lanes are shown, so nothing is hidden.
    if (look.laneCount < 0) return;
    // With 20 lanes, the first shown 5 and 8 shown, 5 lie above and 7 below.
    const int above = look.firstLane, below = lanes - look.firstLane - look.laneCount;
    char text[48];
    const auto mark = [&](int top, int count, const char* where) {
        std::snprintf(text, sizeof text, "%d %s", count, where);
        const int textWidth = static_cast<int>(std::strlen(text)) * SmallAdvance + 3;
        // Set from the right edge by the text's own width, so a longer count grows to the left.
        const int left = area.x + area.width - textWidth;
        for (int y = std::max(top, 0); y < top + SmallGlyphHeight + 2 && y < height; ++y)
            for (int x = std::max(left, 0); x < area.x + area.width && x < width; ++x)
                pixels[static_cast<size_t>(y) * width + x] = 0;
        DrawSmallText(pixels, width, height, left + 2, top + 1, text, TextInk);
    };
    if (above > 0) mark(area.y, above, "more above");
    // The band is two rows taller than a glyph, so starting here it ends on the area's last row.
    if (below > 0) mark(area.y + area.height - SmallGlyphHeight - 2, below, "more below");
}

} // namespace

ZEB_TimelineArea ZEB_TimelineView::AreaFor(int width, int height)
{
    // Subtracting the quarter from the height keeps the area's end on the last row whatever the
    // rounding: a height of 270 gives top 203 and 67 rows.
    const int top = height - height / 4;
    return {0, top, width, height - top};
}

int ZEB_TimelineView::ListHeight(const ZEB_DemoEngine& engine) const
{
    if (!visible || selected < 0 || selected >= static_cast<int>(timeline.lanes.size())) return 0;
    // One row more than the functions, for the heading. Draw places its list by the same sum, so
    // the two must change together: 3 functions take 36 pixels.
    return (engine.WiringLine(timeline.lanes[static_cast<size_t>(selected)].line).functionCount + 1) * TextRowHeight;
}

void ZEB_TimelineView::Rebuild(ZEB_DemoEngine& engine, int32_t lastTick, int32_t now)
{
    demoLastTick = lastTick < 0 ? 0 : lastTick;
    // Done even with the view hidden, since a new engine knows nothing of the mutes and solos kept
    // here.
    engine.SwitchLines(switches);
    stale = true;
    // The sampled curves belong to the earlier wiring; without this, a selection of the same index
    // and width would go on showing them.
    curvesFor = -1;
    if (visible) Evaluate(engine, now);
}

void ZEB_TimelineView::Evaluate(ZEB_DemoEngine& engine, int32_t now)
{
    // Callers may ask before every use: only the first call after a Rebuild does the work.
    if (!stale) return;
    stale = false;
    timeline = EvaluateTimeline(engine, static_cast<double>(demoLastTick) * SecondsPerTick);
    // The timeline has just been replaced, so its lanes need their mute and solo marks again.
    MarkSwitches(&timeline, switches);
    matter = MatterSpansOfFunctions(engine, timeline);
    // The evaluation has run the functions over the demo; this returns them to the tick that the
    // list's values are read at.
    engine.UpdateFunctionsAt(now);
    // The same script line stays selected when it still holds a wiring line.
    int found = -1;
    for (size_t i = 0; i < timeline.lanes.size(); ++i)
        if (timeline.lanes[i].scriptLine == selectedScriptLine) found = static_cast<int>(i);
    // If the line is gone nothing is selected, but selectedScriptLine stays as it was, so a later
    // reload that brings the line back selects it again.
    selected = found;
}

const std::vector<std::vector<ZEB_OpenSpan>>& ZEB_TimelineView::MatterSpans(ZEB_DemoEngine& engine, int32_t now)
{
    // Works with the view hidden too, when Rebuild has left the lanes stale.
    Evaluate(engine, now);
    return matter;
}

void ZEB_TimelineView::Select(int lane)
{
    const int lanes = static_cast<int>(timeline.lanes.size());
    if (lanes == 0) return;
    // Stepping past either end stays on the end lane, with no wrap. With no lanes the selection is
    // left alone.
    selected = std::min(std::max(lane, 0), lanes - 1);
    selectedScriptLine = timeline.lanes[static_cast<size_t>(selected)].scriptLine;
}

void ZEB_TimelineView::Switch(ZEB_DemoEngine& engine)
{
    // The engine and the timeline each hold the switches' effect, so both are told; the lanes then
    // need no new evaluation.
    engine.SwitchLines(switches);
    MarkSwitches(&timeline, switches);
}

bool ZEB_TimelineView::HandleKey(DisplayKey key, ZEB_DemoEngine& engine, const ZEB_Transport& transport, bool control)
{
    // Has to come before the filter below, which turns Up and Down away.
    if (control && (key == DisplayKey::Up || key == DisplayKey::Down)) {
        if (!visible) return false;
        Evaluate(engine, transport.Now());
        // A key brings no picture size, so the area last drawn stands in for it. Up is positive
        // because Scroll subtracts its steps from the first lane.
        Scroll(lastArea, transport.Now(), key == DisplayKey::Up ? 1 : -1);
        return true;
    }
    if (key != DisplayKey::T && key != DisplayKey::LeftBracket && key != DisplayKey::RightBracket &&
        key != DisplayKey::M && key != DisplayKey::S)
        return false;
    if (key == DisplayKey::T) visible = !visible;
    // Every one of them needs the lanes, but hiding them.
    if (visible || key != DisplayKey::T) Evaluate(engine, transport.Now());
    switch (key) {
    case DisplayKey::T:
        return true;
    case DisplayKey::LeftBracket:
        // The lanes follow the selection again.
        scrolledTo = -1;
        // With nothing selected, [ starts from the last lane, while ] starts from the first, as -1
        // + 1 is 0.
        Select(selected < 0 ? static_cast<int>(timeline.lanes.size()) - 1 : selected - 1);
        return true;
    case DisplayKey::RightBracket:
        scrolledTo = -1;
        Select(selected + 1);
        return true;
    case DisplayKey::M:
    case DisplayKey::S:
        // The key counts as used even when there is no line to switch.
        if (selected < 0) return true;
        if (key == DisplayKey::M)
            switches.ToggleMute(selectedScriptLine);
        else
            switches.ToggleSolo(selectedScriptLine);
        Switch(engine);
        return true;
    default:
        return false;
    }
}

ZEB_TimelineLook ZEB_TimelineView::LookFor(const ZEB_TimelineArea& area, int32_t now) const
{
    ZEB_TimelineLook look;
    look.selected = selected;
    look.playhead = now;
    if (soundPeaks != nullptr) {
        look.soundPeaks = soundPeaks;
        // At least 5 rows for the sound lane; an area of 67 rows gives it 11.
        look.soundHeight = std::max(area.height / 6, 5);
    }
    const int lanes = static_cast<int>(timeline.lanes.size());
    const int laneRows = area.height - (soundPeaks != nullptr ? look.soundHeight : 0);
    // With 56 rows left for lanes, 6 fit when one is selected (9 rows each) and 14 when none is (4
    // rows each). At least one always counts as fitting.
    const int fit = std::max(laneRows / (selected >= 0 ? SelectedLaneRows : MinLaneRows), 1);
    if (lanes > fit) {
        // Around the selected line, or from the first line drawing now.
        int centre = selected;
        if (centre < 0) {
            // Half a window is added because it is taken off again below, which puts the first
            // lane drawing now at the top. If none draws, the centre stays -1 and the clamp gives
            // lane 0.
            for (int i = 0; i < lanes && centre < 0; ++i)
                for (const ZEB_OpenSpan& span : timeline.lanes[static_cast<size_t>(i)].open)
                    if (span.from <= now && now < span.to) centre = i + fit / 2;
        }
        // A scroll position wins over the selection until [ or ] clears it.
        if (scrolledTo >= 0) centre = scrolledTo + fit / 2;
        // Clamped so that the window stays full: of 20 lanes with 6 fitting, a selected lane 18
        // asks for 15 and gets 14, showing 14 to 19.
        look.firstLane = std::min(std::max(centre - fit / 2, 0), lanes - fit);
        look.laneCount = fit;
    }
    return look;
}

std::pair<int, int> ZEB_TimelineView::ShownLanes(int width, int height, int32_t now) const
{
    const ZEB_TimelineLook look = LookFor(AreaFor(width, height), now);
    const int lanes = static_cast<int>(timeline.lanes.size());
    return {look.firstLane, look.laneCount < 0 ? lanes : look.laneCount};
}

void ZEB_TimelineView::Scroll(const ZEB_TimelineArea& area, int32_t now, int steps)
{
    const ZEB_TimelineLook look = LookFor(area, now);
    if (look.laneCount < 0) return; // all of them are shown
    const int lanes = static_cast<int>(timeline.lanes.size());
    // Counts from the first lane shown now, so the first scroll sets out from wherever the
    // selection had put the window.
    scrolledTo = std::clamp(look.firstLane - steps, 0, std::max(lanes - look.laneCount, 0));
}

bool ZEB_TimelineView::HandlePointer(const DisplayPointer& pointer, int width, int height, ZEB_Transport& transport)
{
    if (!visible) return false;
    const ZEB_TimelineArea area = AreaFor(width, height);
    const ZEB_TimelineLook look = LookFor(area, transport.Now());
    // Taken before a press can change the selection, and with it the look.
    const int32_t tick = std::min(TimelineTickAt(area, timeline, look, pointer.x), transport.Duration());
    switch (pointer.kind) {
    case DisplayPointer::Wheel:
        if (pointer.y < area.y || pointer.y >= area.y + area.height) return false;
        Scroll(area, transport.Now(), pointer.steps);
        return true;
    case DisplayPointer::Press: {
        if (pointer.y < area.y || pointer.y >= area.y + area.height) return false;
        const int lane = TimelineLaneAt(area, timeline, look, pointer.y);
        // A press that hits no lane still seeks. scrolledTo is kept, so a scrolled view does not
        // jump under the pointer.
        if (lane >= 0) Select(lane);
        transport.MoveTo(tick);
        // From here moves and the release belong to the view even outside its area. A release
        // without a move finds no scrub to end, so a plain click is logged once.
        dragging = true;
        return true;
    }
    case DisplayPointer::Move:
        if (!dragging) return false;
        transport.Scrub(tick);
        return true;
    case DisplayPointer::Release:
        if (!dragging) return false;
        dragging = false;
        transport.EndScrub();
        return true;
    }
    return false;
}

void ZEB_TimelineView::DrawCurves(uint32_t* pixels, int width, int height, const ZEB_TimelineArea& area,
                                  const ZEB_TimelineLook& look, const ZEB_Transport& transport, ZEB_DemoEngine& engine)
{
    int top = 0, bottom = 0;
    // Nothing to draw in when the selected lane is scrolled out of view or has fewer than 3 rows.
    if (!TimelineLaneRows(area, timeline, look, selected, &top, &bottom) || bottom - top < 3) return;
    const int line = timeline.lanes[static_cast<size_t>(selected)].line;
    const int count = engine.WiringLine(line).functionCount;
    // Sampling updates the functions once per column, so the samples are kept until the lane, the
    // width or the wiring changes.
    if (curvesFor != selected || curvesWidth != area.width) {
        curves.assign(static_cast<size_t>(count), std::vector<float>(static_cast<size_t>(area.width)));
        for (int x = 0; x < area.width; ++x) {
            engine.UpdateFunctionsAt(TimelineTickAt(area, timeline, look, area.x + x));
            for (int k = 0; k < count; ++k)
                curves[static_cast<size_t>(k)][static_cast<size_t>(x)] = engine.Function(engine.LineFunction(line, k))
                                                                             ->GetValue();
        }
        // Puts the functions back from the last column's tick to the present one.
        engine.UpdateFunctionsAt(transport.Now());
        curvesFor = selected;
        curvesWidth = area.width;
    }
    // Each curve scaled to its own range over the demo, inside the lane.
    for (size_t k = 0; k < curves.size(); ++k) {
        const std::vector<float>& samples = curves[k];
        float low = 0.0f, high = 0.0f;
        bool any = false;
        for (float v : samples) {
            if (!std::isfinite(v)) continue;
            // The first finite value sets both bounds; starting from 0 would stretch the range of
            // a curve that never comes near it.
            low = any ? std::min(low, v) : v;
            high = any ? std::max(high, v) : v;
            any = true;
        }
        // A flat curve has no range; dividing by 1 instead of 0 draws it along the lane's lowest
        // row.
        const float span = high > low ? high - low : 1.0f;
        const uint32_t ink = CurveInks[k % std::size(CurveInks)];
        for (int x = 0; x < area.width && area.x + x < width; ++x) {
            const float v = samples[static_cast<size_t>(x)];
            if (!std::isfinite(v)) continue;
            // For lane rows 241 to 249 (bottom 250), the lowest value lands on 249 and the highest
            // on 241.
            const int y = bottom - 1 - static_cast<int>((v - low) / span * static_cast<float>(bottom - top - 1));
            if (y >= 0 && y < height) pixels[static_cast<size_t>(y) * width + area.x + x] = ink;
        }
    }
}

void ZEB_TimelineView::Draw(uint32_t* pixels, int width, int height, const ZEB_Transport& transport,
                            ZEB_DemoEngine& engine)
{
    if (!visible) return;
    Evaluate(engine, transport.Now());
    const ZEB_TimelineArea area = AreaFor(width, height);
    const int32_t now = transport.Now();
    ZEB_TimelineLook look = LookFor(area, now);
    look.loopIn = transport.LoopIn();
    look.loopOut = transport.LoopOut();
    // Row to tick conversion is redone only when the bookmarks differ from those last drawn.
    if (transport.Bookmarks() != bookmarkRows) {
        bookmarkRows = transport.Bookmarks();
        bookmarkTicks.clear();
        for (const int64_t row : bookmarkRows)
            if (const int32_t tick = FirstTickOfRow(row, MusicTempo); tick >= 0) bookmarkTicks.push_back(tick);
    }
    // The look only points at the member, so the ticks must not be a local of the block above.
    look.bookmarks = &bookmarkTicks;

    // The selected line's parameters above the lanes, with their values as the
    // last frame saw them (before the curves move the functions).
    if (selected >= 0 && selected < static_cast<int>(timeline.lanes.size())) {
        const ZEB_TimelineLane& lane = timeline.lanes[static_cast<size_t>(selected)];
        const int count = engine.WiringLine(lane.line).functionCount;
        int top = area.y - (count + 1) * TextRowHeight;
        char text[160];
        std::snprintf(text, sizeof text, "line %d  %.40s%s%s", lane.scriptLine, lane.box.c_str(),
                      switches.Muted(lane.scriptLine) ? "  muted" : "",
                      switches.Soloed(lane.scriptLine) ? "  solo" : "");
        DrawTextRow(pixels, width, height, top, text, lane.runs ? TextInk : MutedInk);
        for (int k = 0; k < count; ++k) {
            top += TextRowHeight;
            const int function = engine.LineFunction(lane.line, k);
            std::snprintf(text, sizeof text, "  %d %.32s = %.4g", k, engine.FunctionName(function),
                          static_cast<double>(engine.Function(function)->GetValue()));
            // The same cycling as in DrawCurves, so each name has its curve's colour.
            DrawTextRow(pixels, width, height, top, text, CurveInks[static_cast<size_t>(k) % std::size(CurveInks)]);
        }
    }
    DrawTimeline(pixels, width, height, area, timeline, look);
    // The selected lane draws all its curves; the others those of their keys.
    DrawKeyCurves(pixels, width, height, area, timeline, look, engine, selected, &matter);
    if (selected >= 0) {
        DrawCurves(pixels, width, height, area, look, transport, engine);
        // Its label stays readable over them.
        DrawTimelineLabel(pixels, width, height, area, timeline, look, selected);
    }
    lastArea = area;
    // Drawn last, over lanes and curves, so the counts stay readable.
    DrawHiddenLanes(pixels, width, height, area, look, static_cast<int>(timeline.lanes.size()));
}
