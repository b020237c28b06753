// Edit distances between names, without regard to case.
#include "base/ZEB_NearestName.h"

#include <algorithm>
#include <cctype>

namespace {

// Longest word compared: names are short, and a long word is no typo of one.
constexpr size_t LongestCompared = 256;

char Folded(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The edits from a to b, swaps of neighbours counted as one (optimal string
// alignment), letters compared without case; any count above limit comes back as
// limit + 1. Only the cells within limit of the diagonal can stay within it, so
// only those are computed.
size_t EditDistance(std::string_view a, std::string_view b, size_t limit)
{
    const size_t beyond = limit + 1;
    if (a.size() > b.size() + limit || b.size() > a.size() + limit) return beyond;
    size_t rows[3][LongestCompared + 1];
    size_t* before = rows[0];
    size_t* previous = rows[1];
    size_t* current = rows[2];
    for (size_t j = 0; j <= b.size(); ++j) previous[j] = j <= limit ? j : beyond;
    for (size_t i = 1; i <= a.size(); ++i) {
        const size_t first = i > limit ? i - limit : 1;
        const size_t last = std::min(b.size(), i + limit);
        current[0] = i <= limit ? i : beyond;
        if (first > 1) current[first - 1] = beyond;
        size_t best = current[0];
        for (size_t j = first; j <= last; ++j) {
            const bool same = Folded(a[i - 1]) == Folded(b[j - 1]);
            size_t cell = previous[j - 1] + (same ? 0 : 1);
            if (j < i + limit) cell = std::min(cell, previous[j] + 1);
            cell = std::min(cell, current[j - 1] + 1);
            if (i > 1 && j > 1 && Folded(a[i - 1]) == Folded(b[j - 2]) && Folded(a[i - 2]) == Folded(b[j - 1]))
                cell = std::min(cell, before[j - 2] + 1);
            current[j] = std::min(cell, beyond);
            best = std::min(best, current[j]);
        }
        if (last < b.size()) current[last + 1] = beyond;
        if (best > limit) return beyond;
        size_t* spare = before;
        before = previous;
        previous = current;
        current = spare;
    }
    return previous[b.size()];
}

} // namespace

std::string NearestName(std::string_view word, const std::vector<std::string_view>& names)
{
    if (word.empty() || word.size() > LongestCompared) return "";
    const size_t allowed = word.size() <= 4 ? 1 : 2;
    std::string_view nearest;
    size_t nearestDistance = allowed + 1;
    for (const std::string_view name : names) {
        if (name == word || name.size() > LongestCompared) continue;
        const size_t distance = EditDistance(word, name, allowed);
        if (distance < nearestDistance) {
            nearest = name;
            nearestDistance = distance;
        }
    }
    return std::string(nearest);
}

std::string DidYouMean(std::string_view word, const std::vector<std::string_view>& names)
{
    const std::string nearest = NearestName(word, names);
    return nearest.empty() ? "" : " (did you mean '" + nearest + "'?)";
}
