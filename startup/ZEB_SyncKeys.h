// A sync editor's tracks in the open demo, whatever carries its commands (the
// player's TCP link, the web page's WebSocket): the script's keys functions are
// the editor's tracks, by name, asked for on every connection in declaration
// order. While connected the editor's keys are the keys, in memory: SET_KEY and
// DELETE_KEY change them for the next frame in every function of the track's name,
// SET_ROW and PAUSE go to the host's time control, and SAVE_TRACKS writes the keys
// files whose keys changed. Each change is said on the log, "zebplayer: sync: ...".
#pragma once

#include "base/ZEB_Clock.h"
#include "base/ZEB_SyncProtocol.h"
#include "functions/ZEB_KeyTrack.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class ZEB_DemoEngine;
class ZEB_FnctKeys;

// What an editor moves, as small as its own contract: the host's row, a move to a
// row, pause and resume, and a frame drawn again.
class ZEB_SyncTime {
public:
    virtual ~ZEB_SyncTime() = default;
    // The row shown now (pattern x 64 + row).
    virtual int64_t Row() = 0;
    // Moves to the first tick of row, logged as the host's moves are; false, not
    // moving, when the row lies past the demo's end.
    virtual bool MoveToRow(int64_t row) = 0;
    virtual void Pause(bool paused) = 0;
    // The next frame is drawn, paused too.
    virtual void Redraw() = 0;
};

class ZEB_SyncKeys {
public:
    // How long after connecting a track the editor left empty is said to be empty.
    static constexpr int32_t FillTicks = TicksPerSecond;

    // log: where the lines go (null: nowhere). saves: whether SAVE_TRACKS writes
    // the files (the web page has none to write).
    ZEB_SyncKeys(std::FILE* log, bool saves) : log(log), saves(saves) {}

    // The keys functions of engine (a reload's new one too): a track of a name
    // already known keeps its editor's keys. Returns the names it brought that the
    // connection must ask for now (none while not connected).
    std::vector<std::string> SetEngine(ZEB_DemoEngine* engine);

    // A new connection at nowTicks: every track anew, emptied until the editor
    // sends its keys. The names to ask for, in order: the editor's track numbers.
    std::vector<std::string> Connect(int32_t nowTicks);
    // The connection has gone: the keys stay as they are.
    void Disconnect() { connected = false; }
    // Tracks asked for on this connection: the editor's track numbers run below.
    uint32_t TracksAsked() const { return connected ? static_cast<uint32_t>(tracks.size()) : 0; }

    // One command from the editor: "" when done, else why the connection must end.
    std::string Apply(const ZEB_Sync::EditorCommand& command, ZEB_SyncTime& time);

    // The row to send the editor when the host's row has changed since it was
    // last sent or came from the editor; -1 when there is none to send.
    int64_t RowToSend(int64_t row);

    // The tracks the editor holds empty while their files have keys, once the
    // editor has had FillTicks to fill them: "a.keys, b.keys", or "".
    std::string EmptyTracks(int32_t nowTicks) const;
    // The keys files written since the last call, each once, as last written.
    std::vector<ZEB_KeysWritten> TakeWritten();

private:
    struct Track {
        std::string name;
        std::string file;
        std::vector<ZEB_FnctKeys*> functions; // those of the name in the engine now
        ZEB_KeyTrack disk;                    // the file as last read or written
        ZEB_KeyTrack keys;                    // the editor's keys
        bool editorKeys = false;              // keys holds the editor's (since a connection)
    };
    void Publish(Track& track);
    void Save();
    void Say(const std::string& line) const;

    std::FILE* log;
    bool saves;
    bool connected = false;
    ZEB_DemoEngine* engine = nullptr;
    std::vector<Track> tracks; // in the order asked on this connection
    int32_t connectedAt = 0;
    int64_t sentRow = -1;
    std::vector<ZEB_KeysWritten> written;
};
