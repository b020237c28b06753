// What the author mode remembers of a demo across runs: its bookmarks and loop
// points, in one small text file in the demo folder (AuthorStateFile), read when
// the author mode starts and written in one step whenever they change. Only the
// author mode reads it: a plain run never does, and the web packer packs only the
// files the demo's check reads, which this is not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* AuthorStateFile = ".zebplayer-state";
// The most bookmarks kept, and the largest state file read.
constexpr size_t MaxBookmarks = 1000;
constexpr long long MaxAuthorStateBytes = 64 * 1024;

struct ZEB_AuthorState {
    std::vector<int64_t> bookmarks;    // rows, pattern x 64 + row, in order
    int32_t loopIn = -1, loopOut = -1; // ticks; -1: not set
    bool looping = false;
    bool operator==(const ZEB_AuthorState&) const = default;
};

// The state in the text of a state file: "bookmark ROW" and "loop IN OUT on|off"
// lines, "#" comments; what is not understood is left out. A missing file is an
// empty state.
ZEB_AuthorState ReadAuthorState(const std::string& path);
// The file's text for state.
std::string AuthorStateText(const ZEB_AuthorState& state);
// Replaces the file at path by state's text in one step (ReplaceFile): "" when
// done, else why not.
std::string WriteAuthorState(const std::string& path, const ZEB_AuthorState& state);
