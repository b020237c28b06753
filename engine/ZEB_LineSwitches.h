// Wiring lines switched off by hand, by their script line numbers, for --mute and
// --solo and the author mode's M and S keys. A muted line is skipped as though it
// were not written; while any line is soloed, only the soloed lines that are not
// muted run. Never written into the script.
#pragma once

#include <string>
#include <vector>

struct ZEB_LineSwitches {
    // Script line numbers, rising, without repeats.
    std::vector<int> muted;
    std::vector<int> soloed;

    bool Runs(int scriptLine) const;
    bool Muted(int scriptLine) const;
    bool Soloed(int scriptLine) const;
    // Switches line between muted and not, and between soloed and not.
    void ToggleMute(int scriptLine);
    void ToggleSolo(int scriptLine);
};

// The longest list --mute or --solo takes.
constexpr int MaxSwitchedLines = 4096;

// Reads "L,L,...": script line numbers from 1, comma-separated, into lines (sorted,
// repeats dropped). False, with *why set, for an empty list, an empty item, a word
// that is no whole number from 1 up, or more than MaxSwitchedLines numbers.
bool ParseLineList(const char* text, std::vector<int>* lines, std::string* why);
