// Hoare quicksort over parallel depth and order arrays.
#include "boxes/ZEB_DepthSort.h"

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

} // namespace

void SortByDepth(float* depth, int* order, int count)
{
    if (count > 1) SortRange(depth, order, 0, count - 1);
}
