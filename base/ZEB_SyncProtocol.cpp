// The sync editors' protocol: reading an editor's commands, writing a demo's.
#include "base/ZEB_SyncProtocol.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ZEB_Sync {

namespace {
// The length of each command an editor may send, its byte included; 0 for one it
// may not.
size_t EditorCommandLength(uint8_t command)
{
    // Any byte may be cast to Command because the enum's underlying type is fixed; GetTrack and
    // bytes without an enumerator both fall to the default.
    switch (static_cast<Command>(command)) {
    case Command::SetKey:
        return 14;
    case Command::DeleteKey:
        return 9;
    case Command::SetRow:
        return 5;
    case Command::Pause:
        return 2;
    case Command::SaveTracks:
        return 1;
    default:
        return 0;
    }
}

float FloatOfBits(uint32_t bits)
{
    float value;
    // Copying the bytes reinterprets them without breaking aliasing rules: 0x3F800000 becomes
    // 1.0f.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t BitsOfFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
} // namespace

double KeyValueOf(float value)
{
    char text[32];
    // Nine significant digits are enough for any finite float, so the loop ends with a text that
    // reads back the same. 0.1f already matches at one digit, and the result is the double 0.1
    // rather than 0.10000000149.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return std::strtod(text, nullptr);
}

uint32_t ReadU32(const uint8_t* bytes)
{
    // Each byte is widened before its shift; promoted to a signed int instead, a first byte of 128
    // or more would overflow at 24 bits.
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
}

void AppendU32(uint32_t value, std::vector<uint8_t>* out)
{
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

Decoded DecodeEditorCommand(const uint8_t* bytes, size_t size, uint32_t trackCount, EditorCommand* command,
                            size_t* used, std::string* why)
{
    // Must come before the first byte is read.
    if (size == 0) return Decoded::NeedMore;
    const uint8_t kind = bytes[0];
    // EditorCommandLength gives 0 for this one as well, so testing it first is what gives it its
    // own message.
    if (kind == static_cast<uint8_t>(Command::GetTrack)) {
        *why = "GET_TRACK comes from the demo, never from the editor";
        return Decoded::Bad;
    }
    const size_t length = EditorCommandLength(kind);
    if (length == 0) {
        *why = "unknown command " + std::to_string(kind);
        return Decoded::Bad;
    }
    // Tested after the kind, so a bad first byte is reported at once instead of waiting for more.
    // Neither command nor used has been touched yet, and the caller can retry with the same bytes
    // and more.
    if (size < length) return Decoded::NeedMore;
    *command = EditorCommand();
    command->command = static_cast<Command>(kind);
    switch (command->command) {
    case Command::SetKey:
    case Command::DeleteKey:
        command->track = ReadU32(bytes + 1);
        command->row = ReadU32(bytes + 5);
        // Tracks are numbered from 0 in the range below trackCount; while none has been asked for,
        // every key command is refused.
        if (command->track >= trackCount) {
            *why = "track " + std::to_string(command->track) + " was never asked for (" + std::to_string(trackCount) +
                   " tracks asked)";
            return Decoded::Bad;
        }
        // DELETE_KEY ends after 9 bytes; reading on would take bytes of the next command, or go
        // past the buffer.
        if (command->command == Command::DeleteKey) break;
        command->value = FloatOfBits(ReadU32(bytes + 9));
        command->interpolation = bytes[13];
        if (!std::isfinite(command->value)) {
            *why = "the value of a key is no finite number";
            return Decoded::Bad;
        }
        if (command->interpolation > 3) {
            *why = "unknown interpolation " + std::to_string(command->interpolation);
            return Decoded::Bad;
        }
        break;
    case Command::SetRow:
        command->row = ReadU32(bytes + 1);
        break;
    case Command::Pause:
        if (bytes[1] > 1) {
            *why = "PAUSE is neither 0 nor 1 but " + std::to_string(bytes[1]);
            return Decoded::Bad;
        }
        command->paused = bytes[1] == 1;
        break;
    // SAVE_TRACKS arrives here: it is its command byte alone, with no field to read.
    default:
        break;
    }
    *used = length;
    return Decoded::Command;
}

bool ReadsAsEditorGreeting(const uint8_t* bytes, size_t size, bool* complete)
{
    // Compares the part received so far, so "hel" still reads as a greeting with complete false.
    // Bytes after the twelfth are ignored here and left to the caller. complete depends on size
    // alone, so it means something just when the result is true.
    const size_t compared = size < EditorGreeting.size() ? size : EditorGreeting.size();
    *complete = size >= EditorGreeting.size();
    return std::memcmp(bytes, EditorGreeting.data(), compared) == 0;
}

void AppendGetTrack(std::string_view name, std::vector<uint8_t>* out)
{
    out->push_back(static_cast<uint8_t>(Command::GetTrack));
    // The length counts bytes and takes the place of a terminator; keeping the name non-empty and
    // within MaxTrackNameBytes is up to the caller.
    AppendU32(static_cast<uint32_t>(name.size()), out);
    out->insert(out->end(), name.begin(), name.end());
}

void AppendSetRow(uint32_t row, std::vector<uint8_t>* out)
{
    out->push_back(static_cast<uint8_t>(Command::SetRow));
    AppendU32(row, out);
}

// The order of the fields must match the offsets DecodeEditorCommand reads: track at 1, row at 5,
// value at 9, interpolation at 13. Values are written unchecked; the decoder is what refuses a
// non-finite value or an interpolation above 3.
void AppendSetKey(uint32_t track, uint32_t row, float value, uint8_t interpolation, std::vector<uint8_t>* out)
{
    out->push_back(static_cast<uint8_t>(Command::SetKey));
    AppendU32(track, out);
    AppendU32(row, out);
    AppendU32(BitsOfFloat(value), out);
    out->push_back(interpolation);
}

void AppendDeleteKey(uint32_t track, uint32_t row, std::vector<uint8_t>* out)
{
    out->push_back(static_cast<uint8_t>(Command::DeleteKey));
    AppendU32(track, out);
    AppendU32(row, out);
}

void AppendPause(bool paused, std::vector<uint8_t>* out)
{
    out->push_back(static_cast<uint8_t>(Command::Pause));
    // Exactly 1 or 0, the two values the decoder accepts.
    out->push_back(paused ? 1 : 0);
}

void AppendSaveTracks(std::vector<uint8_t>* out)
{
    out->push_back(static_cast<uint8_t>(Command::SaveTracks));
}

} // namespace ZEB_Sync
