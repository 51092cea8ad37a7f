#pragma once

// Whether an undirected graph's pairs were listed from both ends equally
// often: a symmetric matrix's entries, a METIS graph's adjacency lists.

#include <cstdint>
#include <optional>
#include <vector>

namespace zyrt::io {

// A pair (low < high), packed as low * 2^32 + high.
inline std::uint64_t pair_key(std::uint32_t low, std::uint32_t high) { return (std::uint64_t{low} << 32) | high; }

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

}  // namespace zyrt::io
