/*
 * Pins the first three draws of a new generator and the restart after Reset.
 */
#include "base/ZEB_Random.h"

#include <gtest/gtest.h>

TEST(SharedRandom, FirstDrawsFromStateOne)
{
    ZEB_Random random;
    EXPECT_EQ(random.Draw(), 48271);
    EXPECT_EQ(random.Draw(), 182605794);
    EXPECT_EQ(random.Draw(), 1291394886);
    random.Reset();
    EXPECT_EQ(random.Draw(), 48271);
}
