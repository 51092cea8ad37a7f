// fit_predict: strength order, seed forest, root resolution, label
// propagation and the dense numbering of the final labels.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>

#include "detection.hpp"
#include "result_walk_order.hpp"

namespace zyrt {

namespace {

// All node ids sorted by the strength order, or by its reverse.
std::vector<NodeId> sorted_by_strength(const std::vector<double>& strength, bool reversed) {
    // Sorting (strength, id) pairs keeps each comparison's data beside it
    // instead of looking both strengths up in a large array.
    std::vector<std::pair<double, NodeId>> keyed(strength.size());
    for (std::size_t u = 0; u < strength.size(); ++u) keyed[u] = {strength[u], static_cast<NodeId>(u)};
    const auto precedes_in_order = [](const auto& a, const auto& b) {
        if (a.first > b.first) return true;
        return a.first == b.first && a.second > b.second;
    };
    if (reversed)
        std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) { return precedes_in_order(b, a); });
    else
        std::sort(keyed.begin(), keyed.end(), precedes_in_order);
    std::vector<NodeId> order(strength.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
    return order;
}

}  // namespace

std::vector<NodeId> strength_order(const std::vector<double>& strength) { return sorted_by_strength(strength, false); }

std::vector<NodeId> sweep_order(const std::vector<double>& strength) { return sorted_by_strength(strength, true); }

namespace {

// Every node links to its most similar neighbour (the smallest id among equals)
// when that similarity beats the threshold and the neighbour precedes it; each
// node then gets the root of its tree.
// Each decision reads only the model, so nodes are visited in id order, which
// walks the model's arrays front to back.
std::vector<NodeId> seed_roots(const ZYRT_Core& model, CheckpointPacer& pacer) {
    std::vector<NodeId> parent(static_cast<std::size_t>(model.node_count));
    std::iota(parent.begin(), parent.end(), 0);
    const double* const similarities = model.similarity.values().data();
    for (NodeId m = 0; m < model.node_count; ++m) {
        const NeighborList list = model.neighbors[m];
        if (list.empty()) continue;
        // Entries ascend by id, so under the strict test the first of equal
        // similarities stays: the smallest id.
        const double* const row = similarities + model.neighbors.first_entry(m);
        NodeId best = list[0];
        double best_similarity = row[0];
        for (std::size_t i = 1; i < list.size(); ++i) {
            if (row[i] > best_similarity) {
                best = list[i];
                best_similarity = row[i];
            }
        }
        if (best_similarity > model.similarity_threshold && precedes(model.strength, best, m))
            parent[m] = best;
        pacer.work(list.size());
    }
    // Links always lead to an earlier node in the strength order, so no walk cycles.
    for (std::size_t i = 0; i < parent.size(); ++i) {
        NodeId root = parent[i];
        while (parent[root] != root) root = parent[root];
        parent[i] = root;
    }
    return parent;
}

// Communities numbered 0, 1, ... in the order of their smallest node id,
// written over the labels. The numbering table is only ever searched by key,
// so a dense array indexed by label serves.
void number_in_place(std::vector<NodeId>& labels) {
    std::vector<std::int32_t> number_of_label(labels.size(), -1);
    std::int32_t next = 0;
    for (NodeId& label : labels) {
        std::int32_t& number = number_of_label[label];
        if (number == -1) number = next++;
        label = number;
    }
}

// The result map is walked, so it is the IntHashMap itself, filled in
// ascending node order.
CommunityMap community_map(const std::vector<std::int32_t>& community) {
    CommunityMap result;
    result.reserve_entries(community.size());
    for (std::size_t v = 0; v < community.size(); ++v) result.find_or_insert(static_cast<NodeId>(v)) = community[v];
    return result;
}

}  // namespace

Detection detect_labels(const ZYRT_Core& model, std::int32_t max_iter, const Checkpoint& checkpoint) {
    CheckpointPacer pacer(checkpoint);
    // The seed forest needs only the comparison of two nodes, not the order.
    Detection detection{seed_roots(model, pacer), 0};
    pacer.reach();
    if (max_iter >= 1) {
        const std::vector<NodeId> order = sweep_order(model.strength);
        pacer.reach();
        detection.sweeps = propagate_labels(model, detection.labels, order, max_iter, pacer);
    }
    return detection;
}

CommunityMap ZYRT_Core::fit_predict(std::int32_t max_iter) const {
    if (node_count == 0) return CommunityMap();
    std::vector<NodeId> labels = detect_labels(*this, max_iter).labels;
    number_in_place(labels);
    return community_map(labels);
}

CommunityArrays ZYRT_Core::fit_predict_arrays(std::int32_t max_iter, const Checkpoint& checkpoint) const {
    CommunityArrays result;
    if (node_count == 0) return result;
    Detection detection = detect_labels(*this, max_iter, checkpoint);
    number_in_place(detection.labels);
    result.community = std::move(detection.labels);
    result.sweeps = detection.sweeps;
    result.walk_order = ascending_fill_walk_order(node_count);
    return result;
}

}  // namespace zyrt
