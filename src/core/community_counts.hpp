#pragma once

// Modularity's counts, per community: the edges with both ends in it and the
// edge ends at its nodes. Integer counts, so that the score computed from
// them is the same double whatever the number of threads.
//
// They are taken from an edge list, or from the adjacency lists of a graph
// model built from one: both walk the same edges, each once, through
// count_edge, and so give the same integers.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "adjacency.hpp"

namespace zyrt {

struct CommunityCounts {
    std::vector<std::int64_t> inside;  // inside[c]: edges with both ends in community c
    std::vector<std::int64_t> degree;  // degree[c]: edge ends at the nodes of c (a self-loop gives 2)
};

// One edge between a node of community a and a node of community b: one end
// at each, and inside a when a == b (a self-loop: a == b, two ends at a).
inline void count_edge(std::int32_t a, std::int32_t b, CommunityCounts& counts) {
    counts.inside[static_cast<std::size_t>(a)] += a == b;
    counts.degree[static_cast<std::size_t>(a)] += 1;
    counts.degree[static_cast<std::size_t>(b)] += 1;
}

// The counts of every community 0 .. max(community), for the edges
// ends[2i], ends[2i + 1] (i < edge_count) and community[v] of every node
// v < node_count, on up to `threads` threads. Throws std::invalid_argument
// for a negative community number and for an edge end without a community.
CommunityCounts count_by_community(const std::int32_t* ends, std::size_t edge_count, const std::int32_t* community,
                                   std::size_t node_count, unsigned threads);

// The same counts from adjacency lists that hold every end of every edge
// (a list holds a self-loop's node twice, and a pair given k times k times,
// as entries or as copies of one entry), with community[v] for every node
// v < lists.size(). Each edge is counted once: from its smaller end's list,
// and a self-loop once per two ends. Throws std::invalid_argument for a
// negative community number.
CommunityCounts count_by_community(const AdjacencyLists& lists, const std::int32_t* community, unsigned threads);

}  // namespace zyrt
