#pragma once

// Size of the multiset intersection of two ascending id lists: an id counts
// as often as the smaller of its two counts. This is the common-neighbour
// count of an edge. Both ways below give exactly the count of a plain merge
// walk over the two lists; they differ only in what they cost.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zyrt {

// With list A marked (copies_in_a[x] is how often x occurs in A): every id of
// B is looked up on its own, with no chain of data-dependent steps as in a
// merge walk. The r-th copy of an id in B counts when A holds at least r.
inline std::int32_t marked_intersection_size(const std::vector<std::uint32_t>& copies_in_a,
                                             const std::vector<std::int32_t>& b) {
    std::int32_t count = 0;
    std::uint32_t copy = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
        copy = j > 0 && b[j] == b[j - 1] ? copy + 1 : 1;
        count += copy <= copies_in_a[b[j]];
    }
    return count;
}

// For a short list against a long one (a hub's): each id of the short list
// finds its place in the rest of the long list by doubling steps and a binary
// search, so the cost follows the short list, times the log of the gap, and
// not the hub's whole list for each of its edges.
inline std::int32_t galloping_intersection_size(const std::vector<std::int32_t>& small,
                                                const std::vector<std::int32_t>& large) {
    std::int32_t count = 0;
    std::size_t j = 0;  // every id of large before j is below the current id
    for (const std::int32_t x : small) {
        std::size_t probe = j;
        std::size_t step = 1;
        while (probe < large.size() && large[probe] < x) {
            j = probe + 1;
            probe += step;
            step *= 2;
        }
        const auto search_end = large.begin() + static_cast<std::ptrdiff_t>(std::min(probe, large.size()));
        j = static_cast<std::size_t>(std::lower_bound(large.begin() + static_cast<std::ptrdiff_t>(j), search_end, x) -
                                     large.begin());
        if (j == large.size()) break;
        if (large[j] == x) {
            ++count;
            ++j;
        }
    }
    return count;
}

}  // namespace zyrt
