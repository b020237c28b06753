#include "base/ZEB_Math.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(TruncToInt, TruncatesTowardZeroAndSaturates)
{
    struct Case { double in; int32_t want; };
    const Case cases[] = {
        {10.7, 10}, {-10.7, -10}, {0.999, 0}, {-0.999, 0},
        {3e9, 2147483647}, {-3e9, -2147483647 - 1}, {std::nan(""), 0},
        {INFINITY, 2147483647}, {-INFINITY, -2147483647 - 1},
    };
    for (const Case& c : cases) EXPECT_EQ(TruncToInt(c.in), c.want) << c.in;
}

TEST(ZebMath, DeterministicFunctionsMatchKnownValues)
{
    EXPECT_EQ(ZebSin(0.0), 0.0);
    EXPECT_EQ(ZebCos(0.0), 1.0);
    EXPECT_NEAR(ZebSin(1.0), 0.8414709848078965, 1e-16);
    EXPECT_NEAR(ZebAtan2(1.0, 1.0), 0.7853981633974483, 1e-16);
    EXPECT_NEAR(ZebAcos(-1.0), 3.141592653589793, 1e-15);
    EXPECT_NEAR(ZebExp(1.0), 2.718281828459045, 1e-15);
}
