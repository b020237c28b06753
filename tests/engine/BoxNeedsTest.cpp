// The needs each box type declares, held against the box itself: with every surface
// at its declared size and every declared input and function given, the box draws;
// a surface a pixel short (or over, where the size is exact), a missing input or
// the last function left out changes that; the declared mode words are the ones
// the box accepts; a box that reads frames needs input 0 to hold one; each
// declared gate, closed, keeps the box from drawing.
#include "boxes/ZEB_BoxObjet3D.h"
#include "boxes/ZEB_FDBoxes.h"
#include "boxes/ZEB_SharedBoxState.h"
#include "engine/ZEB_BoxTypes.h"
#include "support/BoxFiles.h"
#include "support/FixedFunction.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Size {
    int width, height;
    bool operator==(const Size&) const = default;
};

struct NeedsCase {
    const char* keyword;
    std::string text; // "@pal", "@height" and "@object" stand for the files below
    std::vector<float> parameters;
    bool lastParameterMatters = true;
};

class BoxNeeds : public testing::Test {
protected:
    std::string TextOf(const NeedsCase& c) const
    {
        std::string text = c.text;
        const std::pair<const char*, const std::string*> names[] = {
            {"@pal", &files.palette}, {"@height", &files.heights}, {"@object", &files.object}};
        for (const auto& [from, to] : names)
            if (const size_t at = text.find(from); at != std::string::npos) text.replace(at, std::strlen(from), *to);
        return text;
    }

    // A fresh box of the case's type set up with text, from the program's first state.
    std::unique_ptr<ZEB_FX_Generator> MakeBox(const NeedsCase& c, const std::string& text, int* result = nullptr)
    {
        LooseBoxState() = ZEB_SharedBoxState();
        std::unique_ptr<ZEB_FX_Generator> box(FindBoxType(c.keyword)());
        const int read = box->ReadParameters(text.c_str());
        if (result != nullptr) *result = read;
        return box;
    }

    // Pixels that differ from place to place and from surface to surface, none black
    // (black is transparent to the sprites).
    static void Paint(ZEB_Surface& s, int seed)
    {
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                s.pixels[y * s.width + x] =
                    0x303030u + static_cast<uint32_t>((x * 5 + y * 3 + (y >> 4) * 11 + seed * 40) & 0x3F) * 0x020301u;
    }

    // Traces box once on surfaces of these sizes (a width of 0: no surface) with the
    // first functionCount parameters; the output's pixels afterwards.
    static std::vector<uint32_t> Run(ZEB_FX_Generator& box, const NeedsCase& c, Size output,
                                     const std::vector<Size>& inputs, int functionCount, bool* drew)
    {
        ZEB_Surface out(output.width, output.height);
        Paint(out, 1);
        const std::vector<uint32_t> before(out.pixels, out.pixels + out.width * out.height);
        std::vector<std::unique_ptr<ZEB_Surface>> held;
        ZEB_Surface* wiredInputs[ZEB_FX_Generator::MaxWired] = {};
        for (size_t k = 0; k < inputs.size(); ++k) {
            if (inputs[k].width == 0) continue;
            held.push_back(std::make_unique<ZEB_Surface>(inputs[k].width, inputs[k].height));
            Paint(*held.back(), static_cast<int>(k) + 2);
            wiredInputs[k] = held.back().get();
        }
        WiredFunctions functions({});
        for (int k = 0; k < functionCount; ++k) functions.Set(k, c.parameters[k]);
        box.Trace(&out, functions.get(), wiredInputs);
        const std::vector<uint32_t> after(out.pixels, out.pixels + out.width * out.height);
        *drew = after != before;
        return after;
    }

    // The smallest size a need accepts; "any" is taken as the screen.
    static Size SizeFor(const ZEB_SurfaceNeed& need, Size output)
    {
        switch (need.kind) {
        case ZEB_SurfaceNeed::Any:
            return {ScreenWidth, ScreenHeight};
        case ZEB_SurfaceNeed::CoversOutput:
            return output;
        default:
            return {need.width, need.height};
        }
    }

    // The declared sizes of the output and of every input the box reads.
    static std::vector<Size> DeclaredInputs(const ZEB_BoxNeeds& needs, Size* output)
    {
        *output = SizeFor(needs.output, {ScreenWidth, ScreenHeight});
        std::vector<Size> inputs;
        for (int k = 0; k < needs.inputs; ++k) inputs.push_back(SizeFor(needs.input[k], *output));
        return inputs;
    }

    // Sizes next to the accepted one that the need refuses.
    static std::vector<Size> RefusedNear(const ZEB_SurfaceNeed& need, Size accepted)
    {
        const Size shorter[] = {{accepted.width - 1, accepted.height}, {accepted.width, accepted.height - 1}};
        std::vector<Size> sizes;
        if (need.kind == ZEB_SurfaceNeed::Any) return sizes;
        sizes.assign(std::begin(shorter), std::end(shorter));
        if (need.kind != ZEB_SurfaceNeed::AtLeast) sizes.push_back({accepted.width + 1, accepted.height});
        if (need.kind == ZEB_SurfaceNeed::Exactly) sizes.push_back({accepted.width, accepted.height + 1});
        return sizes;
    }

    const BoxFileSet files{testing::TempDir() + "zeb-needs-" + std::to_string(getpid())};
};

// One row per box type, and one per mode whose needs differ; the parameters open
// every gate and give values at which the box visibly draws.
const NeedsCase Cases[] = {
    {"ZEB_BoxClearSurface", "", {1, 1}},
    {"ZEB_BoxCopier", "", {1, 1}},
    {"ZEB_BoxFader", "add", {0.5f, 1, 1}},
    {"ZEB_BoxBlur", "", {1, 1}},
    {"ZEB_BoxFDTunnel", "", {0.3f, 1}},
    {"ZEB_BoxFDPlan", "", {0.3f, 1, 1}},
    {"ZEB_BoxFDBoule", "", {0.3f, 1, 1}},
    {"ZEB_BoxFDVoxel", "", {0.3f, 1, 1}},
    {"ZEB_BoxDeformation", "", {0.3f, 0.5f, 1, 1, 1}},
    {"ZEB_BouleDeforme", "", {256, 128, 50, 1}},
    {"ZEB_BoxEclair", "", {0.3f, 1, 1}},
    {"ZEB_BoxDispersion", "", {1, 1}},
    {"ZEB_Box_Explosion", "", {0.5f, 1, 1}},
    {"ZEB_BoxAnimator", "add 64", {256, 128, 1, 1, 1, 0.1f}},
    // Parameter 5 at 0 is frame 0 with or without it; the row above shows it is read.
    {"ZEB_BoxAnimator", "vague 256", {0, 0, 0.5f, 0.5f, 1, 0}, false},
    {"ZEB_BoxXBlur", "", {0.5f, 1, 1}},
    {"ZEB_BoxYBlur", "", {0.5f, 1, 1}},
    {"ZEB_BoxRadialBlur", "", {256, 128, 1, 1}},
    {"ZEB_BoxInverseVideo", "", {1, 1}},
    {"ZEB_BoxSprite", "add", {256, 128, 1, 1, 1}},
    {"ZEB_BoxSprite", "vague", {0, 0, 0.5f, 0.5f, 1}},
    {"ZEB_BoxVoxelEffect", "@pal", {0.3f, 1}},
    {"ZEB_BoxVoxelTunnel", "@height", {0.3f, 1, 1}},
    {"ZEB_BoxVoxelTwist", "@height", {0.3f, 0, 1}},
    {"ZEB_BoxParticules", "5", {0, 1, 1, 1}},
    {"ZEB_BoxParticules3D", "5", {0.3f, 1, 1, 1}},
    {"ZEB_BoxObjet3D", "@object 1 0", {3, 0.3f, 0.3f, 0, 0.3f, 0.3f, 1, 1}},
    {"ZEB_BoxObjet3D", "@object 2 0", {3, 0.3f, 0.3f, 0, 0.3f, 0.3f, 1, 1}},
    {"ZEB_BoxGrelle", "50", {1}},
    {"ZEB_BoxParasitize", "", {1, 1, 1}},
};

} // namespace

TEST_F(BoxNeeds, EveryBoxTypeHasARow)
{
    int count = 0;
    const ZEB_BoxType* types = BoxTypeTable(&count);
    EXPECT_EQ(count, 28);
    for (int i = 0; i < count; ++i) {
        const std::string keyword = types[i].keyword;
        if (keyword == "ZEB_BoxZoomer") continue; // draws nothing at all (below)
        bool found = false;
        for (const NeedsCase& c : Cases) found = found || keyword == c.keyword;
        EXPECT_TRUE(found) << keyword;
    }
}

TEST_F(BoxNeeds, EachDeclarationHoldsForItsBox)
{
    for (const NeedsCase& c : Cases) {
        const std::string text = TextOf(c);
        SCOPED_TRACE(std::string(c.keyword) + " " + c.text);
        const ZEB_BoxNeeds* found = FindBoxNeeds(c.keyword, text.c_str());
        ASSERT_NE(found, nullptr);
        const ZEB_BoxNeeds& needs = *found;
        ASSERT_EQ(static_cast<int>(c.parameters.size()), needs.functions);
        ASSERT_LE(needs.inputs, 2);

        Size output;
        const std::vector<Size> inputs = DeclaredInputs(needs, &output);
        bool drew = false;
        const std::vector<uint32_t> full = Run(*MakeBox(c, text), c, output, inputs, needs.functions, &drew);
        EXPECT_TRUE(drew) << "at the declared sizes";
        // "Any size" is no hidden screen size: a pixel under it the box still draws.
        const Size under{ScreenWidth - 1, ScreenHeight - 1};
        const bool anyOutput = needs.output.kind == ZEB_SurfaceNeed::Any;
        std::vector<Size> smaller = inputs;
        for (int k = 0; k < needs.inputs; ++k) {
            const ZEB_SurfaceNeed::Kind kind = needs.input[k].kind;
            if (kind == ZEB_SurfaceNeed::Any || (anyOutput && kind == ZEB_SurfaceNeed::CoversOutput))
                smaller[k] = under;
        }
        if (smaller != inputs || anyOutput) {
            Run(*MakeBox(c, text), c, anyOutput ? under : output, smaller, needs.functions, &drew);
            EXPECT_TRUE(drew) << "with the surfaces of any size at " << under.width << " x " << under.height;
        }

        for (const Size& refused : RefusedNear(needs.output, output)) {
            std::vector<Size> covering = inputs;
            for (int k = 0; k < needs.inputs; ++k)
                if (needs.input[k].kind == ZEB_SurfaceNeed::CoversOutput) covering[k] = refused;
            Run(*MakeBox(c, text), c, refused, covering, needs.functions, &drew);
            EXPECT_FALSE(drew) << "output " << refused.width << " x " << refused.height;
        }
        for (int k = 0; k < needs.inputs; ++k) {
            std::vector<Size> changed = inputs;
            for (const Size& refused : RefusedNear(needs.input[k], inputs[k])) {
                changed[k] = refused;
                Run(*MakeBox(c, text), c, output, changed, needs.functions, &drew);
                EXPECT_FALSE(drew) << "input " << k << " " << refused.width << " x " << refused.height;
            }
            changed[k] = {0, 0};
            Run(*MakeBox(c, text), c, output, changed, needs.functions, &drew);
            EXPECT_FALSE(drew) << "without input " << k;
        }
        if (c.lastParameterMatters) {
            const std::vector<uint32_t> fewer = Run(*MakeBox(c, text), c, output, inputs, needs.functions - 1, &drew);
            EXPECT_TRUE(fewer != full) << "without parameter " << needs.functions - 1;
        }

        if (needs.framesInInput) {
            // Frame 0 (the last parameter at 0) is rows 0 .. height - 1 of input 0.
            NeedsCase firstFrame = c;
            firstFrame.parameters.back() = 0;
            const int height = std::stoi(c.text.substr(c.text.find(' ') + 1));
            Run(*MakeBox(c, text), firstFrame, output, {{inputs[0].width, height}}, needs.functions, &drew);
            EXPECT_TRUE(drew) << "one frame of " << height << " rows";
            Run(*MakeBox(c, text), firstFrame, output, {{inputs[0].width, height - 1}}, needs.functions, &drew);
            EXPECT_FALSE(drew) << "a row short of one frame";
        }

        if (needs.modeCount > 0) {
            const std::string rest = text.substr(std::min(text.size(), text.find(' ')));
            for (int m = 0; m < needs.modeCount; ++m) {
                int result = -1;
                MakeBox(c, needs.modeWords[m] + rest, &result);
                EXPECT_EQ(result, 0) << needs.modeWords[m];
            }
            for (const std::string refused : {"none", "ADD", ""}) {
                int result = -1;
                std::unique_ptr<ZEB_FX_Generator> box = MakeBox(c, refused + rest, &result);
                EXPECT_EQ(result, 1) << '"' << refused << '"';
                Run(*box, c, output, inputs, needs.functions, &drew);
                EXPECT_FALSE(drew) << "mode \"" << refused << '"';
            }
        }
    }
}

// The gates a type declares are parameters it reads, and each one alone, closed,
// keeps the box from drawing what it draws with all of them open.
TEST_F(BoxNeeds, EachDeclaredGateAloneKeepsItsBoxFromDrawing)
{
    for (const NeedsCase& c : Cases) {
        const std::string text = TextOf(c);
        SCOPED_TRACE(std::string(c.keyword) + " " + c.text);
        const ZEB_BoxGates* gates = FindBoxGates(c.keyword);
        ASSERT_NE(gates, nullptr);
        EXPECT_GT(gates->count, 0);
        const ZEB_BoxNeeds& needs = *FindBoxNeeds(c.keyword, text.c_str());
        Size output;
        const std::vector<Size> inputs = DeclaredInputs(needs, &output);
        for (int g = 0; g < gates->count; ++g) {
            const int k = gates->parameter[g];
            ASSERT_LT(k, needs.functions);
            ASSERT_GT(c.parameters[k], 0.0f) << "the case opens gate " << k;
            for (const float closed : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN()}) {
                NeedsCase shut = c;
                shut.parameters[k] = closed;
                bool drew = true;
                Run(*MakeBox(c, text), shut, output, inputs, needs.functions, &drew);
                EXPECT_FALSE(drew) << "parameter " << k << " at " << closed;
            }
        }
    }
    EXPECT_EQ(FindBoxGates("ZEB_BoxZoomer")->count, 0);
    EXPECT_EQ(FindBoxGates("ZEB_BoxNothing"), nullptr);
}

TEST_F(BoxNeeds, TheZoomerNeedsNothingAndDrawsNothing)
{
    const NeedsCase zoomer{"ZEB_BoxZoomer", "", {}};
    const ZEB_BoxNeeds* needs = FindBoxNeeds(zoomer.keyword, "");
    ASSERT_NE(needs, nullptr);
    EXPECT_EQ(needs->inputs, 0);
    EXPECT_EQ(needs->functions, 0);
    bool drew = true;
    Run(*MakeBox(zoomer, ""), zoomer, {ScreenWidth, ScreenHeight}, {}, 0, &drew);
    EXPECT_FALSE(drew);
}
