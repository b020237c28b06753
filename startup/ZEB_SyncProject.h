// A sync editor's project file, the XML the editors save and open: written from a
// demo's keys functions, and read back in either of the two common layouts,
// <sync rows="N"><tracks><track name="NAME"><key row="R" value="V"
// interpolation="0..3"/>...</track></tracks></sync>, or a <rootElement> whose
// <tracks> hold <group>s of tracks.
#pragma once

#include "functions/ZEB_KeyTrack.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Tracks a project may hold, and the bytes of its file.
constexpr size_t MaxProjectTracks = 10000;
constexpr long long MaxProjectBytes = 64LL << 20;

struct ZEB_ProjectTrack {
    std::string name;
    ZEB_KeyTrack keys;
    int line = 0; // of its <track>
};

// The project of tracks (their keys in row order), rows long.
std::string SyncProjectText(int64_t rows, const std::vector<ZEB_ProjectTrack>& tracks);

// Reads a project's text: true with its tracks, in the file's order; false with
// the line and the reason of the first thing wrong.
bool ReadSyncProject(std::string_view text, std::vector<ZEB_ProjectTrack>* tracks, ZEB_KeysProblem* problem);
