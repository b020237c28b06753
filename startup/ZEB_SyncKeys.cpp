// A sync editor's tracks: the keys in memory, the editor's moves, the save.
#include "startup/ZEB_SyncKeys.h"

#include "engine/ZEB_DemoEngine.h"
#include "functions/ZEB_FnctKeys.h"

#include <algorithm>
#include <memory>

namespace {
// Equal means the same row, value and interpolation, compared exactly. A row the track does not
// hold gives a negative index and so false.
bool SameKey(const ZEB_KeyTrack& track, const ZEB_Key& key)
{
    const int at = track.Find(key.row);
    return at >= 0 && track.Keys()[at].value == key.value && track.Keys()[at].interpolation == key.interpolation;
}

std::string KeyReport(const ZEB_Key& key)
{
    return KeyPosition(key.row) + " " + FormatKeyValue(key.value) + " " + InterpolationName(key.interpolation);
}

// With equal sizes, finding each key of a in b is enough, as long as a track holds a row only
// once; the reverse search is not needed.
bool SameKeys(const ZEB_KeyTrack& a, const ZEB_KeyTrack& b)
{
    if (a.Keys().size() != b.Keys().size()) return false;
    for (const ZEB_Key& key : a.Keys())
        if (!SameKey(b, key)) return false;
    return true;
}
} // namespace

void ZEB_SyncKeys::Say(const std::string& line) const
{
    if (log == nullptr) return;
    std::fprintf(log, "zebplayer: sync: %s\n", line.c_str());
    std::fflush(log);
}

std::vector<std::string> ZEB_SyncKeys::SetEngine(ZEB_DemoEngine* newEngine)
{
    engine = newEngine;
    std::vector<std::string> ask;
    // The function pointers belong to the previous engine, so they go before anything else. The
    // tracks themselves stay, even those the new engine no longer has, because their index is the
    // number the editor uses for them.
    for (Track& track : tracks) track.functions.clear();
    if (engine == nullptr) return ask;
    for (int i = 0; i < engine->FunctionCount(); ++i) {
        auto* keys = dynamic_cast<ZEB_FnctKeys*>(engine->Function(i));
        if (keys == nullptr) continue;
        const std::string name = engine->FunctionName(i);
        // Functions are grouped by name: several with the same name share one track, and the first
        // of them supplies its file and disk keys.
        auto found = std::find_if(tracks.begin(), tracks.end(), [&](const Track& t) { return t.name == name; });
        if (found == tracks.end()) {
            tracks.push_back({name, keys->fileName, {}, keys->Track(), {}, false});
            // push_back may move the whole vector, which makes the old iterator useless, so it is
            // taken anew.
            found = tracks.end() - 1;
            // A track that comes with a reload is asked for at once.
            if (connected) {
                ask.push_back(name);
                found->editorKeys = true;
            }
        } else if (found->functions.empty()) {
            // The files as this engine read them.
            found->file = keys->fileName;
            found->disk = keys->Track();
        }
        found->functions.push_back(keys);
    }
    // Fresh functions come with the keys of their files. Tracks the editor has taken over get its
    // keys put back, so a reload does not undo unsaved edits.
    for (Track& track : tracks)
        if (track.editorKeys) Publish(track);
    return ask;
}

void ZEB_SyncKeys::Publish(Track& track)
{
    // The functions share one constant copy, so later edits to track.keys reach them only through
    // another Publish.
    const auto shared = std::make_shared<const ZEB_KeyTrack>(track.keys);
    for (ZEB_FnctKeys* function : track.functions) function->SetTrack(shared);
}

std::vector<std::string> ZEB_SyncKeys::Connect(int32_t nowTicks)
{
    // Track numbers are the order of asking on this connection: the engine's
    // tracks anew, each file as last read or written carried over.
    std::vector<Track> old;
    old.swap(tracks);
    // While this is false, SetEngine neither asks for tracks nor marks them as the editor's; the
    // loop below does both for the whole new list.
    connected = false;
    SetEngine(engine);
    connected = true;
    connectedAt = nowTicks;
    std::vector<std::string> ask;
    for (Track& track : tracks) {
        // What SetEngine has just stored as disk may be keys the editor published earlier, not the
        // file's. The old record is therefore kept when name and file both match, or Save would
        // compare the file with the wrong text.
        for (const Track& before : old)
            if (before.name == track.name && before.file == track.file) track.disk = before.disk;
        ask.push_back(track.name);
        // The track starts empty and is published so; the functions have no keys from it until the
        // editor sends them.
        track.keys = ZEB_KeyTrack();
        track.editorKeys = true;
        Publish(track);
    }
    // No row has been sent on this connection, so the next RowToSend passes on any row from 0 up.
    sentRow = -1;
    return ask;
}

// Returns an empty string when the command was carried out or changed nothing, otherwise the
// reason it was refused.
std::string ZEB_SyncKeys::Apply(const ZEB_Sync::EditorCommand& command, ZEB_SyncTime& time)
{
    switch (command.command) {
    case ZEB_Sync::Command::SetKey:
    case ZEB_Sync::Command::DeleteKey: {
        if (command.track >= tracks.size()) return "track " + std::to_string(command.track) + " was never asked for";
        Track& track = tracks[command.track];
        // Compared while still unsigned; a huge row cast to int first could turn negative and slip
        // past the limit.
        if (command.row > static_cast<uint32_t>(ZEB_KeyTrack::LastRow))
            return "row " + std::to_string(command.row) + " is past the last row a keys file holds";
        const int row = static_cast<int>(command.row);
        const int at = track.keys.Find(row);
        if (command.command == ZEB_Sync::Command::DeleteKey) {
            if (at < 0) return "";
            track.keys.Remove(row);
            Say(track.file + ": " + KeyPosition(row) + " removed");
        } else {
            const ZEB_Key key = {row, ZEB_Sync::KeyValueOf(command.value),
                                 static_cast<ZEB_Interpolation>(command.interpolation)};
            if (SameKey(track.keys, key)) return "";
            // The limit counts only for a new row. Changing a key on a row already held does not
            // make a full track longer.
            if (at < 0 && track.keys.Keys().size() >= ZEB_KeyTrack::MaxKeys)
                return "track " + track.name + " gets more than " + std::to_string(ZEB_KeyTrack::MaxKeys) + " keys";
            // A key the file holds, coming back as the editor fills the track, is no change.
            const bool refill = at < 0 && SameKey(track.disk, key);
            track.keys.Set(key);
            if (!refill) Say(track.file + ": " + KeyReport(key));
        }
        // The keys are published before the redraw is asked for, so the new picture is computed
        // from them. Commands that changed nothing have returned above and cause no redraw.
        Publish(track);
        time.Redraw();
        return "";
    }
    case ZEB_Sync::Command::SetRow:
        if (!time.MoveToRow(command.row)) return "row " + std::to_string(command.row) + " is past the demo's end";
        sentRow = command.row; // the editor is there already
        return "";
    case ZEB_Sync::Command::Pause:
        time.Pause(command.paused);
        return "";
    case ZEB_Sync::Command::SaveTracks:
        Save();
        return "";
    default:
        return "";
    }
}

// Each track is handled on its own: one that cannot be saved is logged and skipped, and the rest
// still go ahead.
void ZEB_SyncKeys::Save()
{
    if (!saves) {
        Say("the tracks are not saved here: save them in the editor's project, and zebkeys import brings them");
        return;
    }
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
            // The file as it is now becomes the known one, so this save is refused but the next
            // passes the comparison and merges the editor's keys into the changed text.
            track.disk = now;
            Say(track.file +
                " not saved: it changed on disk since it was read; read again, save again to write over it");
            continue;
        }
        // The new text is built from the file's last known content with the editor's keys put in.
        const ZEB_KeyTrack merged = track.disk.WithKeys(track.keys);
        std::string why;
        if (static_cast<long long>(merged.Text().size()) > ZEB_KeyTrack::MaxFileBytes)
            why = "it would be over the limit of " + std::to_string(ZEB_KeyTrack::MaxFileBytes) + " bytes";
        // Writes only when the size check found nothing; from here why holds either reason.
        if (why.empty()) why = merged.Save(target);
        if (!why.empty()) {
            Say(track.file + " not saved: " + why);
            continue;
        }
        // Reached only after a successful write. With disk and keys both equal to what was
        // written, the next Save finds no difference and skips the track.
        track.disk = merged;
        track.keys = merged;
        Publish(track);
        const auto same = [&](const ZEB_KeysWritten& w) { return w.file == track.file; };
        // An earlier entry for the same file is dropped, so TakeWritten hands out one entry for a
        // file, with its latest keys.
        written.erase(std::remove_if(written.begin(), written.end(), same), written.end());
        written.push_back({track.file, std::make_shared<const ZEB_KeyTrack>(merged)});
        Say("saved " + track.file + " (" + std::to_string(merged.Keys().size()) + " keys)");
    }
}

int64_t ZEB_SyncKeys::RowToSend(int64_t row)
{
    // A row equal to the last one exchanged is not sent. Since SetRow stores the editor's own row
    // in sentRow, its moves are not echoed back.
    if (!connected || row == sentRow) return -1;
    sentRow = row;
    return row;
}

std::string ZEB_SyncKeys::EmptyTracks(int32_t nowTicks) const
{
    std::string empty;
    // Unsigned subtraction stays right when the tick counter wraps: connected at 2147483647 and
    // asked at -2147483648 gives 1.
    const uint32_t since = static_cast<uint32_t>(nowTicks) - static_cast<uint32_t>(connectedAt);
    if (!connected || since < static_cast<uint32_t>(FillTicks)) return empty;
    for (const Track& track : tracks) {
        // Names only tracks that are in use and empty in the editor although their file holds
        // keys; a file without keys is no cause for a message.
        if (!track.editorKeys || track.functions.empty() || !track.keys.Keys().empty() || track.disk.Keys().empty())
            continue;
        empty += (empty.empty() ? "" : ", ") + track.file;
    }
    return empty;
}

std::vector<ZEB_KeysWritten> ZEB_SyncKeys::TakeWritten()
{
    std::vector<ZEB_KeysWritten> files;
    // The swap leaves written empty, so a saved file is handed out once.
    files.swap(written);
    return files;
}
