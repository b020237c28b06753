// Mutes and solos of wiring lines.
#include "engine/ZEB_LineSwitches.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

bool Holds(const std::vector<int>& lines, int line)
{
    return std::binary_search(lines.begin(), lines.end(), line);
}

void Toggle(std::vector<int>* lines, int line)
{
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

bool ParseLineList(const char* text, std::vector<int>* lines, std::string* why)
{
    lines->clear();
    const char* at = text;
    while (true) {
        char* end = nullptr;
        errno = 0;
        const long value = *at >= '0' && *at <= '9' ? std::strtol(at, &end, 10) : 0;
        if (end == nullptr || end == at || errno != 0 || value < 1 || value > INT_MAX || (*end != ',' && *end != '\0')) {
            *why = std::string("takes script line numbers separated by commas, not ") + text;
            return false;
        }
        if (static_cast<int>(lines->size()) == MaxSwitchedLines) {
            *why = "takes at most " + std::to_string(MaxSwitchedLines) + " line numbers";
            return false;
        }
        lines->push_back(static_cast<int>(value));
        if (*end == '\0') break;
        at = end + 1;
    }
    std::sort(lines->begin(), lines->end());
    lines->erase(std::unique(lines->begin(), lines->end()), lines->end());
    return true;
}
