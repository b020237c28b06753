// The "did you mean" hint: which known name a mistyped one is taken for.
#include "base/ZEB_NearestName.h"

#include <gtest/gtest.h>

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
        {"ZEB_BoxFla", "ZEB_BoxFlou"},      // two edits from Flou, three from Fader: the nearest
        {"ZEB_BoxFxxxx", ""},               // too far from all
        {"BX", ""},                         // two edits in a short name are too many
        {"BP", "BPM"},
        {"ZEB_BoxCopier", ""},              // a known name is no typo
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

} // namespace
