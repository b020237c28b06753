// The seven animation functions: parameter texts, values over engine time and
// over the beat clock, and the tracker's pattern word.
#include "base/ZEB_BeatClock.h"
#include "functions/ZEB_FnctConstante.h"
#include "functions/ZEB_FnctIntervale.h"
#include "functions/ZEB_FnctSin.h"
#include "functions/ZEB_FnctStrobo.h"
#include "functions/ZEB_FnctTime.h"
#include "functions/ZEB_FnctTime2.h"
#include "functions/ZEB_FnctTracker.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Sets the beat positions the beat-driven functions read and restores them afterwards.
class FunctionsTest : public testing::Test {
protected:
    void TearDown() override { SetBeat(0, 0, 0); }
    static void SetBeat(int pattern, int row, int fraction)
    {
        BeatPattern = pattern;
        BeatRow = row;
        BeatFraction = fraction;
    }
    // Updates through the base class, as the engine does, and reads the value back.
    static float ValueAt(ZEB_Fonction& function, float time)
    {
        function.Update(time);
        return function.GetValue();
    }
    static float ValueAtBeat(ZEB_Fonction& function, int pattern, int row, int fraction)
    {
        SetBeat(pattern, row, fraction);
        return ValueAt(function, 123.0f);
    }
};

const std::string hexRows = "0123456789ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef";

TEST_F(FunctionsTest, ParameterTextsFillFieldsInTheirOwnOrder)
{
    ZEB_FnctIntervale intervale;
    intervale.ReadParameters("2 4 junk");
    EXPECT_EQ(intervale.first, 2);
    EXPECT_EQ(intervale.last, 4);

    ZEB_FnctSin sine;
    sine.ReadParameters("1.5 0.25 3 -2");
    EXPECT_EQ(sine.frequency, 1.5f);
    EXPECT_EQ(sine.phase, 0.25f);
    EXPECT_EQ(sine.amplitude, 3.0f);
    EXPECT_EQ(sine.offset, -2.0f);

    ZEB_FnctStrobo strobo;
    strobo.ReadParameters("8 2 4");
    EXPECT_EQ(strobo.period, 8);
    EXPECT_EQ(strobo.onLength, 2);
    EXPECT_EQ(strobo.offset, 4);

    ZEB_FnctTime time;
    time.value = 9.0f;
    time.ReadParameters("2 10 1");
    EXPECT_EQ(time.speed, 2.0f);
    EXPECT_EQ(time.start, 10.0f);
    EXPECT_EQ(time.base, 1.0f);
    EXPECT_EQ(time.value, 0.0f);

    ZEB_FnctTracker tracker;
    EXPECT_EQ(tracker.ReadParameters(("1 15.5 -0.5 " + hexRows + " more").c_str()), 0);
    EXPECT_EQ(tracker.mode, 1);
    EXPECT_EQ(tracker.scale, 15.5f);
    EXPECT_EQ(tracker.base, -0.5f);
    EXPECT_EQ(tracker.steps[0], 0);
    EXPECT_EQ(tracker.steps[10], 10);
    EXPECT_EQ(tracker.steps[31], 15); // lower case 'f'
    EXPECT_EQ(tracker.steps[63], 15);
}

TEST_F(FunctionsTest, MissingNumbersKeepInitialValues)
{
    ZEB_FnctTime time;
    time.ReadParameters("");
    EXPECT_EQ(time.speed, 1.0f);
    EXPECT_EQ(time.start, 0.0f);
    ZEB_FnctTime2 time2;
    time2.ReadParameters("3 oops 7");
    EXPECT_EQ(time2.speed, 3.0f);
    EXPECT_EQ(time2.start, 0.0f);
    EXPECT_EQ(time2.base, 0.0f);
    ZEB_FnctStrobo strobo;
    strobo.ReadParameters("16");
    EXPECT_EQ(strobo.period, 16);
    EXPECT_EQ(strobo.onLength, 0);
    EXPECT_EQ(strobo.offset, 0);
    ZEB_FnctSin sine;
    sine.ReadParameters("x 1 2 3");
    EXPECT_EQ(sine.frequency, 0.0f);
    EXPECT_EQ(sine.amplitude, 0.0f);
    // A time function read from an empty text is the engine time itself.
    EXPECT_EQ(ValueAt(time, 12.5f), 12.5f);
}

TEST_F(FunctionsTest, ConstanteIsZeroWhateverItsText)
{
    for (const char* text : {"", "5", "1 2 3 4"}) {
        ZEB_FnctConstante constante;
        EXPECT_EQ(constante.ReadParameters(text), 0);
        EXPECT_EQ(ValueAt(constante, 17.0f), 0.0f);
        EXPECT_EQ(ValueAtBeat(constante, 3, 12, 200), 0.0f);
    }
}

TEST_F(FunctionsTest, SinOverEngineTime)
{
    const struct {
        const char* text;
        float time;
        float want;
    } cases[] = {
        {"1 0 1 0", 0.0f, 0.0f},
        {"1 0 1 0", 0.5f, 0.47942555f},  // sin(time)
        {"0 0 0 5", 0.0f, 5.0f},
        {"0 0 0 5", 250.0f, 5.0f},
        {"2 0.5 3 1", 0.25f, 3.5244129f},  // sin(1) x 3 + 1
        // The angle is rounded to single precision before the sine: with it
        // kept in double the value would be 1.8595514.
        {"3.3 0.25 2.5 -0.5", 1000.1f, 1.8595827f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.time);
        ZEB_FnctSin sine;
        sine.ReadParameters(c.text);
        EXPECT_EQ(ValueAt(sine, c.time), c.want);
    }
}

TEST_F(FunctionsTest, TimeIsAStraightLine)
{
    ZEB_FnctTime time;
    time.ReadParameters("2 10 1");
    const struct {
        float time, want;
    } cases[] = {{10.0f, 1.0f}, {12.0f, 5.0f}, {9.75f, 0.5f}, {9.5f, 0.0f}, {9.0f, -1.0f}, {0.0f, -19.0f}};
    for (const auto& c : cases) {
        EXPECT_EQ(ValueAt(time, c.time), c.want) << "time " << c.time;
    }
    // Beat positions do not enter.
    SetBeat(5, 40, 100);
    EXPECT_EQ(ValueAt(time, 12.0f), 5.0f);
}

TEST_F(FunctionsTest, Time2FollowsThePositionWithinThePattern)
{
    ZEB_FnctTime2 unit;
    unit.ReadParameters("1 0 0");
    ZEB_FnctTime2 scaled;
    scaled.ReadParameters("2 0.5 1");
    const struct {
        int pattern, row, fraction;
        float unit, scaled;
    } cases[] = {
        {0, 0, 0, 0.0f, 0.0f},
        {0, 32, 0, 0.5f, 1.0f},
        {0, 48, 0, 0.75f, 1.5f},
        {0, 0, 128, 0.0078125f, 0.015625f},
        {0, 63, 255, 0.99993896f, 1.9998779f}, // just under 1 at the end of a pattern
        {1, 0, 0, 0.0f, 0.0f},                 // and back to 0 with the next one
        {7, 32, 0, 0.5f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << " row " << c.row << " fraction " << c.fraction);
        EXPECT_EQ(ValueAtBeat(unit, c.pattern, c.row, c.fraction), c.unit);
        EXPECT_EQ(ValueAtBeat(scaled, c.pattern, c.row, c.fraction), c.scaled);
    }
}

TEST_F(FunctionsTest, IntervaleIsOnDuringItsPatterns)
{
    ZEB_FnctIntervale forward;
    forward.ReadParameters("2 4");
    ZEB_FnctIntervale backward;
    backward.ReadParameters("4 2");
    const struct {
        int pattern;
        float want;
    } cases[] = {{0, 0.0f}, {1, 0.0f}, {2, 1.0f}, {3, 1.0f}, {4, 1.0f}, {5, 0.0f}, {-3, 0.0f}, {1000, 0.0f}};
    for (const auto& c : cases) {
        EXPECT_EQ(ValueAtBeat(forward, c.pattern, 63, 255), c.want) << "pattern " << c.pattern;
        EXPECT_EQ(ValueAtBeat(backward, c.pattern, 0, 0), 0.0f) << "pattern " << c.pattern;
    }
}

// Row by row over one pattern, '1' where the strobe is on.
void ExpectStroboRows(const char* text, const std::string& want)
{
    ZEB_FnctStrobo strobo;
    strobo.ReadParameters(text);
    std::string got;
    for (int row = 0; row < 64; ++row) {
        BeatRow = row;
        strobo.Update(0.0f);
        got += strobo.GetValue() == 1.0f ? '1' : strobo.GetValue() == 0.0f ? '0' : '?';
    }
    EXPECT_EQ(got, want) << text;
}

TEST_F(FunctionsTest, StroboRows)
{
    // Rows 0 to 3 lie before the offset: negative remainders, so "on".
    ExpectStroboRows("8 2 4", "1111110000001100000011000000110000001100000011000000110000001100");
    ExpectStroboRows("8 2 0", "1100000011000000110000001100000011000000110000001100000011000000");
    ExpectStroboRows("16 4 0", "1111000000000000111100000000000011110000000000001111000000000000");
    ExpectStroboRows("-8 2 0", "1100000011000000110000001100000011000000110000001100000011000000");
    ExpectStroboRows("4 0 0", std::string(64, '0'));
    ExpectStroboRows("4 9 0", std::string(64, '1'));
}

TEST_F(FunctionsTest, StroboWithoutAPeriodIsOff)
{
    // Without the guard the remainder would divide by zero (and the on length
    // of 3 would otherwise turn it on).
    ExpectStroboRows("0 3 0", std::string(64, '0'));
    ExpectStroboRows("0 3 10", std::string(64, '0'));
}

TEST_F(FunctionsTest, StroboRemainderNeverTraps)
{
    // Row 0 minus the most negative offset wraps to INT_MIN; INT_MIN % -1 would trap.
    ZEB_FnctStrobo strobo;
    strobo.period = -1;
    strobo.onLength = 1;
    strobo.offset = INT_MIN;
    EXPECT_EQ(ValueAtBeat(strobo, 0, 0, 0), 1.0f);
    strobo.period = 8;
    EXPECT_EQ(ValueAtBeat(strobo, 0, 0, 0), 1.0f); // INT_MIN % 8 is 0
}

TEST_F(FunctionsTest, TrackerModeZeroStepsOncePerRow)
{
    for (const char* base : {"0", "3"}) { // base is not added in mode 0
        ZEB_FnctTracker tracker;
        tracker.ReadParameters(("0 15 " + std::string(base) + " " + hexRows).c_str());
        for (int row = 0; row < 64; ++row) {
            for (int fraction : {0, 128, 255}) {
                EXPECT_EQ(ValueAtBeat(tracker, 2, row, fraction), static_cast<float>(row % 16))
                    << "base " << base << " row " << row << " fraction " << fraction;
            }
        }
    }
    ZEB_FnctTracker scaled;
    scaled.ReadParameters(("0 7.3 0.25 " + hexRows).c_str());
    EXPECT_EQ(ValueAtBeat(scaled, 0, 10, 0), 4.8666668f);
}

TEST_F(FunctionsTest, TrackerModeOneGlidesToTheNextRow)
{
    ZEB_FnctTracker tracker;
    tracker.ReadParameters(("1 15 0 " + hexRows).c_str());
    ZEB_FnctTracker scaled;
    scaled.ReadParameters(("1 7.3 0.25 " + hexRows).c_str());
    ZEB_FnctTracker raised;
    raised.ReadParameters(("1 15 2 " + hexRows).c_str());
    const struct {
        ZEB_FnctTracker* tracker;
        int row, fraction;
        float want;
    } cases[] = {
        // 1/255 as a float is a little above 1/255: whole steps come out one
        // unit in the last place high (5.0000005 for 5).
        {&tracker, 5, 0, 5.0000005f},
        {&tracker, 5, 128, 5.5019612f},
        {&tracker, 5, 255, 6.0000005f},
        {&tracker, 15, 51, 12.000001f}, // from F down to the 0 of row 16
        {&tracker, 62, 255, 15.000001f},
        {&tracker, 63, 0, 15.0f}, // no glide into the next pattern, computed in double
        {&tracker, 63, 200, 15.0f},
        {&raised, 5, 128, 7.5019612f},
        {&raised, 63, 100, 17.0f},
        // Single precision with 1/255 as a float; in double it would be 5.2636209.
        {&scaled, 10, 77, 5.2636213f},
        {&scaled, 63, 0, 7.5500002f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValueAtBeat(*c.tracker, 4, c.row, c.fraction), c.want)
            << "base " << c.tracker->base << " row " << c.row << " fraction " << c.fraction;
    }
}

TEST_F(FunctionsTest, TrackerOtherModesStayZero)
{
    for (const char* mode : {"2", "-1"}) {
        ZEB_FnctTracker tracker;
        tracker.ReadParameters((std::string(mode) + " 15 4 " + hexRows).c_str());
        EXPECT_EQ(ValueAtBeat(tracker, 1, 12, 100), 0.0f) << "mode " << mode;
    }
}

TEST_F(FunctionsTest, TrackerPatternWords)
{
    const std::string longWord = hexRows + std::string(2000, '7');
    const struct {
        const char* what;
        std::string word;
        int result;
        int decoded; // steps decoded from the word before it stopped
    } cases[] = {
        {"64 digits", hexRows, 0, 64},
        {"longer than 64 characters", hexRows + "zz", 0, 64},
        {"longer than 255 characters", longWord, 0, 64},
        {"63 digits", hexRows.substr(0, 63), 1, 63},
        {"bad digit in row 10", hexRows.substr(0, 10) + "G" + hexRows.substr(11), 1, 10},
        {"no word at all", "", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZEB_FnctTracker tracker;
        testing::internal::CaptureStdout();
        const int result = tracker.ReadParameters(("0 15 0 " + c.word).c_str());
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(printed, c.result ? "ZEB_FnctTracker not valid, error \n!!" : "");
        for (int row = 0; row < 64; ++row) {
            ASSERT_EQ(tracker.steps[row], row < c.decoded ? row % 16 : 0) << "row " << row;
        }
        // The steps decoded so far still play.
        if (c.decoded > 9) {
            EXPECT_EQ(ValueAtBeat(tracker, 0, 9, 0), 9.0f);
        }
        EXPECT_EQ(ValueAtBeat(tracker, 0, 63, 0), c.decoded == 64 ? 15.0f : 0.0f);
    }
}

} // namespace
