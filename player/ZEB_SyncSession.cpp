// The sync editor's keys, rows and pauses in the author mode.
#include "player/ZEB_SyncSession.h"

#include "base/ZEB_BeatClock.h"
#include "engine/ZEB_DemoEngine.h"
#include "functions/ZEB_FnctKeys.h"
#include "player/ZEB_KeyEditor.h"
#include "player/ZEB_Transport.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {
constexpr int64_t LastKeyRow = ZEB_KeyTrack::LastRow;

bool SameKey(const ZEB_KeyTrack& track, const ZEB_Key& key)
{
    const int at = track.Find(key.row);
    return at >= 0 && track.Keys()[at].value == key.value && track.Keys()[at].interpolation == key.interpolation;
}

std::string KeyReport(const ZEB_Key& key)
{
    return KeyPosition(key.row) + " " + FormatKeyValue(key.value) + " " + InterpolationName(key.interpolation);
}

bool SameKeys(const ZEB_KeyTrack& a, const ZEB_KeyTrack& b)
{
    if (a.Keys().size() != b.Keys().size()) return false;
    for (const ZEB_Key& key : a.Keys())
        if (!SameKey(b, key)) return false;
    return true;
}
} // namespace

double SyncKeyValue(float value)
{
    char text[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return std::strtod(text, nullptr);
}

void SeekToRow(ZEB_Transport& transport, int64_t row)
{
    const int32_t tick = FirstTickOfRow(row, MusicTempo);
    if (tick >= 0) transport.MoveTo(tick);
}

ZEB_SyncSession::ZEB_SyncSession(std::string host, uint16_t port, std::FILE* log)
    : link(std::move(host), port, log), log(log)
{
    commands.reserve(ZEB_SyncLink::MaxCommandsPerPoll);
}

void ZEB_SyncSession::Say(const std::string& line) const
{
    if (log == nullptr) return;
    std::fprintf(log, "zebplayer: sync: %s\n", line.c_str());
    std::fflush(log);
}

void ZEB_SyncSession::SetEngine(ZEB_DemoEngine* newEngine)
{
    engine = newEngine;
    for (Track& track : tracks) track.functions.clear();
    if (engine == nullptr) return;
    for (int i = 0; i < engine->FunctionCount(); ++i) {
        auto* keys = dynamic_cast<ZEB_FnctKeys*>(engine->Function(i));
        if (keys == nullptr) continue;
        const std::string name = engine->FunctionName(i);
        auto found = std::find_if(tracks.begin(), tracks.end(), [&](const Track& t) { return t.name == name; });
        if (found == tracks.end()) {
            tracks.push_back({name, keys->fileName, {}, keys->Track(), {}, false});
            found = tracks.end() - 1;
            // A track that comes with a reload is asked for at once.
            if (link.Connected() && !connecting) {
                link.AskTrack(name);
                found->editorKeys = true;
            }
        } else if (found->functions.empty()) {
            // The files as this engine read them.
            found->file = keys->fileName;
            found->disk = keys->Track();
        }
        found->functions.push_back(keys);
    }
    for (Track& track : tracks)
        if (track.editorKeys) Publish(track);
}

void ZEB_SyncSession::Publish(Track& track)
{
    const auto shared = std::make_shared<const ZEB_KeyTrack>(track.keys);
    for (ZEB_FnctKeys* function : track.functions) function->SetTrack(shared);
}

void ZEB_SyncSession::Connect()
{
    // Track numbers are the order of asking on this connection: the engine's
    // tracks anew, each file as last read or written carried over.
    std::vector<Track> old;
    old.swap(tracks);
    connecting = true;
    SetEngine(engine);
    connecting = false;
    for (Track& track : tracks) {
        for (const Track& before : old)
            if (before.name == track.name && before.file == track.file) track.disk = before.disk;
        link.AskTrack(track.name);
        track.keys = ZEB_KeyTrack();
        track.editorKeys = true;
        Publish(track);
    }
    sentRow = -1;
}

bool ZEB_SyncSession::Apply(const ZEB_Sync::EditorCommand& command, ZEB_Transport& transport)
{
    switch (command.command) {
    case ZEB_Sync::Command::SetKey:
    case ZEB_Sync::Command::DeleteKey: {
        Track& track = tracks[command.track];
        if (command.row > static_cast<uint32_t>(ZEB_KeyTrack::LastRow)) {
            link.Drop("row " + std::to_string(command.row) + " is past the last row a keys file holds");
            return false;
        }
        const int row = static_cast<int>(command.row);
        const int at = track.keys.Find(row);
        if (command.command == ZEB_Sync::Command::DeleteKey) {
            if (at < 0) return true;
            track.keys.Remove(row);
            Say(track.file + ": " + KeyPosition(row) + " removed");
        } else {
            const ZEB_Key key = {row, SyncKeyValue(command.value),
                                 static_cast<ZEB_Interpolation>(command.interpolation)};
            if (SameKey(track.keys, key)) return true;
            if (at < 0 && track.keys.Keys().size() >= ZEB_KeyTrack::MaxKeys) {
                link.Drop("track " + track.name + " gets more than " + std::to_string(ZEB_KeyTrack::MaxKeys) + " keys");
                return false;
            }
            // A key the file holds, coming back as the editor fills the track, is no change.
            const bool refill = at < 0 && SameKey(track.disk, key);
            track.keys.Set(key);
            if (!refill) Say(track.file + ": " + KeyReport(key));
        }
        Publish(track);
        transport.Redraw();
        return true;
    }
    case ZEB_Sync::Command::SetRow: {
        const int32_t tick = FirstTickOfRow(command.row, MusicTempo);
        if (tick < 0 || tick > transport.Duration()) {
            link.Drop("row " + std::to_string(command.row) + " is past the demo's end");
            return false;
        }
        sentRow = command.row; // the editor is there already
        SeekToRow(transport, command.row);
        return true;
    }
    case ZEB_Sync::Command::Pause:
        if (command.paused == transport.Paused()) return true;
        if (command.paused)
            transport.Pause();
        else
            transport.Resume();
        transport.LogPosition();
        return true;
    case ZEB_Sync::Command::SaveTracks:
        Save();
        return true;
    default:
        return true;
    }
}

void ZEB_SyncSession::Save()
{
    for (Track& track : tracks) {
        if (!track.editorKeys || track.functions.empty()) continue;
        if (SameKeys(track.keys, track.disk)) continue;
        if (track.keys.Keys().empty()) {
            Say(track.file + " kept: the editor's track is empty");
            continue;
        }
        // Where the key editor would write, and never over a file that is not the
        // one read or written last.
        std::string target;
        if (const std::string why = ZEB_FnctKeys::WriteTarget(track.file, &target); !why.empty()) {
            Say(track.file + " not saved: " + why);
            continue;
        }
        ZEB_KeyTrack now;
        std::vector<ZEB_KeysProblem> problems;
        if (!now.Load(target, &problems)) {
            Say(track.file + " not saved: the file on disk does not read as keys" +
                (problems.empty() ? std::string()
                                  : ": line " + std::to_string(problems[0].line) + ": " + problems[0].reason));
            continue;
        }
        if (now.Text() != track.disk.Text()) {
            track.disk = now;
            Say(track.file +
                " not saved: it changed on disk since it was read; read again, save again to write over it");
            continue;
        }
        const ZEB_KeyTrack merged = track.disk.WithKeys(track.keys);
        std::string why;
        if (static_cast<long long>(merged.Text().size()) > ZEB_KeyTrack::MaxFileBytes)
            why = "it would be over the limit of " + std::to_string(ZEB_KeyTrack::MaxFileBytes) + " bytes";
        if (why.empty()) why = merged.Save(target);
        if (!why.empty()) {
            Say(track.file + " not saved: " + why);
            continue;
        }
        track.disk = merged;
        track.keys = merged;
        Publish(track);
        const auto same = [&](const ZEB_KeysWritten& w) { return w.file == track.file; };
        written.erase(std::remove_if(written.begin(), written.end(), same), written.end());
        written.push_back({track.file, std::make_shared<const ZEB_KeyTrack>(merged)});
        Say("saved " + track.file + " (" + std::to_string(merged.Keys().size()) + " keys)");
    }
}

bool ZEB_SyncSession::Step(int32_t nowTicks, ZEB_Transport& transport)
{
    bool changed = false;
    switch (link.Poll(nowTicks, &commands)) {
    case ZEB_SyncLink::Event::Connected:
        connectedAt = nowTicks;
        Connect();
        changed = true;
        break;
    case ZEB_SyncLink::Event::Lost:
        changed = true;
        break;
    default:
        break;
    }
    for (const ZEB_Sync::EditorCommand& command : commands) {
        changed = true;
        if (!Apply(command, transport)) break;
    }
    if (link.Connected()) {
        const int64_t row = ZEB_KeyEditor::CursorRowAt(transport.Now());
        if (row != sentRow) {
            link.SendRow(static_cast<uint32_t>(row));
            sentRow = row;
        }
    }
    return changed;
}

std::string ZEB_SyncSession::Note(int32_t nowTicks) const
{
    if (!link.Connected()) return "sync: no editor at " + link.Address() + ", trying every second";
    std::string note = "sync: keys from the editor at " + link.Address();
    if (static_cast<uint32_t>(nowTicks) - static_cast<uint32_t>(connectedAt) < static_cast<uint32_t>(FillTicks))
        return note;
    std::string empty;
    for (const Track& track : tracks) {
        if (!track.editorKeys || track.functions.empty() || !track.keys.Keys().empty() || track.disk.Keys().empty())
            continue;
        empty += (empty.empty() ? "" : ", ") + track.file;
    }
    if (!empty.empty()) note += "; it holds no keys for " + empty + " (zebkeys export brings them)";
    return note;
}

std::vector<ZEB_KeysWritten> ZEB_SyncSession::TakeWritten()
{
    std::vector<ZEB_KeysWritten> files;
    files.swap(written);
    return files;
}
