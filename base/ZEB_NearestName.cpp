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
// alignment), letters compared without case.
size_t EditDistance(std::string_view a, std::string_view b)
{
    std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const bool same = Folded(a[i - 1]) == Folded(b[j - 1]);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && Folded(a[i - 1]) == Folded(b[j - 2]) && Folded(a[i - 2]) == Folded(b[j - 1]))
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        std::swap(before, previous);
        std::swap(previous, current);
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
        if (name == word || name.size() > word.size() + allowed || name.size() + allowed < word.size()) continue;
        const size_t distance = EditDistance(word, name);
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
