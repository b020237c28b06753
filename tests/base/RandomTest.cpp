/*
 * Pins the first three draws after a reset, and that another reset restarts them.
 */
#include "base/ZEB_Random.h"

#include <gtest/gtest.h>

TEST(SharedRandom, FirstDrawsFromStateOne)
{
    RandomReset();
    EXPECT_EQ(RandomDraw(), 48271);
    EXPECT_EQ(RandomDraw(), 182605794);
    EXPECT_EQ(RandomDraw(), 1291394886);
    RandomReset();
    EXPECT_EQ(RandomDraw(), 48271);
}
