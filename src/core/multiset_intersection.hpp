#pragma once

// Size of the multiset intersection of two ascending id lists: an id counts
// as often as the smaller of its two counts. This is the common-neighbour
// count of an edge, so it runs once per edge and must not cost the hub's
// whole list on every edge of a hub.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zyrt {

// One merge walk over both lists, written without branches on the data
// (which branch a comparison takes is close to random).
inline std::int32_t merged_intersection_size(const std::int32_t* a, std::size_t a_size,
                                             const std::int32_t* b, std::size_t b_size) {
    std::int32_t count = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a_size && j < b_size) {
        const std::int32_t x = a[i];
        const std::int32_t y = b[j];
        count += x == y;
        i += x <= y;
        j += x >= y;
    }
    return count;
}

// For a short list against a long one: each id of the short list finds its
// place in the rest of the long list by doubling steps and a binary search,
// so the cost follows the short list, times the log of the gap.
inline std::int32_t galloping_intersection_size(const std::int32_t* small, std::size_t small_size,
                                                const std::int32_t* large, std::size_t large_size) {
    std::int32_t count = 0;
    std::size_t j = 0;  // every id of large before j is below the current id
    for (std::size_t i = 0; i < small_size; ++i) {
        const std::int32_t x = small[i];
        std::size_t probe = j;
        std::size_t step = 1;
        while (probe < large_size && large[probe] < x) {
            j = probe + 1;
            probe += step;
            step *= 2;
        }
        j = static_cast<std::size_t>(
            std::lower_bound(large + j, large + std::min(probe, large_size), x) - large);
        if (j == large_size) break;
        if (large[j] == x) {
            ++count;
            ++j;
        }
    }
    return count;
}

inline std::int32_t multiset_intersection_size(const std::vector<std::int32_t>& a,
                                               const std::vector<std::int32_t>& b) {
    // Below this ratio of lengths the plain merge is the faster of the two.
    constexpr std::size_t kGallopRatio = 32;
    const bool a_shorter = a.size() <= b.size();
    const std::vector<std::int32_t>& small = a_shorter ? a : b;
    const std::vector<std::int32_t>& large = a_shorter ? b : a;
    if (small.empty()) return 0;
    if (small.size() * kGallopRatio < large.size())
        return galloping_intersection_size(small.data(), small.size(), large.data(), large.size());
    return merged_intersection_size(a.data(), a.size(), b.data(), b.size());
}

}  // namespace zyrt
