// Wiring lines switched off by hand, by their script line numbers, for --mute and
// --solo and the author mode's M and S keys. A muted line is skipped as though it
// were not written; while any line is soloed, only the soloed lines that are not
// muted run. Never written into the script.
#pragma once

#include <cstdint>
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

// The switches of --mute and --solo, as the programs' options hold them.
ZEB_LineSwitches LineSwitchesOf(const std::vector<int64_t>& muted, const std::vector<int64_t>& soloed);
