// The author mode's time control.
#include "player/ZEB_Transport.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_Soundtrack.h"
#include "engine/ZEB_DemoEngine.h"
#include "startup/ZEB_Demo.h"

#include <algorithm>

// Keeps the engine's time, the beat clock and the sound on one tick while the author pauses,
// seeks, scrubs and loops. Moves end in Anchor, which sets the clocks and, unless paused, restarts
// the sound and begins a wait for it to be heard. BeforeFrame, run before each frame, serves that
// wait or follows the sound's drift, and only then checks the loop and the end. While paused,
// pausedAt is the time that counts and the engine is set back to it for each frame drawn.
int32_t FollowSound(ZEB_DemoEngine* engine, ZEB_Soundtrack* soundtrack)
{
    int32_t heard = 0;
    if (soundtrack == nullptr || !soundtrack->HeardTicks(&heard)) return 0;
    // Subtracted unsigned, where wrapping is defined, then read as signed: heard 98 against 100
    // gives -2, which moves the clock, while -1 is let pass.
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
    // The soundtrack has just started: the clock starts with its first sound.
    WaitForSound(engine->TimeTicks());
}

void ZEB_Transport::WaitForSound(int32_t ticks)
{
    if (soundtrack == nullptr) return;
    // Set only with a soundtrack, which is why HoldForSound may use the pointer once it sees a
    // tick here.
    waitingAt = ticks;
    waitingSince = TickCount();
}

bool ZEB_Transport::HoldForSound()
{
    if (waitingAt < 0) return false;
    const bool waited = TicksSince(waitingSince) >= static_cast<uint32_t>(MaxSoundWaitTicks);
    if (!waited && soundtrack->SoundComing()) {
        // The engine's clock runs on between frames, so it is set back each time for as long as
        // the wait lasts.
        SetDemoTime(*engine, waitingAt, nullptr);
        return true;
    }
    // The first sound heard: the clock starts from it. Or none came in time, and
    // the picture goes on as the sound lets it.
    int32_t heard = 0;
    if (!waited && soundtrack->HeardTicks(&heard)) SetDemoTime(*engine, heard, nullptr);
    waitingAt = -1;
    return false;
}

int32_t ZEB_Transport::Now() const
{
    return paused ? pausedAt : engine->TimeTicks();
}

void ZEB_Transport::Anchor(int32_t ticks)
{
    // A paused transport passes no soundtrack, so a seek does not start the sound.
    SetDemoTime(*engine, ticks, paused ? nullptr : soundtrack);
    if (paused)
        waitingAt = -1;
    else
        WaitForSound(ticks);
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
    // Only the first Scrub of a drag pauses the sound; later ones find scrubbing set.
    if (!scrubbing && !paused && soundtrack != nullptr) soundtrack->Pause();
    scrubbing = true;
    // Now() reads pausedAt while paused, so it has to move along with the engine.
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
    // Through MoveTo the sound, if running, starts again at the tick where the drag stopped.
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
    // Cleared even when already paused: a pause asked for at the end becomes the author's own, and
    // a later seek then stays paused.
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
    // Before Anchor, which hands over the soundtrack only when not paused.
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
    // An unset out point is -1 and so never beyond the in point. Points in the wrong order are
    // kept, with the loop off.
    looping = on && loopIn >= 0 && loopIn < loopOut;
}

void ZEB_Transport::SetBookmarks(std::vector<int64_t> rows)
{
    // Sorted first, as unique drops only neighbours and the key searches need the order: 70, 5, 70
    // becomes 5, 70.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    bookmarks = std::move(rows);
}

bool ZEB_Transport::HandleKey(DisplayKey key)
{
    const int32_t now = Now();
    const int64_t row = RowIndexAt(static_cast<uint32_t>(now), MusicTempo);
    const int64_t pattern = PatternOfRow(row);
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
    case DisplayKey::PageUp:
        target = PatternStartTick(pattern - 1, MusicTempo);
        break;
    case DisplayKey::PageDown:
        target = PatternStartTick(pattern + 1, MusicTempo);
        break;
    case DisplayKey::Up:
        // While playing the key is taken but does nothing.
        if (!paused) return true;
        target = FirstTickOfRow(row - 1, MusicTempo);
        break;
    case DisplayKey::Down:
        if (!paused) return true;
        target = FirstTickOfRow(row + 1, MusicTempo);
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
        // The first bookmark not before this row: either the one to clear, or the place where
        // inserting keeps the order.
        const auto at = std::lower_bound(bookmarks.begin(), bookmarks.end(), row);
        const bool set = at == bookmarks.end() || *at != row;
        if (set)
            bookmarks.insert(at, row);
        else
            bookmarks.erase(at);
        if (log != nullptr)
            std::fprintf(log, "zebplayer: bookmark %s at pattern %lld row %lld\n", set ? "set" : "cleared",
                         static_cast<long long>(pattern), static_cast<long long>(RowInPattern(row)));
        return true;
    }
    case DisplayKey::Comma: {
        // Strictly before the current row, even when standing on a bookmark: with 64 and 128 set,
        // comma at 128 goes to 64.
        const auto before = std::lower_bound(bookmarks.begin(), bookmarks.end(), row);
        if (before != bookmarks.begin()) target = FirstTickOfRow(*(before - 1), MusicTempo);
        if (target < 0) return true;
        break;
    }
    case DisplayKey::Period: {
        // The upper bound skips a bookmark on the current row, which would otherwise hold the step
        // in place.
        const auto after = std::upper_bound(bookmarks.begin(), bookmarks.end(), row);
        if (after != bookmarks.end()) target = FirstTickOfRow(*after, MusicTempo);
        if (target < 0) return true;
        break;
    }
    default:
        return false;
    }
    // A negative target means there is nowhere to go; the key still counts as used.
    if (target >= 0) MoveTo(target);
    return true;
}

bool ZEB_Transport::BeforeFrame()
{
    if (!paused) {
        // Drift adds up until TakeSoundDrift collects it; the jump that ends a wait is not
        // counted.
        if (!HoldForSound()) soundDrift += FollowSound(engine, soundtrack);
        const int32_t now = engine->TimeTicks();
        // Tested before the end, so a loop whose out point is the demo's last tick wraps instead
        // of pausing.
        if (looping && now >= loopOut) {
            Seek(loopIn);
        } else if (now > durationTicks) {
            // The last frame of the demo stays on screen.
            Pause();
            // After Pause(), which clears this flag and sets pausedAt to the engine's time,
            // already past the end.
            atEnd = true;
            pausedAt = durationTicks;
            redraw = true;
        }
    }
    // Asked again because the end of the demo may have paused just above.
    if (!paused) return true;
    if (!redraw) return false;
    redraw = false;
    // The frame of the paused time, with the beat clock at the same tick.
    SetDemoTime(*engine, pausedAt, nullptr);
    return true;
}
