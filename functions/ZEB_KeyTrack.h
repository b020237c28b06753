// ZEB_KeyTrack: the keys of a keys file, a sync track set at rows of the beat
// clock. Each non-blank line that is no "#" comment is a key
// "PATTERN:ROW VALUE [INTERPOLATION]"; the keys stand in strictly increasing row
// order. The track keeps the file's bytes as read, so that an edit writes the
// comments, blank lines and untouched keys back exactly as they were; beyond them
// it holds only the keys and where each key's line lies.
#pragma once

#include "base/ZEB_BeatGrid.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// How the value goes from one key to the next; Step is the default.
enum class ZEB_Interpolation : uint8_t { Step, Linear, Smooth, Ramp };

// "step", "linear", "smooth", "ramp".
const char* InterpolationName(ZEB_Interpolation interpolation);
// The next one in that order, after Ramp Step again.
ZEB_Interpolation NextInterpolation(ZEB_Interpolation interpolation);

struct ZEB_Key {
    int row = 0; // a row index, pattern x 64 + row (base/ZEB_BeatGrid.h)
    double value = 0.0;
    ZEB_Interpolation interpolation = ZEB_Interpolation::Step;
};

class ZEB_KeyTrack;

// A keys file the player wrote, with the keys and bytes it was given, for the
// live reload to tell the player's own write from another program's.
struct ZEB_KeysWritten {
    std::string file;
    std::shared_ptr<const ZEB_KeyTrack> keys;
};

// What is wrong on a line of a keys file (line 0: the file as a whole).
struct ZEB_KeysProblem {
    int line = 0;
    std::string reason;
};

// The shortest decimal that reads back as exactly value ("0.75", "-2", "1e-7").
std::string FormatKeyValue(double value);
// "PATTERN:ROW" of a row (pattern x 64 + row).
std::string KeyPosition(int row);
// A key's value as a keys file writes it: a decimal number (a sign, digits with a
// point, an exponent) within the float range. "" with *value set, else why not.
std::string ReadKeyValue(std::string_view text, double* value);

class ZEB_KeyTrack {
public:
    // Largest pattern number a key may name, about 40 hours at 140 BPM.
    static constexpr int MaxPattern = 1000000;
    // Largest keys file read, about 100000 keys.
    static constexpr long long MaxFileBytes = 4LL << 20;
    // Most keys a track holds when they come from elsewhere (a sync editor, an
    // editor's project): as many as a keys file of MaxFileBytes holds, about.
    static constexpr size_t MaxKeys = 100000;
    // The last row a key may stand at.
    static constexpr int LastRow = MaxPattern * RowsPerPattern + RowsPerPattern - 1;
    // Problems listed for one file; the rest are counted in the last one.
    static constexpr int MaxProblems = 20;

    // Reads the keys from text. Returns true when every line is valid; else false
    // with the problems in line order, and the track is left empty.
    bool Read(std::string_view text, std::vector<ZEB_KeysProblem>* problems);
    // Reads the file at path (its size checked against MaxFileBytes first);
    // problems as Read, a file that cannot be read as one problem at line 0.
    bool Load(const std::string& path, std::vector<ZEB_KeysProblem>* problems);
    // Loads path as Load does, but hands back the track an earlier call on this
    // thread made of the same bytes while it is still in use, so that the
    // functions of a script reading one file hold one track; null on problems.
    static std::shared_ptr<const ZEB_KeyTrack> LoadShared(const std::string& path,
                                                          std::vector<ZEB_KeysProblem>* problems);

    // The value at row position p (8 rows a beat), in double: the first key's value
    // before it, the last key's at and after it, 0 without keys; between keys i and
    // i + 1 key i's interpolation over u = (p - r_i) / (r_i+1 - r_i). Allocates nothing.
    double ValueAt(double position) const;

    // The keys in row order.
    const std::vector<ZEB_Key>& Keys() const { return keys; }
    // Index of the key at row, or -1.
    int Find(int row) const;
    // The line of Text() (from 1) holding key index, for messages.
    int LineOfKey(size_t index) const;

    // Sets the key at row (0 to the last row of MaxPattern) to value, keeping the
    // interpolation of a key already there; a new key steps.
    void Set(int row, double value);
    void Set(const ZEB_Key& key);
    // Removes the key at row; false when there is none.
    bool Remove(int row);
    // Gives the key at row the next interpolation; false when there is none.
    bool CycleInterpolation(int row);

    // This track's lines with the keys of keys in place of its own: the lines of
    // the keys that stay (and the comments and blank lines) as they are, the others
    // removed or written afresh.
    ZEB_KeyTrack WithKeys(const ZEB_KeyTrack& keys) const;

    // The file's bytes as they stand after the edits: its comments, blank lines
    // and untouched key lines as read, changed and new keys written afresh in the
    // file's first line end.
    const std::string& Text() const { return text; }
    // Writes Text() over the file at path atomically (ReplaceFile), through
    // WriteTarget: "" when done, else why not.
    std::string Save(const std::string& path) const;
    // The same, only while the file still holds holding just before it is
    // replaced; *changed tells when that was why it was not (ReplaceFileHolding).
    std::string SaveOver(const std::string& path, std::string_view holding, bool* changed) const;

    // The file path leads to, every symbolic link followed, as an absolute path:
    // "" with *resolved set when it lies in the demo folder (the current
    // directory), "" with *resolved empty when there is nothing there yet, else
    // why it may not be used.
    static std::string ResolveInFolder(const std::string& path, std::string* resolved);
    // Where a write of the keys file at path goes: path while nothing is there,
    // else the file it leads to (a link is written through, never replaced), which
    // must lie in the demo folder, be a regular file and be open to writing by its
    // permissions. "" with *target set, else why not.
    static std::string WriteTarget(const std::string& path, std::string* target);

    // "PATTERN:ROW VALUE" with the interpolation after it unless it is Step.
    static std::string KeyLine(const ZEB_Key& key);

private:
    // Where a key's line lies in text, its line end left out.
    struct Place {
        uint32_t start = 0;
        uint32_t length = 0;
    };
    // Reads the keys from the track's own text.
    bool Parse(std::vector<ZEB_KeysProblem>* problems);
    void Clear();
    // Replaces length bytes at start by bytes; the places of key index on and
    // after move along.
    void Splice(size_t start, size_t length, std::string_view bytes, size_t index);
    // The length of the line end at text[at]: 2, 1, or 0 at the end of the text.
    size_t LineEndAt(size_t at) const;

    std::string text;
    std::vector<ZEB_Key> keys;
    std::vector<Place> places; // one for each key, in the same order
    std::string lineEnd = "\n";
};
