// The back-to-front order of the 3D boxes: the explosion's shards and the object's
// faces are sorted by depth with this one quicksort.
#pragma once

#include <cstdint>
#include <vector>

// Sorts depth[0..count-1] into rising order and moves order[i] along with depth[i].
// Hoare's partition around the middle element, so ties and NaN depths land where
// this partition puts them; both boxes' pictures depend on that exact order.
void SortByDepth(float* depth, int* order, int count);

// SortByDepth's result, found faster for long lists: when no two depths are equal
// and none is NaN there is only one rising order, which a radix sort finds in a few
// linear passes; otherwise the quicksort decides. Holds its scratch memory, so that
// sorting allocates nothing once Reserve has made room.
class ZEB_DepthSorter {
public:
    void Reserve(int count);
    void Sort(float* depth, int* order, int count);

private:
    std::vector<uint64_t> items, scratch; // key << 32 | position
    std::vector<float> sortedDepth;
    std::vector<int> sortedOrder;
};
