#pragma once

// Whether an undirected graph's pairs were listed from both ends equally
// often, and with the same weights: a symmetric matrix's entries, a METIS
// graph's adjacency lists.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace zyrt::io {

// A pair (low < high), packed as low * 2^32 + high.
inline std::uint64_t pair_key(std::uint32_t low, std::uint32_t high) { return (std::uint64_t{low} << 32) | high; }

// A weight as the two ends' weights are compared: equal weights (0 and -0
// too) and NaNs alike have one key, which orders totally. A NaN given from
// both ends thus passes, for the caller to refuse as it refuses any weight
// that is not finite.
inline std::uint64_t weight_key(double weight) {
    const double canonical = weight == 0 ? 0.0 : std::isnan(weight) ? std::numeric_limits<double>::quiet_NaN() : weight;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &canonical, sizeof bits);
    return bits;
}

struct UnbalancedPair {
    std::uint32_t low;
    std::uint32_t high;
    bool more_from_low;  // listed more often from its lower end than from its higher one
};

// from_low: the pairs as listed from their lower end; from_high: as listed
// from their higher end (both packed with pair_key, in any order). Returns the
// least pair listed a different number of times from the two ends, if any.
std::optional<UnbalancedPair> first_unbalanced_pair(std::vector<std::uint64_t> from_low,
                                                    std::vector<std::uint64_t> from_high);

// The same for listings of any kind already sorted by their pairs, which
// pair_of gives (packed with pair_key).
template <typename Listing, typename PairOf>
std::optional<UnbalancedPair> first_unbalanced_pair_sorted(const std::vector<Listing>& from_low,
                                                           const std::vector<Listing>& from_high, PairOf pair_of) {
    const auto same_pair = [&](const Listing& a, const Listing& b) { return pair_of(a) == pair_of(b); };
    const auto mismatch =
        std::mismatch(from_low.begin(), from_low.end(), from_high.begin(), from_high.end(), same_pair);
    if (mismatch.first == from_low.end() && mismatch.second == from_high.end()) return std::nullopt;
    // The lesser of the two differing pairs is the one with one listing too many on its side.
    const bool low_side = mismatch.second == from_high.end() ||
                          (mismatch.first != from_low.end() && pair_of(*mismatch.first) < pair_of(*mismatch.second));
    const std::uint64_t key = low_side ? pair_of(*mismatch.first) : pair_of(*mismatch.second);
    return UnbalancedPair{static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key), low_side};
}

}  // namespace zyrt::io
