// The page's side of a sync editor over a WebSocket: player.js carries the
// messages (the greeting as text, each command as one binary message) and the
// sound; here the editor's commands go to the demo's tracks (ZEB_SyncKeys), and
// the editor's moves and pauses to the demo's time, as in the author mode.
#include "ZEB_WebDemo.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_BeatGrid.h"
#include "base/ZEB_SyncProtocol.h"
#include "engine/ZEB_DemoEngine.h"
#include "startup/ZEB_Demo.h"
#include "startup/ZEB_SyncKeys.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <emscripten/emscripten.h>
#include <string>
#include <vector>

namespace {

// A message holds one command; anything longer is refused before it is read.
constexpr int MaxMessageBytes = 64;

// The demo's time as the editor moves it. The sound is the page's: soundFrom says
// where it must play from after a move (-1: as it is; -2: stopped).
class WebTime : public ZEB_SyncTime {
public:
    int64_t Row() override { return RowIndexAt(static_cast<uint32_t>(Now()), MusicTempo); }
    bool MoveToRow(int64_t row) override
    {
        const int32_t tick = FirstTickOfRow(row, MusicTempo);
        if (tick < 0 || tick > DemoLastTick()) return false;
        if (paused) pausedAt = tick;
        SetDemoTime(*DemoEngine, tick, nullptr);
        if (!paused) soundFrom = tick * SecondsPerTick;
        Log();
        return true;
    }
    void Pause(bool pause) override
    {
        if (pause == paused) return;
        if (pause)
            pausedAt = Now();
        else
            SetDemoTime(*DemoEngine, pausedAt, nullptr);
        paused = pause;
        soundFrom = paused ? -2.0 : pausedAt * SecondsPerTick;
        Log();
    }
    void Redraw() override {} // the page draws every frame

    // Before each frame: a paused demo stays at its time.
    void Hold()
    {
        if (paused) SetDemoTime(*DemoEngine, pausedAt, nullptr);
    }
    int32_t Now() const { return paused ? pausedAt : DemoEngine->TimeTicks(); }
    void Log() const
    {
        const BeatPosition at = BeatPositionAt(static_cast<uint32_t>(Now()));
        std::fprintf(stderr, "zebplayer: at %.2f s, pattern %d row %d\n", static_cast<double>(Now()) / TicksPerSecond,
                     at.pattern, at.row);
    }

    bool paused = false;
    int32_t pausedAt = 0;
    double soundFrom = -1.0;
};

WebTime Time;
ZEB_SyncKeys* Keys = nullptr;
bool Greeted = false;
uint8_t Incoming[MaxMessageBytes];
std::deque<std::vector<uint8_t>> Outgoing;
std::vector<uint8_t> Sending;
std::string Why;

void Ask(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        std::vector<uint8_t> command;
        ZEB_Sync::AppendGetTrack(name, &command);
        Outgoing.push_back(std::move(command));
    }
}

} // namespace

extern "C" {

// A new WebSocket to the editor, before its greeting: the greeting the page sends
// as text.
EMSCRIPTEN_KEEPALIVE const char* ZebWebSyncGreeting()
{
    if (Keys == nullptr) {
        Keys = new ZEB_SyncKeys(stderr, false);
        Keys->SetEngine(DemoEngine);
    }
    Greeted = false;
    Outgoing.clear();
    static const std::string greeting(ZEB_Sync::DemoGreeting);
    return greeting.c_str();
}

// Where the page puts a binary message, MaxMessageBytes at most.
EMSCRIPTEN_KEEPALIVE uint8_t* ZebWebSyncInput()
{
    return Incoming;
}
EMSCRIPTEN_KEEPALIVE int ZebWebSyncInputBytes()
{
    return MaxMessageBytes;
}

// One binary message of size bytes at ZebWebSyncInput (size may say more than it
// holds: such a message is refused). 0: done; 1: the editor greeted, connected;
// -1: the connection must end (ZebWebSyncWhy says why).
EMSCRIPTEN_KEEPALIVE int ZebWebSyncReceive(int size)
{
    Why.clear();
    if (Keys == nullptr) return 0;
    if (size > MaxMessageBytes) {
        Why = "a message of " + std::to_string(size) + " bytes holds more than a command";
    } else if (!Greeted) {
        bool complete = false;
        if (!ZEB_Sync::ReadsAsEditorGreeting(Incoming, static_cast<size_t>(size), &complete) || !complete ||
            size != static_cast<int>(ZEB_Sync::EditorGreeting.size())) {
            Why = "its greeting is not \"hello, demo!\"";
        } else {
            Greeted = true;
            Ask(Keys->Connect(WebClock.Ticks()));
            return 1;
        }
    } else {
        ZEB_Sync::EditorCommand command;
        size_t used = 0;
        const ZEB_Sync::Decoded decoded = ZEB_Sync::DecodeEditorCommand(Incoming, static_cast<size_t>(size),
                                                                        static_cast<uint32_t>(Keys->TracksAsked()),
                                                                        &command, &used, &Why);
        if (decoded == ZEB_Sync::Decoded::NeedMore)
            Why = "a message holds half a command";
        else if (decoded == ZEB_Sync::Decoded::Command && used != static_cast<size_t>(size))
            Why = "a message holds more than one command";
        else if (decoded == ZEB_Sync::Decoded::Command)
            Why = Keys->Apply(command, Time);
    }
    if (Why.empty()) return 0;
    std::fprintf(stderr, "zebplayer: sync: dropped the editor: %s\n", Why.c_str());
    Greeted = false;
    Keys->Disconnect();
    return -1;
}

EMSCRIPTEN_KEEPALIVE const char* ZebWebSyncWhy()
{
    return Why.c_str();
}

// The WebSocket has closed: the keys stay as they are.
EMSCRIPTEN_KEEPALIVE void ZebWebSyncLost()
{
    Greeted = false;
    if (Keys != nullptr) Keys->Disconnect();
}

// Before each frame: holds a paused demo at its time, and queues the row when it
// changed. Returns where the sound must play from after the editor's last move,
// in demo seconds, -2 when it must stop, -1 when it is as it was.
EMSCRIPTEN_KEEPALIVE double ZebWebSyncBeforeFrame()
{
    if (Keys == nullptr) return -1.0;
    Time.Hold();
    if (Greeted)
        if (const int64_t row = Keys->RowToSend(Time.Row()); row >= 0) {
            std::vector<uint8_t> command;
            ZEB_Sync::AppendSetRow(static_cast<uint32_t>(row), &command);
            Outgoing.push_back(std::move(command));
        }
    const double from = Time.soundFrom;
    Time.soundFrom = -1.0;
    return from;
}

// The next command for the editor, one binary message: its size (0: none) and
// then its bytes at ZebWebSyncOutput.
EMSCRIPTEN_KEEPALIVE int ZebWebSyncNext()
{
    if (Outgoing.empty()) return 0;
    Sending = std::move(Outgoing.front());
    Outgoing.pop_front();
    return static_cast<int>(Sending.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* ZebWebSyncOutput()
{
    return Sending.data();
}

// The row the demo shows (pattern x 64 + row).
EMSCRIPTEN_KEEPALIVE int ZebWebSyncRow()
{
    return static_cast<int>(Time.Row());
}

// Whether the editor holds the demo paused.
EMSCRIPTEN_KEEPALIVE int ZebWebSyncPaused()
{
    return Time.paused ? 1 : 0;
}

} // extern "C"
