// Hoare quicksort over parallel depth and order arrays, and the radix sort that
// gives its result when the depths are distinct numbers.
#include "boxes/ZEB_DepthSort.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

// The smaller part is sorted by recursion and the larger one by the loop, so the
// stack stays shallow; the parts are disjoint, so the result is the same in any
// order of recursion. The scans stop on the negation of their own tests, so even
// NaN depths cannot carry them past the ends.
void SortRange(float* depth, int* order, int low, int high)
{
    while (low < high) {
        int i = low, j = high;
        const float pivot = depth[low + (high - low) / 2];
        do {
            while (depth[i] < pivot) ++i;
            while (depth[j] > pivot) --j;
            if (i <= j) {
                std::swap(depth[i], depth[j]);
                std::swap(order[i], order[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - low < high - i) {
            if (low < j) SortRange(depth, order, low, j);
            low = i;
        } else {
            if (i < high) SortRange(depth, order, i, high);
            high = j;
        }
    }
}

// Below this many depths the quicksort is as quick as the radix sort's passes.
constexpr int RadixSortFrom = 128;

// An unsigned key in the order of the float's value (for numbers; -0 and +0 get
// different keys although they are equal, which the check for ties catches).
uint32_t OrderKey(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

} // namespace

void SortByDepth(float* depth, int* order, int count)
{
    if (count > 1) SortRange(depth, order, 0, count - 1);
}

void ZEB_DepthSorter::Reserve(int count)
{
    const size_t size = count > 0 ? static_cast<size_t>(count) : 0;
    items.resize(size);
    scratch.resize(size);
    sortedDepth.resize(size);
    sortedOrder.resize(size);
}

void ZEB_DepthSorter::Sort(float* depth, int* order, int count)
{
    if (count < RadixSortFrom || static_cast<size_t>(count) > items.size()) {
        SortByDepth(depth, order, count);
        return;
    }
    // Least significant byte of the key first, one counting pass for all four
    // bytes; a byte that every key shares moves nothing and is passed over.
    uint32_t counts[4][256] = {};
    for (int i = 0; i < count; ++i) {
        if (std::isnan(depth[i])) {
            SortByDepth(depth, order, count);
            return;
        }
        const uint32_t key = OrderKey(depth[i]);
        items[i] = uint64_t(key) << 32 | static_cast<uint32_t>(i);
        for (int b = 0; b < 4; ++b) ++counts[b][key >> (8 * b) & 255];
    }
    uint64_t* from = items.data();
    uint64_t* to = scratch.data();
    for (int b = 0; b < 4; ++b) {
        uint32_t* bucket = counts[b];
        const int shift = 32 + 8 * b;
        if (bucket[from[0] >> shift & 255] == static_cast<uint32_t>(count)) continue;
        uint32_t start = 0;
        for (int k = 0; k < 256; ++k) {
            const uint32_t size = bucket[k];
            bucket[k] = start;
            start += size;
        }
        for (int i = 0; i < count; ++i) to[bucket[from[i] >> shift & 255]++] = from[i];
        std::swap(from, to);
    }
    for (int i = 0; i < count; ++i) {
        const uint32_t position = static_cast<uint32_t>(from[i]);
        sortedDepth[i] = depth[position];
        sortedOrder[i] = order[position];
        // Equal depths (-0 and +0 too): the quicksort's order of ties decides.
        if (i > 0 && !(sortedDepth[i - 1] < sortedDepth[i])) {
            SortByDepth(depth, order, count);
            return;
        }
    }
    std::memcpy(depth, sortedDepth.data(), sizeof(float) * static_cast<size_t>(count));
    std::memcpy(order, sortedOrder.data(), sizeof(int) * static_cast<size_t>(count));
}
