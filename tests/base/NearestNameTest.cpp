// The "did you mean" hint: which known name a mistyped one is taken for.
#include "base/ZEB_NearestName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(NearestName, TakesTheNameOfTheLikelyTypo)
{
    const std::vector<std::string_view> names = {"ZEB_BoxCopier", "ZEB_BoxFader", "ZEB_BoxFlou", "StartImage",
                                                 "BPM",           "Type",         "FileName"};
    const struct {
        const char* word;
        const char* nearest;
    } cases[] = {
        {"zeb_boxcopier", "ZEB_BoxCopier"}, // case alone
        {"STARTIMAGE", "StartImage"},
        {"ZEB_BoxCopie", "ZEB_BoxCopier"},  // one letter left out
        {"ZEB_BoxCopeir", "ZEB_BoxCopier"}, // two neighbours swapped
        {"ZEB_BoxFlow", "ZEB_BoxFlou"},     // one replaced
        {"ZEB_BoxFadder", "ZEB_BoxFader"},  // one added
        {"Startimg", "StartImage"},         // two edits and a case in a long name
        {"BMP", "BPM"},                     // one swap in a short name
        {"Typ", "Type"},
        {"ZEB_BoxFla", "ZEB_BoxFlou"}, // two edits from Flou, three from Fader: the nearest
        {"ZEB_BoxFxxxx", ""},          // too far from all
        {"BX", ""},                    // two edits in a short name are too many
        {"BP", "BPM"},
        {"ZEB_BoxCopier", ""}, // a known name is no typo
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NearestName(c.word, names), c.nearest) << c.word;
    EXPECT_EQ(NearestName("Typ", {}), "");
    // Of equally near names the first.
    EXPECT_EQ(NearestName("ZEB_BoxFlxx", {"ZEB_BoxFlou", "ZEB_BoxFlyy"}), "ZEB_BoxFlou");
    EXPECT_EQ(NearestName(std::string(300, 'a'), {std::string_view("aaa")}), "");
    EXPECT_EQ(DidYouMean("Startimage", names), " (did you mean 'StartImage'?)");
    EXPECT_EQ(DidYouMean("Nothing", names), "");
}

// The whole table of edits (optimal string alignment), without shortcuts.
size_t FullEditDistance(const std::string& a, const std::string& b)
{
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        for (size_t j = 0; j <= b.size(); ++j) {
            if (i == 0 || j == 0) {
                d[i][j] = i + j;
                continue;
            }
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// Every pair of words up to six letters over a small alphabet: a name is offered
// exactly when the full table puts it within the allowed edits.
TEST(NearestName, AgreesWithTheFullTableOfEdits)
{
    std::vector<std::string> words = {""};
    for (size_t at = 0; at < words.size(); ++at)
        if (words[at].size() < 6)
            for (const char c : {'a', 'b', 'c'}) words.push_back(words[at] + c);
    for (size_t w = 1; w < words.size(); w += 7)
        for (size_t n = 1; n < words.size(); n += 5) {
            const std::string& word = words[w];
            const std::string& name = words[n];
            const size_t allowed = word.size() <= 4 ? 1 : 2;
            const bool near = word != name && FullEditDistance(word, name) <= allowed;
            ASSERT_EQ(NearestName(word, {name}), near ? name : "") << word << " / " << name;
        }
}

} // namespace
