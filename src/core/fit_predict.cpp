// fit_predict: strength order, seed forest, root resolution, label
// propagation and the dense numbering of the final labels.

#include <algorithm>
#include <cstddef>
#include <numeric>

#include "detection.hpp"

namespace zyrt {

std::vector<NodeId> strength_order(const std::vector<double>& strength) {
    std::vector<NodeId> order(strength.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&strength](NodeId u, NodeId v) { return precedes(strength, u, v); });
    return order;
}

namespace {

// Every node links to its most similar neighbour (the smallest id among equals)
// when that similarity beats the threshold and the neighbour precedes it; each
// node then gets the root of its tree.
std::vector<NodeId> seed_roots(const ZYRT_Core& model, const std::vector<NodeId>& order) {
    std::vector<NodeId> parent(order.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (const NodeId m : order) {
        const std::vector<NodeId>& list = model.neighbors[m];
        if (list.empty()) continue;
        const SimilarityMap& row = model.similarity[m];
        NodeId best = list[0];
        double best_similarity = row.find(best)->second;
        for (const NodeId k : list) {
            const double s = row.find(k)->second;
            if (s > best_similarity) {
                best = k;
                best_similarity = s;
            }
        }
        if (best_similarity > model.similarity_threshold && precedes(model.strength, best, m))
            parent[m] = best;
    }
    // Links always lead to an earlier node in the strength order, so no walk cycles.
    for (std::size_t i = 0; i < parent.size(); ++i) {
        NodeId root = parent[i];
        while (parent[root] != root) root = parent[root];
        parent[i] = root;
    }
    return parent;
}

// Communities numbered 0, 1, ... in the order of their smallest node id.
CommunityMap number_communities(const std::vector<NodeId>& labels) {
    CommunityMap numbering;
    CommunityMap result;
    result.reserve_entries(labels.size());
    std::int32_t next = 0;
    for (std::size_t v = 0; v < labels.size(); ++v) {
        const NodeId label = labels[v];
        std::int32_t number;
        if (const std::int32_t* known = numbering.find(label)) {
            number = *known;
        } else {
            number = next++;
            numbering.find_or_insert(label) = number;
        }
        result.find_or_insert(static_cast<NodeId>(v)) = number;
    }
    return result;
}

}  // namespace

CommunityMap ZYRT_Core::fit_predict(std::int32_t max_iter) const {
    if (node_count == 0) return CommunityMap();
    const std::vector<NodeId> order = strength_order(strength);
    std::vector<NodeId> labels = seed_roots(*this, order);
    if (max_iter >= 1) {
        const std::vector<NodeId> sweep_order(order.rbegin(), order.rend());
        propagate_labels(*this, labels, sweep_order, max_iter);
    }
    return number_communities(labels);
}

}  // namespace zyrt
