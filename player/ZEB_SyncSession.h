// The author mode's link to a sync editor: the TCP link (ZEB_SyncLink) carries
// the editor's commands to the demo's tracks (ZEB_SyncKeys), whose moves and
// pauses go to the transport; the player's row goes back to the editor each time
// it changes.
#pragma once

#include "player/ZEB_SyncLink.h"
#include "startup/ZEB_SyncKeys.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class ZEB_DemoEngine;
class ZEB_Transport;

// Moves the transport to the first tick of row (pattern x 64 + row), as an
// author's move, logged; false, not moving, when the row lies past the demo.
bool SeekToRow(ZEB_Transport& transport, int64_t row);

class ZEB_SyncSession {
public:
    // host, port: where the editor is; log: where the lines go (stderr).
    ZEB_SyncSession(std::string host, uint16_t port, std::FILE* log);

    // Looks the editor's host up: "" or why not.
    std::string Resolve() { return link.Resolve(); }

    // The keys functions of engine (a reload's new one too): a track of a name
    // already asked for keeps its editor's keys, a new one is asked for.
    void SetEngine(ZEB_DemoEngine* engine);

    // Once a frame, before the transport's: the link's work, the editor's commands
    // applied. True when the picture must be drawn again.
    bool Step(int32_t nowTicks, ZEB_Transport& transport);

    bool Connected() const { return link.Connected(); }
    // What the overlay says of the link: where the editor is, and the tracks it
    // holds empty while their files have keys.
    std::string Note(int32_t nowTicks) const;
    // The keys files written since the last call, each once, as last written.
    std::vector<ZEB_KeysWritten> TakeWritten() { return keys.TakeWritten(); }

private:
    ZEB_SyncLink link;
    ZEB_SyncKeys keys;
    std::vector<ZEB_Sync::EditorCommand> commands;
};
