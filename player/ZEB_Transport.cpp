// The author mode's time control.
#include "player/ZEB_Transport.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_Soundtrack.h"
#include "engine/ZEB_DemoEngine.h"
#include "startup/ZEB_Demo.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int RowsPerPattern = 64;
} // namespace

int64_t RowIndexAt(int32_t ticks)
{
    const BeatPosition position = BeatPositionAt(static_cast<uint32_t>(ticks));
    return static_cast<int64_t>(position.pattern) * RowsPerPattern + position.row;
}

int32_t FirstTickOfRow(int64_t rowIndex)
{
    if (rowIndex <= 0) return 0;
    if (!(MusicTempo > 0.0)) return -1;
    // rows = seconds x tempo x 8 / 60: start a little before the estimate and walk
    // forward with the clock's own arithmetic, which rounds in single precision.
    const double estimate = static_cast<double>(rowIndex) * 60.0 * TicksPerSecond / (MusicTempo * 8.0);
    if (!(estimate < 2.0e9)) return -1;
    int64_t tick = static_cast<int64_t>(std::floor(estimate)) - 2;
    if (tick < 0) tick = 0;
    for (; tick < INT32_MAX; ++tick)
        if (RowIndexAt(static_cast<int32_t>(tick)) >= rowIndex) return static_cast<int32_t>(tick);
    return -1;
}

int32_t FollowSound(ZEB_DemoEngine* engine, ZEB_Soundtrack* soundtrack)
{
    int32_t heard = 0;
    if (soundtrack == nullptr || !soundtrack->HeardTicks(&heard)) return 0;
    const int32_t apart = static_cast<int32_t>(static_cast<uint32_t>(heard) -
                                               static_cast<uint32_t>(engine->TimeTicks()));
    if (apart >= -MaxSoundDriftTicks && apart <= MaxSoundDriftTicks) return 0;
    SetDemoTime(*engine, heard, nullptr);
    return apart;
}

ZEB_Transport::ZEB_Transport(ZEB_DemoEngine* engine, ZEB_Soundtrack* soundtrack, int32_t durationTicks)
    : engine(engine), soundtrack(soundtrack), durationTicks(durationTicks < 0 ? 0 : durationTicks)
{
    // Beat time is demo time from here on, with or without a soundtrack.
    SetDemoTime(*engine, engine->TimeTicks(), nullptr);
}

int32_t ZEB_Transport::Now() const
{
    return paused ? pausedAt : engine->TimeTicks();
}

void ZEB_Transport::Anchor(int32_t ticks)
{
    SetDemoTime(*engine, ticks, paused ? nullptr : soundtrack);
}

void ZEB_Transport::MoveTo(int32_t ticks)
{
    Seek(ticks);
    LogPosition();
}

void ZEB_Transport::Scrub(int32_t ticks)
{
    if (ticks < 0) ticks = 0;
    if (ticks > durationTicks) ticks = durationTicks;
    if (!scrubbing && !paused && soundtrack != nullptr) soundtrack->Pause();
    scrubbing = true;
    if (paused) {
        pausedAt = ticks;
        redraw = true;
    }
    SetDemoTime(*engine, ticks, nullptr);
}

void ZEB_Transport::EndScrub()
{
    if (!scrubbing) return;
    scrubbing = false;
    MoveTo(Now());
}

void ZEB_Transport::LogPosition() const
{
    if (log == nullptr) return;
    const int32_t now = Now();
    const BeatPosition beat = BeatPositionAt(static_cast<uint32_t>(now));
    std::fprintf(log, "zebplayer: at %.2f s, pattern %d row %d\n", static_cast<double>(now) / TicksPerSecond,
                 beat.pattern, beat.row);
    std::fflush(log);
}

void ZEB_Transport::Pause()
{
    atEnd = false;
    if (paused) return;
    pausedAt = engine->TimeTicks();
    paused = true;
    if (soundtrack != nullptr) soundtrack->Pause();
}

void ZEB_Transport::Resume()
{
    atEnd = false;
    if (!paused) return;
    paused = false;
    Anchor(pausedAt);
}

void ZEB_Transport::Seek(int32_t ticks)
{
    if (ticks < 0) ticks = 0;
    if (ticks > durationTicks) ticks = durationTicks;
    // Before the end, a move plays on as before the end came.
    if (atEnd && ticks < durationTicks) {
        atEnd = false;
        paused = false;
    }
    if (paused) {
        pausedAt = ticks;
        redraw = true;
    }
    Anchor(ticks);
}

void ZEB_Transport::SetLoop(int32_t in, int32_t out, bool on)
{
    loopIn = in < 0 ? -1 : in;
    loopOut = out < 0 ? -1 : out;
    looping = on && loopIn >= 0 && loopIn < loopOut;
}

void ZEB_Transport::SetBookmarks(std::vector<int64_t> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    bookmarks = std::move(rows);
}

bool ZEB_Transport::HandleKey(DisplayKey key)
{
    const int32_t now = Now();
    const int64_t row = RowIndexAt(now);
    const int64_t pattern = row / RowsPerPattern;
    int32_t target = -1;
    switch (key) {
    case DisplayKey::P:
        if (paused) {
            Resume();
        } else {
            Pause();
            LogPosition();
        }
        return true;
    case DisplayKey::Left:
        MoveTo(now - TicksPerSecond);
        return true;
    case DisplayKey::Right:
        MoveTo(now + TicksPerSecond);
        return true;
    case DisplayKey::Home:
        MoveTo(0);
        return true;
    case DisplayKey::PageUp: target = FirstTickOfRow((pattern - 1) * RowsPerPattern); break;
    case DisplayKey::PageDown: target = FirstTickOfRow((pattern + 1) * RowsPerPattern); break;
    case DisplayKey::Up:
        if (!paused) return true;
        target = FirstTickOfRow(row - 1);
        break;
    case DisplayKey::Down:
        if (!paused) return true;
        target = FirstTickOfRow(row + 1);
        break;
    case DisplayKey::I:
        loopIn = now;
        looping = looping && loopIn < loopOut;
        return true;
    case DisplayKey::O:
        loopOut = now;
        looping = looping && loopIn < loopOut;
        return true;
    case DisplayKey::L:
        looping = !looping && loopIn >= 0 && loopIn < loopOut;
        return true;
    case DisplayKey::B: {
        const auto at = std::lower_bound(bookmarks.begin(), bookmarks.end(), row);
        const bool set = at == bookmarks.end() || *at != row;
        if (set)
            bookmarks.insert(at, row);
        else
            bookmarks.erase(at);
        if (log != nullptr)
            std::fprintf(log, "zebplayer: bookmark %s at pattern %lld row %lld\n", set ? "set" : "cleared",
                         static_cast<long long>(pattern), static_cast<long long>(row % RowsPerPattern));
        return true;
    }
    case DisplayKey::Comma: {
        const auto before = std::lower_bound(bookmarks.begin(), bookmarks.end(), row);
        if (before != bookmarks.begin()) target = FirstTickOfRow(*(before - 1));
        if (target < 0) return true;
        break;
    }
    case DisplayKey::Period: {
        const auto after = std::upper_bound(bookmarks.begin(), bookmarks.end(), row);
        if (after != bookmarks.end()) target = FirstTickOfRow(*after);
        if (target < 0) return true;
        break;
    }
    default:
        return false;
    }
    if (target >= 0) MoveTo(target);
    return true;
}

bool ZEB_Transport::BeforeFrame()
{
    if (!paused) {
        if (const int32_t drift = FollowSound(engine, soundtrack)) soundDrift = drift;
        const int32_t now = engine->TimeTicks();
        if (looping && now >= loopOut) {
            Seek(loopIn);
        } else if (now > durationTicks) {
            // The last frame of the demo stays on screen.
            Pause();
            atEnd = true;
            pausedAt = durationTicks;
            redraw = true;
        }
    }
    if (!paused) return true;
    if (!redraw) return false;
    redraw = false;
    // The frame of the paused time, with the beat clock at the same tick.
    SetDemoTime(*engine, pausedAt, nullptr);
    return true;
}
