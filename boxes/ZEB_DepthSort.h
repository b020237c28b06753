// The back-to-front order of the 3D boxes: the explosion's shards and the object's
// faces are sorted by depth with this one quicksort.
#pragma once

// Sorts depth[0..count-1] into rising order and moves order[i] along with depth[i].
// Hoare's partition around the middle element, so ties and NaN depths land where
// this partition puts them; both boxes' pictures depend on that exact order.
void SortByDepth(float* depth, int* order, int count);
