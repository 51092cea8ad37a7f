#pragma once

// The walk order of the result map, an IntHashMap filled with the keys
// 0, 1, ..., n - 1 in ascending order, found without making its n entries.
//
// Each key finds its bucket empty and opens the list, so the walk descends,
// as long as the table grows before its size exceeds its bucket count. From
// the 25th bucket count on, the single-precision growth test lets the size
// pass the count by a few keys: such a key k shares bucket k - count with
// that one small key j and goes directly in front of it. The next growth
// makes every bucket hold one key again, so its rebuild moves nothing, and
// later keys open the list as before. A key displaced this way therefore
// walks directly before its partner j, after any key displaced onto j at an
// earlier count.

#include <cstdint>
#include <vector>

#include "adjacency.hpp"

namespace zyrt {

struct DisplacedKey {
    NodeId key;
    NodeId partner;  // the key it walks directly before
};

// The keys of 0 .. n - 1 that the growth test left in a shared bucket, in
// insertion order.
std::vector<DisplacedKey> displaced_keys(NodeId n);

// The keys 0 .. n - 1 in the map's walk order (n >= 0).
std::vector<NodeId> ascending_fill_walk_order(NodeId n);

}  // namespace zyrt
