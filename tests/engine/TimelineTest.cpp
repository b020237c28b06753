// The timeline against demos worked out by hand: which spans each wiring line's
// gates are open, its table, and the picture's lanes and mouse arithmetic.
#include "engine/EngineFixture.h"
#include "engine/ZEB_Timeline.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

struct Span {
    double from, to; // seconds
};

struct TimelineCase {
    const char* name;
    const char* boxes;
    const char* functions;
    const char* wiring;
    double seconds;
    std::vector<std::vector<Span>> lanes; // per wiring line, remarks left out
};

// At 120 BPM a pattern lasts 4 s and a row 1/16 s.
const TimelineCase Cases[] = {
    {"three lines at 120 BPM",
     "ZEB_BoxClearSurface clear\nZEB_BoxCopier copy\nZEB_BoxFader dim mul",
     "ZEB_FnctSin on 0 0 0 1\nZEB_FnctIntervale early 1 2\nZEB_FnctIntervale late 4 5",
     "clear OUT on on\ncopy OUT OUT on early\ndim OUT half late on",
     30.0,
     {{{0, 30}}, {{4, 12}}, {{16, 24}}}},
    {"a strobe opens the first half of every second, and spans end with the demo",
     "ZEB_BoxClearSurface clear",
     "ZEB_FnctSin on 0 0 0 1\nZEB_FnctStrobo beat 16 8 0",
     "clear OUT beat on",
     2.25,
     {{{0, 0.5}, {1, 1.5}, {2, 2.25}}}},
    {"a sine gate is shut at 0 and below it",
     "ZEB_BoxInverseVideo invert",
     "ZEB_FnctSin wave 0.6283185 0 1 0\nZEB_FnctSin on 0 0 0 1",
     "invert OUT wave on",
     12.0,
     {{{0.02, 5}, {10.02, 12}}}},
    {"time since a start, and a gate that is a later parameter than the first",
     "ZEB_BoxFader dim add",
     "ZEB_FnctTime after 1 3 0\nZEB_FnctSin on 0 0 0 1",
     "dim OUT on after on\ndim OUT on on after",
     6.0,
     {{{3.02, 6}}, {{3.02, 6}}}},
    {"no gate: always open; a missing parameter, a missing box: never",
     "ZEB_BoxZoomer zoom\nZEB_BoxCopier copy",
     "ZEB_FnctSin on 0 0 0 1",
     "zoom OUT\ncopy OUT OUT on\nnobox OUT on on",
     1.0,
     {{{0, 1}}, {}, {}}},
};

class Timeline : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        MusicTempo = 120.0;
    }
    // "half" is used by a case; the common functions are not.
    std::string Script(const TimelineCase& c)
    {
        return ScriptOf(c.boxes, std::string(c.functions) + "\nZEB_FnctSin half 0 0 0 0.5", "", c.wiring);
    }
};

} // namespace

TEST_F(Timeline, GatesAreOpenDuringTheHandWorkedSpans)
{
    for (const TimelineCase& c : Cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Load(Script(c)), 0);
        const ZEB_Timeline timeline = EvaluateTimeline(*engine, c.seconds);
        ASSERT_EQ(timeline.lanes.size(), c.lanes.size());
        for (size_t i = 0; i < c.lanes.size(); ++i) {
            const std::vector<ZEB_OpenSpan>& open = timeline.lanes[i].open;
            ASSERT_EQ(open.size(), c.lanes[i].size()) << "line " << i;
            for (size_t k = 0; k < open.size(); ++k) {
                // Within a frame of the worked value, as the beat clock rounds.
                EXPECT_NEAR(TimelineSeconds(timeline, open[k].from), c.lanes[i][k].from, 0.021) << "line " << i;
                EXPECT_NEAR(TimelineSeconds(timeline, open[k].to), c.lanes[i][k].to, 0.021) << "line " << i;
            }
        }
    }
}

TEST_F(Timeline, SpansFollowTheFramesTicks)
{
    // 50 ticks a second: the last frame of a 30 s demo is tick 1500 (its reading
    // 29.9999993 s), so the open span runs to 1501 and the table stops it at 30.00.
    ASSERT_EQ(Load(Script(Cases[0])), 0);
    const ZEB_Timeline timeline = EvaluateTimeline(*engine, 30.0);
    EXPECT_EQ(timeline.endTick, 1501);
    ASSERT_EQ(timeline.lanes[0].open.size(), 1u);
    EXPECT_EQ(timeline.lanes[0].open[0].from, 0);
    EXPECT_EQ(timeline.lanes[0].open[0].to, 1501);
    EXPECT_EQ(TimelineSeconds(timeline, 1501), 30.0);
    // A pattern boundary opens exactly where a frame sees the new pattern.
    const ZEB_OpenSpan early = timeline.lanes[1].open[0];
    EXPECT_EQ(BeatPositionAt(static_cast<uint32_t>(early.from)).pattern, 1);
    EXPECT_EQ(BeatPositionAt(static_cast<uint32_t>(early.from - 1)).pattern, 0);
    EXPECT_EQ(BeatPositionAt(static_cast<uint32_t>(early.to)).pattern, 3);
    EXPECT_EQ(BeatPositionAt(static_cast<uint32_t>(early.to - 1)).pattern, 2);
}

TEST_F(Timeline, TableListsTheRunningLinesInScriptOrder)
{
    ASSERT_EQ(Load(ScriptOf("ZEB_BoxZoomer zoom\nZEB_BoxClearSurface clear",
                            "ZEB_FnctSin on 0 0 0 1\n"
                            "ZEB_FnctStrobo beat 16 8 0",
                            "", "; a remark\nclear OUT beat on\n\nzoom OUT\nclear OUT on on")),
              0);
    ZEB_LineSwitches switches;
    switches.muted = {20}; // the last line: a muted line is left out
    engine->SwitchLines(switches);
    const ZEB_Timeline timeline = EvaluateTimeline(*engine, 1.5);
    const std::string path = WriteScript("");
    ASSERT_EQ(WriteTimelineTsv(path.c_str(), timeline), 0);
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    // The wiring begins after line 15, "[CABLAGE]".
    EXPECT_EQ(text.str(), "line\tbox\tfrom\tto\n"
                          "17\tclear\t0.00\t0.50\n"
                          "17\tclear\t1.00\t1.50\n"
                          "19\tzoom\t0.00\t1.50\n");
    EXPECT_EQ(WriteTimelineTsv("/nonexistent-folder/t.tsv", timeline), 1);
}

TEST_F(Timeline, RemarksBetweenLinesStartGroups)
{
    ASSERT_EQ(
        Load(ScriptOf("ZEB_BoxZoomer zoom", "", "",
                      "; first\n; still first\nzoom OUT\nzoom OUT\n; second\nzoom OUT\n; third\n; third\nzoom OUT")),
        0);
    std::vector<int> groups;
    for (int i = 0; i < engine->WiringLineCount(); ++i) groups.push_back(engine->WiringLine(i).group);
    EXPECT_EQ(groups, (std::vector<int>{0, 0, 1, 2}));
}

TEST_F(Timeline, PictureMapsColumnsToTicksAndRowsToLanes)
{
    ASSERT_EQ(Load(Script(Cases[0])), 0);
    const ZEB_Timeline timeline = EvaluateTimeline(*engine, 30.0);
    const ZEB_TimelineArea area{0, 0, 1280, 24 + 3 * 12};
    ZEB_TimelineLook look;
    look.labelWidth = 80;
    look.rulerHeight = 24;
    std::vector<uint32_t> pixels(static_cast<size_t>(area.width) * area.height, 0);
    DrawTimeline(pixels.data(), area.width, area.height, area, timeline, look);
    const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * area.width + x]; };
    // The bars' area spans columns 80 .. 1279 for 0 .. 30 s: 40 columns a second.
    struct Probe {
        double seconds;
        int lane;
        bool bar;
    } probes[] = {{0.1, 0, true},   {29.9, 0, true},  {3.9, 1, false}, {4.1, 1, true},  {11.9, 1, true},
                  {12.1, 1, false}, {15.9, 2, false}, {16.1, 2, true}, {23.9, 2, true}, {24.1, 2, false}};
    const uint32_t laneShade = at(80 + 2 * 40 + 20, 24 + 12 + 6); // lane 1 at 2.5 s: no bar
    for (const Probe& p : probes) {
        const int x = 80 + static_cast<int>(p.seconds * 40);
        const int y = 24 + p.lane * 12 + 6;
        EXPECT_EQ(at(x, y) != laneShade, p.bar) << p.seconds << " s, lane " << p.lane;
        EXPECT_EQ(TimelineLaneAt(area, timeline, look, y), p.lane);
        EXPECT_NEAR(TimelineTickAt(area, timeline, look, x) / 50.0, p.seconds, 0.026);
    }
    // The middle of the bars is the middle of the demo; the edges clamp.
    EXPECT_EQ(TimelineTickAt(area, timeline, look, 80 + 600), 750);
    EXPECT_EQ(TimelineTickAt(area, timeline, look, -5), 0);
    EXPECT_EQ(TimelineTickAt(area, timeline, look, 5000), 1500);
    EXPECT_EQ(TimelineLaneAt(area, timeline, look, 10), -1); // the ruler
    EXPECT_EQ(TimelineLaneAt(area, timeline, look, area.height), -1);
    // The ruler labels the seconds: something is drawn in its top rows.
    bool ruled = false;
    for (int x = 80; x < 200; ++x) ruled = ruled || at(x, 4) != at(1279, 4);
    EXPECT_TRUE(ruled);
}

TEST_F(Timeline, SoundLaneDrawsEachColumnsLoudestTickUnderTheRuler)
{
    ASSERT_EQ(Load(Script(Cases[0])), 0);
    const ZEB_Timeline timeline = EvaluateTimeline(*engine, 30.0);
    // Silence but for full scale from 10 s to 11 s and a quarter in one tick at 21 s.
    std::vector<float> peaks(1500, 0.0f);
    for (int tick = 500; tick < 550; ++tick) peaks[tick] = 1.0f;
    peaks[1050] = 0.25f;
    const ZEB_TimelineArea area{0, 0, 1280, 24 + 21 + 3 * 12};
    ZEB_TimelineLook look;
    look.labelWidth = 80;
    look.rulerHeight = 24;
    look.soundPeaks = &peaks;
    look.soundHeight = 21; // rows 24 .. 44, the middle one 34
    std::vector<uint32_t> pixels(static_cast<size_t>(area.width) * area.height, 0);
    DrawTimeline(pixels.data(), area.width, area.height, area, timeline, look);
    const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * area.width + x]; };
    // 40 columns a second from column 80: the loud second fills its columns' height.
    const int loud = 80 + 10 * 40 + 20, quiet = 80 + 5 * 40 + 3, once = 80 + 21 * 40;
    // Column 'quiet' is clear of the pattern ticks, which run through the lane under the waveform.
    const uint32_t ink = at(loud, 34), shade = at(quiet, 25);
    EXPECT_NE(ink, shade);
    EXPECT_EQ(at(loud, 24), ink);
    EXPECT_EQ(at(loud, 44), ink);
    EXPECT_EQ(at(quiet, 34), ink); // silence: the middle line alone
    EXPECT_EQ(at(quiet, 33), shade);
    // A column holding the quarter-scale tick reaches 10 x 0.25, rounded, about the middle.
    EXPECT_EQ(at(once, 34 - 3), ink);
    EXPECT_EQ(at(once, 34 - 4), shade);
    // The lanes start below it.
    EXPECT_EQ(TimelineLaneAt(area, timeline, look, 40), -1);
    EXPECT_EQ(TimelineLaneAt(area, timeline, look, 45 + 6), 0);
    int top = 0, bottom = 0;
    ASSERT_TRUE(TimelineLaneRows(area, timeline, look, 0, &top, &bottom));
    EXPECT_EQ(top, 45);
}

TEST_F(Timeline, AFunctionMattersWhereALineReadingItDrawsAndEverywhereAsAGate)
{
    // Faders gate on parameters 1 and 2; 120 BPM, patterns of 200 ticks, 30 s.
    ASSERT_EQ(Load(ScriptOf("ZEB_BoxFader dim mul",
                            "ZEB_FnctSin on 0 0 0 1\nZEB_FnctIntervale early 1 2\nZEB_FnctIntervale late 4 5\n"
                            "ZEB_FnctSin level 1 0 1 0\nZEB_FnctSin unused 0 0 0 1",
                            "", "dim OUT level early on\ndim OUT level late on\ndim OUT late on on")),
              0);
    const ZEB_Timeline timeline = EvaluateTimeline(*engine, 30.0);
    const struct {
        const char* function;
        std::vector<ZEB_OpenSpan> spans;
    } cases[] = {
        {"level", {{200, 600}, {800, 1200}}}, // two lines, each while its gate is open
        {"early", {{0, 1501}}},               // a gate: always
        {"on", {{0, 1501}}},
        {"unused", {}},
    };
    for (const auto& c : cases) {
        const std::vector<ZEB_OpenSpan> spans = FunctionMatterSpans(*engine, timeline,
                                                                    engine->FindFunction(c.function));
        ASSERT_EQ(spans.size(), c.spans.size()) << c.function;
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].from, c.spans[i].from) << c.function;
            EXPECT_EQ(spans[i].to, c.spans[i].to) << c.function;
        }
    }
    const std::vector<ZEB_OpenSpan> level = FunctionMatterSpans(*engine, timeline, engine->FindFunction("level"));
    EXPECT_TRUE(SpansMeet(level, 599, 700));
    EXPECT_FALSE(SpansMeet(level, 600, 800));
    EXPECT_TRUE(SpansMeet(level, 0, 201));
    EXPECT_FALSE(SpansMeet(level, 1200, 1500));
    EXPECT_FALSE(SpansMeet(level, 300, 300));
}
