// The author mode's side of a sync editor's link: the script's keys functions
// are the editor's tracks, by name, asked for on every connection in declaration
// order. While connected the editor's keys are the keys, in memory: its SET_KEY
// and DELETE_KEY change them for the next frame, its SET_ROW and PAUSE move the
// transport, and its SAVE_TRACKS writes the keys files whose keys changed. The
// player's row goes back to the editor each time it changes.
#pragma once

#include "functions/ZEB_KeyTrack.h"
#include "player/ZEB_SyncLink.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class ZEB_DemoEngine;
class ZEB_FnctKeys;
class ZEB_Transport;

// A float from the editor as a keys file's value: the shortest decimal that reads
// back as the same float, read as the file would read it, so that the keys in
// memory draw what the saved file draws.
double SyncKeyValue(float value);

// Moves the transport to the first tick of row (pattern x 64 + row), as an
// author's move, logged.
void SeekToRow(ZEB_Transport& transport, int64_t row);

class ZEB_SyncSession {
public:
    // How long after connecting a track the editor left empty is said to be empty.
    static constexpr int32_t FillTicks = TicksPerSecond;

    // host, port: where the editor is; log: where the lines go (stderr).
    ZEB_SyncSession(std::string host, uint16_t port, std::FILE* log);

    // Looks the editor's host up: "" or why not.
    std::string Resolve() { return link.Resolve(); }

    // The keys functions of engine (a reload's new one too): a track of a name
    // already asked for keeps its editor's keys.
    void SetEngine(ZEB_DemoEngine* engine);

    // Once a frame, before the transport's: the link's work, the editor's commands
    // applied. True when the picture must be drawn again.
    bool Step(int32_t nowTicks, ZEB_Transport& transport);

    bool Connected() const { return link.Connected(); }
    const std::string& Address() const { return link.Address(); }
    // What the overlay says of the link: where the editor is, and the tracks it
    // holds empty while their files have keys.
    std::string Note(int32_t nowTicks) const;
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
    void Connect();
    // One command; false when it dropped the link.
    bool Apply(const ZEB_Sync::EditorCommand& command, ZEB_Transport& transport);
    void Publish(Track& track);
    void Save();
    void Say(const std::string& line) const;

    ZEB_SyncLink link;
    std::FILE* log;
    ZEB_DemoEngine* engine = nullptr;
    std::vector<Track> tracks; // in the order asked on this connection
    std::vector<ZEB_Sync::EditorCommand> commands;
    bool connecting = false; // Connect asks for every track itself
    int32_t connectedAt = 0;
    int64_t sentRow = -1;
    std::vector<ZEB_KeysWritten> written;
};
