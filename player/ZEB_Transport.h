// The author mode's time control: pause, seek, row and pattern steps and a loop,
// over three verbs of the engine (where are we, go to a time) and two of the
// soundtrack (pause, play from a time). Every move goes through SetDemoTime
// (startup/ZEB_Demo.h): after it the engine time, the demo stopwatch, the beat
// clock's zero (MusicStartTick) and the sound all name the same tick. The boxes
// keep their state across a move.
#pragma once

#include "display/ZEB_Display.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class ZEB_DemoEngine;
class ZEB_Soundtrack;

// How far apart, in ticks, the sound heard and the picture's clock may drift
// before the clock follows the sound: one frame.
constexpr int32_t MaxSoundDriftTicks = 1;
// When the sound heard and the engine's time are more than MaxSoundDriftTicks
// apart (a dropout of the device, a device that plays fast or slow), moves the
// engine's time and the beat clock to the sound's tick, as a seek does, the sound
// left as it is. Returns the sound's tick less the picture's when it moved them,
// else 0 (also without a soundtrack, or while none is heard).
int32_t FollowSound(ZEB_DemoEngine* engine, ZEB_Soundtrack* soundtrack);
// After the sound starts or moves, the longest the picture waits at its tick for
// the first of it to be heard (a device that never plays): 3 s, more than a sound
// server takes to start a stream.
constexpr int32_t MaxSoundWaitTicks = 150;

class ZEB_Transport {
public:
    // engine: started (StartSeekable); soundtrack: the installed one, or null.
    // Demo time runs from 0 to durationTicks, where the transport pauses. Anchors
    // the beat clock to the engine time.
    ZEB_Transport(ZEB_DemoEngine* engine, ZEB_Soundtrack* soundtrack, int32_t durationTicks);

    // A reload's new engine, which has taken over the old one's time.
    void SetEngine(ZEB_DemoEngine* engine) { this->engine = engine; }
    void SetDuration(int32_t ticks) { durationTicks = ticks < 0 ? 0 : ticks; }

    // Where we are, in ticks.
    int32_t Now() const;
    bool Paused() const { return paused; }
    // Paused by the end of the demo, not by the author: a move before the end
    // plays on.
    bool AtEnd() const { return atEnd; }
    int32_t Duration() const { return durationTicks; }

    void Pause();
    void Resume();
    // Moves to ticks, clamped to 0 .. duration; a paused transport stays paused
    // and shows the frame of that time, unless only the end of the demo paused it.
    void Seek(int32_t ticks);
    // An author's move: Seek, then the log line.
    void MoveTo(int32_t ticks);

    // A drag along the timeline: the picture follows every Scrub while the sound
    // holds still, and the sound follows at EndScrub, which is logged as a move.
    void Scrub(int32_t ticks);
    void EndScrub();
    bool Scrubbing() const { return scrubbing; }

    // Where the author's moves and pauses are written, one line each:
    // "zebplayer: at S.SS s, pattern P row R". Null (the default): nowhere.
    void SetLog(std::FILE* file) { log = file; }
    void LogPosition() const;

    // The loop: in and out points (-1 until set) and whether it is on. It only
    // turns on with in before out.
    int32_t LoopIn() const { return loopIn; }
    int32_t LoopOut() const { return loopOut; }
    bool Looping() const { return looping; }
    // The loop as a state file kept it: in and out points (-1: not set), on only
    // with in before out.
    void SetLoop(int32_t in, int32_t out, bool on);

    // The bookmarks: rows (pattern x 64 + row), in order. B sets or clears one at
    // the current row; comma and period move to the one before, after.
    const std::vector<int64_t>& Bookmarks() const { return bookmarks; }
    void SetBookmarks(std::vector<int64_t> rows);

    // Acts on an author-mode key; false for a key it does not use. Moves and pauses
    // are logged. P pause; Left,
    // Right a second; Page Up, Page Down a pattern (to the start of the one before
    // or after); Home the start; Up, Down a row while paused; I, O loop points at
    // the current time; L the loop on and off; B, comma and period the bookmarks.
    bool HandleKey(DisplayKey key);

    // Call before each frame: after the sound started or moved, holds the picture
    // at its tick until the device plays the first of it and then takes the
    // clock from the sound heard, without counting it as a move (at most
    // MaxSoundWaitTicks); from then on keeps the picture with the sound (FollowSound),
    // wraps the loop, pauses at the end of the demo, and while paused holds the
    // engine at the paused time. True when a frame must be rendered (running, or
    // paused after a move).
    bool BeforeFrame();
    // The clock's last move to follow the sound (FollowSound's result), once; 0
    // when there was none since the last call.
    int32_t TakeSoundDrift()
    {
        const int32_t drift = soundDrift;
        soundDrift = 0;
        return drift;
    }
    // Asks for one frame while paused (after a reload).
    void Redraw() { redraw = true; }

private:
    // Engine time, beat clock and (unless paused) sound at ticks, now.
    void Anchor(int32_t ticks);
    // The picture waits at ticks for the sound, which has just started from there.
    void WaitForSound(int32_t ticks);
    // While waiting: holds the engine at the tick waited at and returns true, or
    // ends the wait, the clock taken from the first sound heard.
    bool HoldForSound();

    ZEB_DemoEngine* engine;
    ZEB_Soundtrack* soundtrack;
    int32_t durationTicks;
    bool paused = false;
    bool atEnd = false;
    int32_t pausedAt = 0;
    bool redraw = false;
    int32_t loopIn = -1;
    int32_t loopOut = -1;
    bool looping = false;
    int32_t soundDrift = 0;
    int32_t waitingAt = -1;   // the tick held until the sound is heard, or -1
    int32_t waitingSince = 0; // TickCount() when the wait began
    bool scrubbing = false;
    std::vector<int64_t> bookmarks;
    std::FILE* log = nullptr;
};
