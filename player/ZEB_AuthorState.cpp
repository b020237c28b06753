// The author mode's state file.
#include "player/ZEB_AuthorState.h"

#include "base/ZEB_Files.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

// Turns the author mode's bookmarks and loop into lines of text and back. Reading starts from a
// default state and changes it only for lines that parse, so a missing, empty, oversized or partly
// read file gives no bookmarks and no loop. Writing builds the whole text first, then hands it to
// ReplaceFile in one call.
ZEB_AuthorState ReadAuthorState(const std::string& path)
{
    ZEB_AuthorState state;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return state;
    const long long size = RegularFileSize(file);
    std::string text;
    if (size > 0 && size <= MaxAuthorStateBytes) {
        text.resize(static_cast<size_t>(size));
        if (std::fread(text.data(), 1, text.size(), file) != text.size()) text.clear();
    }
    std::fclose(file);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        long long row = 0, in = 0, out = 0;
        char on[4] = "";
        char rest = '\0';
        // The trailing %c catches leftover text: "bookmark 128" converts one item and is kept,
        // "bookmark 128 x" converts two and is dropped.
        if (std::sscanf(line.c_str(), "bookmark %lld %c", &row, &rest) == 1 && row >= 0 &&
            state.bookmarks.size() < MaxBookmarks) {
            state.bookmarks.push_back(row);
        } else if (std::sscanf(line.c_str(), "loop %lld %lld %3s %c", &in, &out, on, &rest) == 3 && in >= -1 &&
                   out >= -1 && in <= INT32_MAX && out <= INT32_MAX) {
            state.loopIn = static_cast<int32_t>(in);
            state.loopOut = static_cast<int32_t>(out);
            // A reversed pair keeps its points but does not loop: "loop 100 50 on" gives 100, 50
            // and false.
            state.looping = std::string(on) == "on" && in >= 0 && in < out;
        }
    }
    // unique removes only neighbouring duplicates, so the sort comes first.
    std::sort(state.bookmarks.begin(), state.bookmarks.end());
    state.bookmarks.erase(std::unique(state.bookmarks.begin(), state.bookmarks.end()), state.bookmarks.end());
    return state;
}

std::string AuthorStateText(const ZEB_AuthorState& state)
{
    std::string text = "# zebplayer --edit: this demo's bookmarks (rows) and loop (ticks)\n";
    for (const int64_t row : state.bookmarks) text += "bookmark " + std::to_string(row) + "\n";
    text += "loop " + std::to_string(state.loopIn) + " " + std::to_string(state.loopOut) + " " +
            (state.looping ? "on" : "off") + "\n";
    return text;
}

std::string WriteAuthorState(const std::string& path, const ZEB_AuthorState& state)
{
    return ReplaceFile(path, AuthorStateText(state));
}
