#pragma once

// Modularity's counts, per community: the edges with both ends in it and the
// edge ends at its nodes. Integer counts, so that the score computed from
// them is the same double whatever the number of threads.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zyrt {

struct CommunityCounts {
    std::vector<std::int64_t> inside;  // inside[c]: edges with both ends in community c
    std::vector<std::int64_t> degree;  // degree[c]: edge ends at the nodes of c (a self-loop gives 2)
};

// The counts of every community 0 .. max(community), for the edges
// ends[2i], ends[2i + 1] (i < edge_count) and community[v] of every node
// v < node_count, on up to `threads` threads. Throws std::invalid_argument
// for a negative community number and for an edge end without a community.
CommunityCounts count_by_community(const std::int32_t* ends, std::size_t edge_count, const std::int32_t* community,
                                   std::size_t node_count, unsigned threads);

}  // namespace zyrt
