#include "pair_balance.hpp"

#include <algorithm>

namespace zyrt::io {

std::optional<UnbalancedPair> first_unbalanced_pair(std::vector<std::uint64_t> from_low,
                                                    std::vector<std::uint64_t> from_high) {
    std::sort(from_low.begin(), from_low.end());
    std::sort(from_high.begin(), from_high.end());
    const auto mismatch = std::mismatch(from_low.begin(), from_low.end(), from_high.begin(), from_high.end());
    if (mismatch.first == from_low.end() && mismatch.second == from_high.end()) return std::nullopt;
    // The lesser of the two differing keys is the pair with one listing too many on its side.
    const bool low_side =
        mismatch.second == from_high.end() || (mismatch.first != from_low.end() && *mismatch.first < *mismatch.second);
    const std::uint64_t key = low_side ? *mismatch.first : *mismatch.second;
    return UnbalancedPair{static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key), low_side};
}

}  // namespace zyrt::io
