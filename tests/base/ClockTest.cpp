// The tick source, the stopwatch and the beat clock, driven by a virtual clock.
#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Chrono.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_Services.h"
#include "startup/ZEB_Demo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

namespace {

// Installs a virtual clock and puts the beat clock's program-wide state back
// to its start values afterwards.
class ClockTest : public testing::Test {
protected:
    void SetUp() override { InstallServices({.clock = &clock}); }
    void TearDown() override
    {
        InstallServices({});
        ResetProgramState(false);
    }
    ZEB_VirtualClock clock;
};

TEST_F(ClockTest, TickCountReadsTheInstalledSource)
{
    clock.Set(1234);
    EXPECT_EQ(TickCount(), 1234);
    clock.Advance(-2000);
    EXPECT_EQ(TickCount(), -766);
    clock.Set(INT32_MAX);
    clock.Advance(1);
    EXPECT_EQ(TickCount(), INT32_MIN);
    clock.Restart();
    EXPECT_EQ(TickCount(), 0);
}

TEST(WallClock, CountsFiftyTicksPerSecondFromItsCreation)
{
    ZEB_WallClock wall;
    EXPECT_EQ(wall.Ticks(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(130));
    const int32_t ticks = wall.Ticks();
    EXPECT_GE(ticks, 6);  // 130 ms is 6.5 ticks
    EXPECT_LE(ticks, 30); // generous for a loaded machine
}

TEST(WallClock, TickCountWithoutAnInstalledSourceMoves)
{
    InstallServices({});
    const int32_t first = TickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GT(TickCount(), first);
}

TEST(DemoLength, TheLastTickShownIsTheLastWhoseStopwatchReadingIsWithinTheLength)
{
    // The stopwatch reads ticks x 0.02f widened to double, a little under the tick's
    // time: 14150 ticks read 282.99999 s and still show, 14151 read 283.0199936 s.
    struct Case {
        double seconds;
        int32_t last;
    };
    const Case cases[] = {
        {283.0, 14150}, {2.0, 100}, {1.0, 50},  {0.001, 0},         {1.5, 75},
        {0.04, 2},      {0.05, 2},  {4.0, 200}, {86400.0, 4320000}, {1e12, 2000000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LastTickWithin(c.seconds), c.last) << c.seconds << " s";
        EXPECT_TRUE(TickWithin(static_cast<uint32_t>(c.last), c.seconds)) << c.seconds << " s";
        if (c.last < 2000000000) {
            EXPECT_FALSE(TickWithin(static_cast<uint32_t>(c.last) + 1, c.seconds)) << c.seconds << " s";
        }
    }
    EXPECT_EQ(LastTickWithin(DefaultDemoSeconds), 14150);
    EXPECT_EQ(LastTickWithin(0.0), 0);
}

TEST_F(ClockTest, ElapsedCountsTicksInSinglePrecisionHundredths)
{
    clock.Set(500);
    ZEB_Chrono chrono;
    EXPECT_EQ(chrono.startTick, 500);
    EXPECT_EQ(chrono.Elapsed(), 0.0);
    clock.Advance(50);
    EXPECT_EQ(chrono.Elapsed(), 50 * 0.019999999552965164); // 0.99999998, not 1.0
    EXPECT_LT(chrono.Elapsed(), 1.0);

    clock.Set(9000);
    chrono.Reset();
    EXPECT_EQ(chrono.startTick, 9000);
    EXPECT_EQ(chrono.Elapsed(), 0.0);
    clock.Advance(14151);
    EXPECT_EQ(chrono.Elapsed(), 14151 * 0.019999999552965164);
    EXPECT_NEAR(chrono.Elapsed(), 283.0199936, 1e-7);
    EXPECT_GT(chrono.Elapsed(), 283.0); // the run of the main program ends here
    clock.Advance(-1);
    EXPECT_LT(chrono.Elapsed(), 283.0);
}

TEST_F(ClockTest, ElapsedAcrossAWrappedCounterIsAVeryLongTimeNotANegativeOne)
{
    clock.Set(INT32_MAX - 9);
    ZEB_Chrono chrono;
    clock.Advance(20); // wraps to INT32_MIN + 10
    EXPECT_EQ(chrono.Elapsed(), 20 * 0.019999999552965164);

    clock.Set(100);
    chrono.Reset();
    clock.Set(99); // one tick "before" the start
    EXPECT_EQ(chrono.Elapsed(), 4294967295.0 * 0.019999999552965164);
}

struct BeatCase {
    double tempo;
    int startTick;
    int32_t tick;
    int pattern, row, fraction;
};

TEST_F(ClockTest, BeatPositions)
{
    const BeatCase cases[] = {
        {140.0, 0, 0, 0, 0, 0},
        {140.0, 0, 50, 0, 18, 170},    // rows 18.666668
        {120.0, 0, 1600, 8, 0, 0},     // 32 s: rows exactly 512
        {120.0, 1000, 2600, 8, 0, 0},  // counted from the start tick
        {140.0, 0, 1, 0, 0, 95},       // rows 0.37333336
        {140.0, 0, 171, 0, 63, 215},   // rows 63.84: last row of pattern 0
        {140.0, 0, 172, 1, 0, 54},     // rows 64.213333: first row of pattern 1
        {140.0, 0, 15000, 87, 32, 0},  // 300 s: rows 5600.0005
        {100.0, 0, 7777, 32, 25, 221}, // rows 2073.8667
    };
    for (const BeatCase& c : cases) {
        MusicTempo = c.tempo;
        MusicStartTick = c.startTick;
        clock.Set(c.tick);
        UpdateBeatClock();
        SCOPED_TRACE(testing::Message() << "tempo " << c.tempo << " start " << c.startTick << " tick " << c.tick);
        EXPECT_EQ(BeatPattern, c.pattern);
        EXPECT_EQ(BeatRow, c.row);
        EXPECT_EQ(BeatFraction, c.fraction);
    }
}

TEST_F(ClockTest, BeatClockAcrossAWrappedCounterReadsAsAVeryLongTime)
{
    MusicStartTick = 10;
    clock.Set(9); // 2^32 - 1 ticks after the start: rows 1603454464.0
    UpdateBeatClock();
    EXPECT_EQ(BeatPattern, 25053976);
    EXPECT_EQ(BeatRow, 0);
    // (rows - row) x 256 is beyond the int range: the conversion saturates.
    EXPECT_EQ(BeatFraction, 255);
}

// The first tick of a row is the first at which the beat clock shows it, at any
// tempo; none for a tempo that never gets there.
TEST(BeatGrid, FirstTickOfRowIsWhereTheBeatClockShowsIt)
{
    for (const double tempo : {120.0, 140.0, 133.0, 375.0, 33.3, 62.5}) {
        SCOPED_TRACE(tempo);
        EXPECT_EQ(FirstTickOfRow(0, tempo), 0);
        EXPECT_EQ(FirstTickOfRow(-5, tempo), 0);
        for (int64_t row = 1; row < 20000; row += 7) {
            const int32_t tick = FirstTickOfRow(row, tempo);
            ASSERT_GT(tick, 0) << "row " << row;
            EXPECT_GE(RowIndexAt(static_cast<uint32_t>(tick), tempo), row) << "row " << row;
            EXPECT_LT(RowIndexAt(static_cast<uint32_t>(tick - 1), tempo), row) << "row " << row;
        }
    }
    // At 120 beats a minute a row is 3.125 ticks and a pattern 200.
    EXPECT_EQ(PatternStartTick(1, 120.0), 200);
    EXPECT_EQ(FirstTickOfRow(33, 120.0), 104);
    EXPECT_EQ(RowIndexAt(200, 120.0), 64);
    // At 62.5 a pattern lasts 7.68 s, 384 ticks.
    EXPECT_EQ(PatternStartTick(1, 62.5), 384);
    EXPECT_EQ(FirstTickOfRow(3, 0.0), -1);
    EXPECT_EQ(FirstTickOfRow(3, -140.0), -1);
    EXPECT_EQ(FirstTickOfRow(int64_t{1} << 40, 140.0), -1) << "past a 32-bit tick count";
}

// The keys' row position is their own count in double (seconds x tempo / 7.5),
// and its whole row is always the beat clock's, also near a row's start, where
// the two counts may fall on either side of it.
TEST(BeatGrid, TheKeysRowPositionKeepsToTheBeatClocksRow)
{
    int heldBack = 0;
    for (const double tempo : {60.0, 62.5, 87.5, 120.0, 133.0, 140.0, 199.5}) {
        for (uint32_t tick = 0; tick < 60000; ++tick) {
            const float seconds = BeatSecondsAt(tick);
            const double position = RowPositionAtSeconds(seconds, tempo);
            const double own = static_cast<double>(seconds) * tempo / 7.5;
            ASSERT_EQ(std::floor(position), static_cast<double>(RowIndexAt(tick, tempo))) << tempo << " tick " << tick;
            // Moved at most by what single precision and 2/15f take from the beat clock's count.
            ASSERT_LE(std::abs(position - own), 2e-7 * own) << tempo << " tick " << tick;
            if (position != own) ++heldBack;
        }
    }
    EXPECT_GT(heldBack, 0) << "the two counts never differed: the table shows nothing";
    // 384 ticks at 62.5: the keys' double reads 63.99999857, the beat clock 64.
    EXPECT_LT(static_cast<double>(BeatSecondsAt(384)) * 62.5 / 7.5, 64.0);
    EXPECT_EQ(RowPositionAtSeconds(BeatSecondsAt(384), 62.5), 64.0);
}

} // namespace
