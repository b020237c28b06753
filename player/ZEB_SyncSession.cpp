// The sync editor's link in the author mode, over the transport.
#include "player/ZEB_SyncSession.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_BeatGrid.h"
#include "player/ZEB_KeyEditor.h"
#include "player/ZEB_Transport.h"

namespace {
// The transport as the editor moves it.
class TransportTime : public ZEB_SyncTime {
public:
    explicit TransportTime(ZEB_Transport& transport) : transport(transport) {}
    int64_t Row() override { return ZEB_KeyEditor::CursorRowAt(transport.Now()); }
    bool MoveToRow(int64_t row) override { return SeekToRow(transport, row); }
    void Pause(bool paused) override
    {
        // An unchanged state returns early, so that a repeated command writes no further position
        // line.
        if (paused == transport.Paused()) return;
        if (paused)
            transport.Pause();
        else
            transport.Resume();
        transport.LogPosition();
    }
    void Redraw() override { transport.Redraw(); }

private:
    ZEB_Transport& transport;
};
} // namespace

// The tick must lie from 0 to the duration, both included. Otherwise the transport is left
// untouched and the result is false.
bool SeekToRow(ZEB_Transport& transport, int64_t row)
{
    const int32_t tick = FirstTickOfRow(row, MusicTempo);
    if (tick < 0 || tick > transport.Duration()) return false;
    transport.MoveTo(tick);
    return true;
}

ZEB_SyncSession::ZEB_SyncSession(std::string host, uint16_t port, std::FILE* log)
    : link(std::move(host), port, log), keys(log, true)
{
    commands.reserve(ZEB_SyncLink::MaxCommandsPerPoll);
}

void ZEB_SyncSession::SetEngine(ZEB_DemoEngine* engine)
{
    // Without a connection AskTrack ignores these names; the Connected event in Step asks for the
    // names that keys.Connect returns.
    for (const std::string& name : keys.SetEngine(engine)) link.AskTrack(name);
}

// The link's event is handled before the commands, so keys is told of a connection or loss first.
// True means that something arrived or the link changed.
bool ZEB_SyncSession::Step(int32_t nowTicks, ZEB_Transport& transport)
{
    bool changed = false;
    switch (link.Poll(nowTicks, &commands)) {
    case ZEB_SyncLink::Event::Connected:
        for (const std::string& name : keys.Connect(nowTicks)) link.AskTrack(name);
        changed = true;
        break;
    case ZEB_SyncLink::Event::Lost:
        keys.Disconnect();
        changed = true;
        break;
    default:
        break;
    }
    TransportTime time(transport);
    for (const ZEB_Sync::EditorCommand& command : commands) {
        changed = true;
        if (const std::string why = keys.Apply(command, time); !why.empty()) {
            link.Drop(why);
            // Needed here because this Drop happens outside Poll: the next Poll clears its lost
            // mark on entry and would not report the loss.
            keys.Disconnect();
            break;
        }
    }
    // Asked again, as a command may just have ended the link. The row is read after the commands
    // have moved the transport; a negative result sends nothing. A queued row leaves with the next
    // Poll.
    if (link.Connected())
        if (const int64_t row = keys.RowToSend(time.Row()); row >= 0) link.SendRow(static_cast<uint32_t>(row));
    return changed;
}

std::string ZEB_SyncSession::Note(int32_t nowTicks) const
{
    if (!link.Connected()) return "sync: no editor at " + link.Address() + ", trying every second";
    const std::string empty = keys.EmptyTracks(nowTicks);
    return "sync: keys from the editor at " + link.Address() +
           (empty.empty() ? "" : "; it holds no keys for " + empty + " (zebkeys export brings them)");
}
