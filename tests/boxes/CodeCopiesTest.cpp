// Every copy of the hot loops (baseline, x86-64-v3, x86-64-v4) against the one the
// scalar level runs, bit for bit, on inputs that reach their wrapping, clamping and
// gathering: the grid's block renderer, the smears, the pixel maps, the radial
// smear and the wobble.
// The floor box's loops are checked against its ray-by-ray form in MathVectorTest.
#include "boxes/ZEB_FDGrid.h"
#include "boxes/ZEB_PostProcessBoxes.h"
#include "surface/ZEB_Surface.h"

#include "support/PixelCompare.h"
#include "support/SurfacePixels.h"
#include "support/VectorLevels.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int W = 512, H = 256;

// What one loop draws at the level in use, from the same inputs every time.
using Drawing = std::function<std::vector<uint32_t>()>;

void ExpectEveryLevelDrawsTheScalarPicture(const std::string& what, const Drawing& draw)
{
    const VectorLevelRestorer restorer;
    ASSERT_TRUE(SetVectorLevel(ZEB_VectorLevel::Scalar));
    const std::vector<uint32_t> want = draw();
    for (ZEB_VectorLevel level : SupportedVectorLevels()) {
        ASSERT_TRUE(SetVectorLevel(level));
        const std::string label = what + "-" + VectorLevelName(level);
        EXPECT_TRUE(PixelsEqual(label.c_str(), draw().data(), want.data(), W, H)) << label;
    }
}

} // namespace

TEST(CodeCopies, EachLevelRunsTheCopyItsCpuHas)
{
    const VectorLevelRestorer restorer;
    for (ZEB_VectorLevel level : SupportedVectorLevels()) {
        ASSERT_TRUE(SetVectorLevel(level));
        const ZEB_CodeCopy copy = CodeCopyInUse();
        switch (level) {
        case ZEB_VectorLevel::Scalar:
        case ZEB_VectorLevel::Sse2:
            EXPECT_EQ(copy, ZEB_CodeCopy::Baseline) << VectorLevelName(level);
            break;
        case ZEB_VectorLevel::Avx:
            EXPECT_NE(copy, ZEB_CodeCopy::V4);
            break;
        case ZEB_VectorLevel::Avx512:
            break;
        }
#if defined(__x86_64__)
        __builtin_cpu_init();
        const bool v3 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                        __builtin_cpu_supports("bmi2");
        const bool v4 = v3 && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512cd");
        if (level == ZEB_VectorLevel::Avx && v3) {
            EXPECT_EQ(copy, ZEB_CodeCopy::V3);
        }
        if (level == ZEB_VectorLevel::Avx512) {
            EXPECT_EQ(copy, v4 ? ZEB_CodeCopy::V4 : v3 ? ZEB_CodeCopy::V3 : ZEB_CodeCopy::Baseline);
        }
#endif
    }
}

TEST(CodeCopies, GridBlocksMatchAtEveryLevel)
{
    // Random corners over the whole 32-bit range (steps that wrap, lights far out of
    // range both ways), then gentle ones as the boxes make them.
    std::mt19937 generator(11);
    for (int gentle = 0; gentle < 2; ++gentle) {
        ZEB_FDGrid grid;
        for (int n = 0; n < ZEB_FDGrid::Points; ++n) {
            const uint32_t a = generator(), b = generator(), c = generator();
            grid.U[n] = static_cast<int32_t>(gentle ? a % (1u << 24) : a);
            grid.V[n] = static_cast<int32_t>(gentle ? b % (1u << 24) : b);
            grid.S[n] = gentle ? static_cast<int32_t>(c % 0x20000) - 0x10000 : static_cast<int32_t>(c);
        }
        ZEB_Surface texture(256, 256), picture(512, 256);
        PaintNoise(texture);
        PaintNoise(picture);
        const std::string kind = gentle ? "gentle" : "wild";
        ExpectEveryLevelDrawsTheScalarPicture("grid-signed-" + kind, [&] {
            std::vector<uint32_t> out(W * H);
            grid.DrawSigned(out.data(), texture.pixels);
            return out;
        });
        ExpectEveryLevelDrawsTheScalarPicture("grid-additive-" + kind, [&] {
            std::vector<uint32_t> out(W * H);
            grid.DrawAdditive(out.data(), texture.pixels);
            return out;
        });
        ExpectEveryLevelDrawsTheScalarPicture("grid-half-columns-" + kind, [&] {
            std::vector<uint32_t> out(W * H);
            grid.DrawAdditiveHalfColumns(out.data(), picture.pixels);
            return out;
        });
    }
}

TEST(CodeCopies, SmearsMatchAtEveryLevel)
{
    // Strengths at the ends, between them, and past 1, where the weights wrap or,
    // shaped, rise above 65535 and brighten; on noise whose top bytes are set too.
    ZEB_Surface source(W, H);
    PaintNoise(source);
    for (int i = 0; i < W * H; i += 5) source.pixels[i] |= 0x5A000000u;
    enum Kind { Rows, Columns, ShapedColumns };
    for (float s : {0.0f, 0.37f, 1.0f, 2.5f}) {
        for (Kind kind : {Rows, Columns, ShapedColumns}) {
            const std::string name = "smear-" + std::to_string(kind) + "-" + std::to_string(s);
            ExpectEveryLevelDrawsTheScalarPicture(name, [&] {
                std::vector<uint32_t> out = PixelsOf(source);
                if (kind == Rows) ZEB_BoxXBlur::BlurRows(out.data(), s);
                if (kind == Columns) ZEB_BoxYBlur::BlurColumns(out.data(), s);
                if (kind == ShapedColumns) ZEB_BoxYBlur::BlurColumnsShaped(out.data(), s);
                return out;
            });
        }
    }
}

TEST(CodeCopies, PixelMapsMatchAtEveryLevel)
{
    // Amounts past both ends, factors that keep, grow, saturate and wrap, on noise
    // whose top bytes are set too (they must not leak into the channels); and the
    // additive blit's rows, through a sprite with transparent pixels, an alpha that
    // wraps and widths the vector loops end inside.
    ZEB_Surface source(W, H);
    PaintNoise(source);
    for (int i = 0; i < W * H; i += 3) source.pixels[i] |= 0xA5000000u;
    ZEB_Surface sprite(23, 19);
    PaintSequence(sprite, 0x0A1B2C, 0x0F1E2D);
    for (int i = 0; i < 23 * 19; i += 4) sprite.pixels[i] = 0;
    const struct {
        const char* name;
        std::function<void(ZEB_Surface&)> map;
    } maps[] = {
        {"brighten-40", [](ZEB_Surface& s) { s.Brighten(40); }},
        {"brighten-300", [](ZEB_Surface& s) { s.Brighten(300); }},
        {"brighten--70", [](ZEB_Surface& s) { s.Brighten(-70); }},
        {"darken-200", [](ZEB_Surface& s) { s.Darken(200); }},
        {"darken--999", [](ZEB_Surface& s) { s.Darken(-999); }},
        {"scale-0", [](ZEB_Surface& s) { s.ScaleBrightness(0); }},
        {"scale-200", [](ZEB_Surface& s) { s.ScaleBrightness(200); }},
        {"scale-256", [](ZEB_Surface& s) { s.ScaleBrightness(256); }},
        {"scale-700", [](ZEB_Surface& s) { s.ScaleBrightness(700); }},
        {"scale-huge", [](ZEB_Surface& s) { s.ScaleBrightness(0x01234567u); }},
        {"invert", [](ZEB_Surface& s) { s.Invert(); }},
        {"zoom-add",
         [&](ZEB_Surface& s) {
             for (int k = 1; k < 40; ++k) s.ZoomAddScaled(&sprite, 13 * k, 7 * k, 9 * k, 0.1f * k);
         }},
        {"stretch-add-wrap",
         [&](ZEB_Surface& s) { s.StretchAddScaled(&sprite, 0, 0, 22, 18, -30, 5, 500, 250, 0x12345); }},
        // The radial smear's wedges about centres that give rows of every length.
        {"radial-centre", [](ZEB_Surface& s) { s.RadialSmear(256, 128); }},
        {"radial-low-left", [](ZEB_Surface& s) { s.RadialSmear(3, 250); }},
        {"radial-high-right", [](ZEB_Surface& s) { s.RadialSmear(500, 7); }},
        {"radial-off-centre", [](ZEB_Surface& s) { s.RadialSmear(141, 61); }},
        // The wobble from another picture, a row's pixels read together, and from
        // its own pixels, each read after the writes before it.
        {"wobble-apart", [&](ZEB_Surface& s) { s.RotoWobble(&source, 0.7f, 0.3f); }},
        {"wobble-apart-steep", [&](ZEB_Surface& s) { s.RotoWobble(&source, -2.9f, 0.45f); }},
        {"wobble-in-place", [](ZEB_Surface& s) { s.RotoWobble(&s, 1.3f, 0.25f); }},
    };
    for (const auto& m : maps) {
        ExpectEveryLevelDrawsTheScalarPicture(m.name, [&] {
            ZEB_Surface s(W, H);
            s.CopyFrom(&source);
            m.map(s);
            return PixelsOf(s);
        });
    }
}
