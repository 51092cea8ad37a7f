#pragma once

// ZYRT_Core: the graph model of one undirected multigraph and community
// detection on it. The constructor builds the whole model or throws; nothing
// changes it afterwards (every field is const), so any number of threads may
// run fit_predict on one object at once.

#include <cstdint>
#include <utility>
#include <vector>

#include "int_hash_map.hpp"
#include "similarity_map.hpp"

namespace zyrt {

using NodeId = std::int32_t;
using Edge = std::pair<NodeId, NodeId>;
using CommunityMap = IntHashMap<std::int32_t>;

class ZYRT_Core {
public:
    // Throws std::length_error("vector") for a negative n or more than
    // 2^31 - 1 edges, std::invalid_argument for an endpoint outside 0 .. n - 1
    // (before anything is built), and std::bad_alloc when memory runs out.
    ZYRT_Core(NodeId n, const std::vector<Edge>& edges);

    // Node id -> community number for every node, walking n - 1 down to 0.
    // max_iter < 1 runs no propagation sweep.
    CommunityMap fit_predict(std::int32_t max_iter) const;

    const std::int32_t node_count;
    const std::int32_t edge_count;
    const std::vector<std::vector<NodeId>> neighbors;  // each sorted ascending
    const std::vector<std::int32_t> degree;
    const std::vector<SimilarityMap> similarity;  // keys: the distinct ids of neighbors[u]
    const std::vector<double> strength;
    const double similarity_threshold;

private:
    struct Draft;  // the fields as construction assembles them
    static Draft build(NodeId n, const std::vector<Edge>& edges);
    explicit ZYRT_Core(Draft&& draft);
};

}  // namespace zyrt
