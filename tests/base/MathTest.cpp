#include "base/ZEB_Math.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(TruncToInt, TruncatesTowardZeroAndSaturates)
{
    struct Case { double in; int32_t want; };
    const Case cases[] = {
        {10.7, 10},
        {-10.7, -10},
        {0.999, 0},
        {-0.999, 0},
        {3e9, 2147483647},
        {-3e9, -2147483647 - 1},
        {std::nan(""), 0},
        {INFINITY, 2147483647},
        {-INFINITY, -2147483647 - 1},
        {-0.0, 0},
        // The ends of the range: the last values that truncate and the first that saturate.
        {2147483646.99, 2147483646},
        {2147483647.0, 2147483647},
        {2147483647.5, 2147483647},
        {-2147483647.99, -2147483647},
        {-2147483648.0, -2147483647 - 1},
        {-2147483648.5, -2147483647 - 1},
    };
    for (const Case& c : cases) EXPECT_EQ(TruncToInt(c.in), c.want) << c.in;
}

// The float form is written for vectorising loops; it must give what the double form
// gives for the same value, at the ends of the range and at the values that fail it.
TEST(TruncToInt, FloatFormMatchesTheDoubleForm)
{
    const float big = 2147483648.0f; // 2^31
    // 16777217 has no float of its own and rounds to 16777216. The neighbour of 2^31 towards zero,
    // 2147483520, still converts exactly; -2^31 itself fits too, but the next float below it
    // saturates.
    const float values[] = {0.0f,
                            -0.0f,
                            1e-45f,
                            -1e-45f,
                            0.5f,
                            -0.5f,
                            1.0f,
                            -1.0f,
                            255.99f,
                            -255.99f,
                            16777217.0f,
                            std::nextafter(big, 0.0f),
                            big,
                            std::nextafter(big, INFINITY),
                            -std::nextafter(big, 0.0f),
                            -big,
                            -std::nextafter(big, INFINITY),
                            1e38f,
                            -1e38f,
                            INFINITY,
                            -INFINITY,
                            std::nanf(""),
                            -std::nanf(""),
                            std::nanf("0x123")};
    for (float value : values) EXPECT_EQ(TruncToInt(value), TruncToInt(static_cast<double>(value))) << value;
}

TEST(ZebMath, DeterministicFunctionsMatchKnownValues)
{
    EXPECT_EQ(ZebSin(0.0), 0.0);
    EXPECT_EQ(ZebCos(0.0), 1.0);
    // Doubles near 0.84 lie about 1.1e-16 apart, so this tolerance accepts no neighbouring value.
    EXPECT_NEAR(ZebSin(1.0), 0.8414709848078965, 1e-16);
    EXPECT_NEAR(ZebAtan2(1.0, 1.0), 0.7853981633974483, 1e-16);
    EXPECT_NEAR(ZebAcos(-1.0), 3.141592653589793, 1e-15);
    EXPECT_NEAR(ZebExp(1.0), 2.718281828459045, 1e-15);
}
