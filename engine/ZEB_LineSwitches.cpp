// Mutes and solos of wiring lines.
#include "engine/ZEB_LineSwitches.h"

#include <algorithm>

namespace {

// The binary search needs the list rising; an unsorted list would make it miss lines that are
// there.
bool Holds(const std::vector<int>& lines, int line)
{
    return std::binary_search(lines.begin(), lines.end(), line);
}

void Toggle(std::vector<int>* lines, int line)
{
    // The lower bound is both the place to find the line and the place to insert it, which keeps
    // the list rising: 5 toggled in {3, 8} gives {3, 5, 8}, and toggled again gives {3, 8}.
    const auto at = std::lower_bound(lines->begin(), lines->end(), line);
    if (at != lines->end() && *at == line)
        lines->erase(at);
    else
        lines->insert(at, line);
}

} // namespace

bool ZEB_LineSwitches::Runs(int scriptLine) const
{
    return !Muted(scriptLine) && (soloed.empty() || Soloed(scriptLine));
}

bool ZEB_LineSwitches::Muted(int scriptLine) const
{
    return Holds(muted, scriptLine);
}

bool ZEB_LineSwitches::Soloed(int scriptLine) const
{
    return Holds(soloed, scriptLine);
}

void ZEB_LineSwitches::ToggleMute(int scriptLine)
{
    Toggle(&muted, scriptLine);
}

void ZEB_LineSwitches::ToggleSolo(int scriptLine)
{
    Toggle(&soloed, scriptLine);
}

ZEB_LineSwitches LineSwitchesOf(const std::vector<int64_t>& muted, const std::vector<int64_t>& soloed)
{
    // The option reader bounds the numbers to script lines, well inside an int.
    ZEB_LineSwitches switches;
    // The order is taken over as given, so the lists must come in rising and without repeats.
    switches.muted.assign(muted.begin(), muted.end());
    switches.soloed.assign(soloed.begin(), soloed.end());
    return switches;
}
