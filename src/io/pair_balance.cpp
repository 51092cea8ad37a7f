/*
 * Sorts both packed-pair lists, taken by value so callers can move them in, and hands them to
 * first_unbalanced_pair_sorted with the pair itself as pair_of.
 */
#include "pair_balance.hpp"

#include <algorithm>

namespace zyrt::io {

std::optional<UnbalancedPair> first_unbalanced_pair(std::vector<std::uint64_t> from_low,
                                                    std::vector<std::uint64_t> from_high) {
    std::sort(from_low.begin(), from_low.end());
    std::sort(from_high.begin(), from_high.end());
    return first_unbalanced_pair_sorted(from_low, from_high, [](std::uint64_t pair) { return pair; });
}

}  // namespace zyrt::io
