// The depth sort: the radix sort of long lists of distinct depths gives the
// quicksort's depths and order exactly, and lists it cannot order alone (ties, -0
// beside +0, NaN, lists longer than its room) go to the quicksort unchanged.
#include "boxes/ZEB_DepthSort.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<float> RandomDepths(int count, unsigned seed, float low, float high)
{
    std::minstd_rand random(seed);
    std::uniform_real_distribution<float> depth(low, high);
    std::vector<float> depths(count);
    for (float& d : depths) d = depth(random);
    return depths;
}

// Equal as bits, so that -0 and +0, and NaNs, are told apart.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

} // namespace

TEST(DepthSort, SorterGivesTheQuicksortsDepthsAndOrder)
{
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> ties = RandomDepths(600, 2, 1.0f, 3.0f);
    for (int i = 0; i < 100; ++i) ties[500 + i] = ties[i * 3];
    std::vector<float> zeros = RandomDepths(200, 3, -1.0f, 1.0f);
    zeros[17] = 0.0f;
    zeros[150] = -0.0f;
    std::vector<float> withNaN = RandomDepths(300, 4, 0.5f, 4.0f);
    withNaN[123] = NaN;
    std::vector<float> fewSteps(1000);
    for (int i = 0; i < 1000; ++i) fewSteps[i] = 2.0f + static_cast<float>((i * 617) % 1000) * 1e-6f;
    const struct {
        const char* what;
        std::vector<float> depths;
        int room;
    } cases[] = {
        {"distinct, spread over signs and sizes", RandomDepths(3000, 1, -50.0f, 50.0f), 3000},
        {"distinct, close together (high bytes shared)", fewSteps, 1000},
        {"distinct, already rising",
         [] {
             std::vector<float> d(500);
             std::iota(d.begin(), d.end(), 1.0f);
             return d;
         }(),
         500},
        {"distinct, falling, with infinities",
         [] {
             std::vector<float> d(300);
             for (int i = 0; i < 298; ++i) d[i] = 100.0f - i;
             d[298] = -INFINITY;
             d[299] = INFINITY;
             return d;
         }(),
         300},
        {"equal depths", ties, 600},
        {"-0 and +0", zeros, 200},
        {"a NaN", withNaN, 300},
        {"short list", RandomDepths(20, 5, 0.0f, 1.0f), 20},
        {"more than its room", RandomDepths(400, 6, 0.0f, 1.0f), 100},
    };
    for (const auto& c : cases) {
        std::vector<float> wantDepth = c.depths, gotDepth = c.depths;
        std::vector<int> wantOrder(c.depths.size()), gotOrder(c.depths.size());
        // An order that is not the identity, to show it moves along with the depths.
        for (size_t i = 0; i < wantOrder.size(); ++i) wantOrder[i] = gotOrder[i] = static_cast<int>(i * 7 + 3);
        SortByDepth(wantDepth.data(), wantOrder.data(), static_cast<int>(wantDepth.size()));
        ZEB_DepthSorter sorter;
        sorter.Reserve(c.room);
        sorter.Sort(gotDepth.data(), gotOrder.data(), static_cast<int>(gotDepth.size()));
        EXPECT_TRUE(SameBits(gotDepth, wantDepth)) << c.what;
        EXPECT_EQ(gotOrder, wantOrder) << c.what;
    }
}
