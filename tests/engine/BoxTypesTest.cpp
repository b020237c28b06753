// The box keyword table: each keyword it knows creates a box of the class of the
// same name, and no near-miss spelling is taken for a keyword.
#include "engine/ZEB_BoxTypes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <typeinfo>

TEST(BoxTypes, EachKnownKeywordCreatesTheClassOfItsName)
{
    const char* const keywords[] = {
        "ZEB_BoxVoxelTunnel", "ZEB_BoxFDTunnel",    "ZEB_BoxRadialBlur",   "ZEB_BoxYBlur",       "ZEB_BoxXBlur",
        "ZEB_BoxSprite",      "ZEB_BoxFDBoule",     "ZEB_BoxFDVoxel",      "ZEB_BoxParticules",  "ZEB_BoxInverseVideo",
        "ZEB_BoxDeformation", "ZEB_BoxClearSurface", "ZEB_BoxObjet3D",     "ZEB_BoxFader",       "ZEB_BoxZoomer",
        "ZEB_BoxCopier",      "ZEB_BoxAnimator",    "ZEB_BouleDeforme",    "ZEB_BoxParasitize",  "ZEB_BoxDispersion",
        "ZEB_BoxParticules3D", "ZEB_BoxVoxelEffect", "ZEB_BoxEclair",      "ZEB_BoxVoxelTwist",  "ZEB_Box_Explosion",
        "ZEB_BoxFDPlan",      "ZEB_BoxGrelle",      "ZEB_BoxBlur",
    };
    for (const char* keyword : keywords) {
        const ZEB_BoxCreator create = FindBoxType(keyword);
        ASSERT_NE(create, nullptr) << keyword;
        std::unique_ptr<ZEB_FX_Generator> box(create());
        ASSERT_NE(box, nullptr) << keyword;
        const ZEB_FX_Generator& made = *box;
        // The mangled name of a class at namespace scope is its length and its name.
        EXPECT_EQ(std::string(typeid(made).name()), std::to_string(std::strlen(keyword)) + keyword);
    }

    for (const char* nearMiss : {"ZEB_BoxFade", "ZEB_BoxFaderX", "zeb_boxfader", "ZEB_BoxCopier ", "", "ZEB_"})
        EXPECT_EQ(FindBoxType(nearMiss), nullptr) << '"' << nearMiss << '"';
}
