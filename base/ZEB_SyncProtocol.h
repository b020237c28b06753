// The sync editors' protocol, as bytes: the greetings, the commands an editor
// sends and the ones a demo sends, each integer a big-endian u32 and each value
// the big-endian bits of an IEEE single float. No sockets here: the player's
// link and the web page feed the bytes they receive and send the ones made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ZEB_Sync {

constexpr uint16_t DefaultPort = 1338;
// The demo speaks first; the editor answers. Neither has a terminator.
constexpr std::string_view DemoGreeting = "hello, synctracker!";
constexpr std::string_view EditorGreeting = "hello, demo!";

enum class Command : uint8_t { SetKey = 0, DeleteKey = 1, GetTrack = 2, SetRow = 3, Pause = 4, SaveTracks = 5 };

// The longest track name a demo asks for; names are never empty.
constexpr size_t MaxTrackNameBytes = 1024;
// The longest command an editor sends: SET_KEY, 1 + 4 + 4 + 4 + 1 bytes.
constexpr size_t LongestEditorCommand = 14;

// One command from the editor, as read.
struct EditorCommand {
    Command command = Command::SetRow;
    uint32_t track = 0;        // SET_KEY, DELETE_KEY
    uint32_t row = 0;          // SET_KEY, DELETE_KEY, SET_ROW
    float value = 0.0f;        // SET_KEY
    uint8_t interpolation = 0; // SET_KEY: 0 step, 1 linear, 2 smooth, 3 ramp
    bool paused = false;       // PAUSE
};

enum class Decoded { Command, NeedMore, Bad };

// Reads the command at the start of bytes, from an editor that has been asked for
// trackCount tracks. Command: *command set and *used its length. NeedMore: bytes
// hold the start of a command only. Bad: *why says what is wrong (an unknown
// command, one only a demo sends, a track never asked for, an interpolation past
// 3, a value that is no finite number), and nothing can be read after it.
Decoded DecodeEditorCommand(const uint8_t* bytes, size_t size, uint32_t trackCount, EditorCommand* command,
                            size_t* used, std::string* why);

// Whether bytes, the start of what the editor sent first, can still be its
// greeting; *complete when they hold all of it.
bool ReadsAsEditorGreeting(const uint8_t* bytes, size_t size, bool* complete);

// The demo's commands, appended to out.
void AppendGetTrack(std::string_view name, std::vector<uint8_t>* out);
void AppendSetRow(uint32_t row, std::vector<uint8_t>* out);

// The editor's commands, for an editor of tests and for tools.
void AppendSetKey(uint32_t track, uint32_t row, float value, uint8_t interpolation, std::vector<uint8_t>* out);
void AppendDeleteKey(uint32_t track, uint32_t row, std::vector<uint8_t>* out);
void AppendPause(bool paused, std::vector<uint8_t>* out);
void AppendSaveTracks(std::vector<uint8_t>* out);

// A value from the editor as a keys file holds it: the shortest decimal that reads
// back as the same float, read as the file would read it, so that keys in memory
// draw what the saved file draws.
double KeyValueOf(float value);

void AppendU32(uint32_t value, std::vector<uint8_t>* out);
uint32_t ReadU32(const uint8_t* bytes);

} // namespace ZEB_Sync
