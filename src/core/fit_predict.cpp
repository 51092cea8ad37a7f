// fit_predict: strength order, seed forest, root resolution, label
// propagation and the dense numbering of the final labels.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>

#include "detection.hpp"

namespace zyrt {

std::vector<NodeId> strength_order(const std::vector<double>& strength) {
    // Sorting (strength, id) pairs keeps each comparison's data beside it
    // instead of looking both strengths up in a large array.
    std::vector<std::pair<double, NodeId>> keyed(strength.size());
    for (std::size_t u = 0; u < strength.size(); ++u) keyed[u] = {strength[u], static_cast<NodeId>(u)};
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first > b.first) return true;
        return a.first == b.first && a.second > b.second;
    });
    std::vector<NodeId> order(strength.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
    return order;
}

namespace {

// Every node links to its most similar neighbour (the smallest id among equals)
// when that similarity beats the threshold and the neighbour precedes it; each
// node then gets the root of its tree.
// Each decision reads only the model, so nodes are visited in id order, which
// walks the model's arrays front to back.
std::vector<NodeId> seed_roots(const ZYRT_Core& model) {
    std::vector<NodeId> parent(static_cast<std::size_t>(model.node_count));
    std::iota(parent.begin(), parent.end(), 0);
    for (NodeId m = 0; m < model.node_count; ++m) {
        const std::vector<NodeId>& list = model.neighbors[m];
        if (list.empty()) continue;
        // Entries are the distinct ids in ascending order; a repeated id cannot
        // beat itself under the strict test, so one pass over them suffices.
        const SimilarityMap& row = model.similarity[m];
        NodeId best = row.begin()->first;
        double best_similarity = row.begin()->second;
        for (const auto& [k, s] : row) {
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

// Communities numbered 0, 1, ... in the order of their smallest node id. The
// numbering table is only ever searched by key, so a dense array indexed by
// label serves; the result map is walked, so it is the IntHashMap.
CommunityMap number_communities(const std::vector<NodeId>& labels) {
    std::vector<std::int32_t> number_of_label(labels.size(), -1);
    CommunityMap result;
    result.reserve_entries(labels.size());
    std::int32_t next = 0;
    for (std::size_t v = 0; v < labels.size(); ++v) {
        std::int32_t& number = number_of_label[labels[v]];
        if (number == -1) number = next++;
        result.find_or_insert(static_cast<NodeId>(v)) = number;
    }
    return result;
}

}  // namespace

Detection detect_labels(const ZYRT_Core& model, std::int32_t max_iter) {
    const std::vector<NodeId> order = strength_order(model.strength);
    Detection detection{seed_roots(model), 0};
    if (max_iter >= 1) {
        const std::vector<NodeId> sweep_order(order.rbegin(), order.rend());
        detection.sweeps = propagate_labels(model, detection.labels, sweep_order, max_iter);
    }
    return detection;
}

CommunityMap ZYRT_Core::fit_predict(std::int32_t max_iter) const {
    if (node_count == 0) return CommunityMap();
    return number_communities(detect_labels(*this, max_iter).labels);
}

}  // namespace zyrt
