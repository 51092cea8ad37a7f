// fit_predict: strength order, seed forest, root resolution, label
// propagation and the dense numbering of the final labels.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>

#include "detection.hpp"
#include "result_walk_order.hpp"
#include "shared_blocks.hpp"
#include "shared_sort.hpp"

namespace zyrt {

namespace {

// All node ids sorted by the strength order, or by its reverse.
std::vector<NodeId> sorted_by_strength(const std::vector<double>& strength, bool reversed, Crew& crew) {
    // Sorting (strength, id) pairs keeps each comparison's data beside it
    // instead of looking both strengths up in a large array.
    using Keyed = std::pair<double, NodeId>;
    std::vector<Keyed> keyed(strength.size());
    Unpaced unpaced;
    constexpr std::size_t kBlock = std::size_t{1} << 16;
    share_blocks(crew, keyed.size(), kBlock, unpaced, [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t u = begin; u < end; ++u) keyed[u] = {strength[u], static_cast<NodeId>(u)};
        return std::size_t{0};
    });
    const auto precedes_in_order = [](const Keyed& a, const Keyed& b) {
        if (a.first > b.first) return true;
        return a.first == b.first && a.second > b.second;
    };
    if (reversed)
        sort_shared(keyed, [&](const Keyed& a, const Keyed& b) { return precedes_in_order(b, a); }, crew);
    else
        sort_shared(keyed, precedes_in_order, crew);
    std::vector<NodeId> order(strength.size());
    share_blocks(crew, keyed.size(), kBlock, unpaced, [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t i = begin; i < end; ++i) order[i] = keyed[i].second;
        return std::size_t{0};
    });
    return order;
}

}  // namespace

std::vector<NodeId> strength_order(const std::vector<double>& strength) {
    Crew alone(1);
    return sorted_by_strength(strength, false, alone);
}

std::vector<NodeId> sweep_order(const std::vector<double>& strength, Crew* crew) {
    if (crew != nullptr) return sorted_by_strength(strength, true, *crew);
    Crew alone(1);
    return sorted_by_strength(strength, true, alone);
}

namespace {

// The best neighbour of every node with a list (its most similar neighbour,
// the smallest id among equals) becomes its parent when that similarity
// beats the threshold and the neighbour precedes it. Each decision reads only
// the model, so the nodes may be taken in any order, on any thread.
void link_to_best_neighbours(const ZYRT_Core& model, std::vector<NodeId>& parent, std::size_t first, std::size_t end) {
    const double* const similarities = model.similarity.values().data();
    for (std::size_t u = first; u < end; ++u) {
        const auto m = static_cast<NodeId>(u);
        const NeighborList list = model.neighbors[u];
        if (list.empty()) continue;
        // Entries ascend by id, so under the strict test the first of equal
        // similarities stays: the smallest id.
        const double* const row = similarities + model.neighbors.first_entry(u);
        NodeId best = list[0];
        double best_similarity = row[0];
        for (std::size_t i = 1; i < list.size(); ++i) {
            if (row[i] > best_similarity) {
                best = list[i];
                best_similarity = row[i];
            }
        }
        if (best_similarity > model.similarity_threshold && precedes(model.strength, best, m)) parent[u] = best;
    }
}

// Every node links to its best neighbour where it may; each node then gets
// the root of its tree.
std::vector<NodeId> seed_roots(const ZYRT_Core& model, CheckpointPacer& pacer, Crew& crew, std::size_t block_size) {
    std::vector<NodeId> parent(static_cast<std::size_t>(model.node_count));
    std::iota(parent.begin(), parent.end(), 0);
    const NodeBlocks blocks(model.neighbors.offsets(), block_size);
    if (crew.size() == 1) {
        for (std::size_t block = 0; block < blocks.count(); ++block) {
            const std::size_t first = blocks.first_node_at(block * block_size);
            const std::size_t end = blocks.first_node_at((block + 1) * block_size);
            link_to_best_neighbours(model, parent, first, end);
            pacer.work(static_cast<std::size_t>(model.neighbors.first_entry(end) - model.neighbors.first_entry(first)));
        }
    } else {
        Unpaced unpaced;
        share_node_blocks(crew, blocks, unpaced, [&](std::size_t first, std::size_t end, unsigned) {
            link_to_best_neighbours(model, parent, first, end);
            return std::size_t{0};
        });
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

Detection detect_labels(const ZYRT_Core& model, std::int32_t max_iter, const Checkpoint& checkpoint,
                        const Parallelism& parallelism) {
    CheckpointPacer pacer(checkpoint);
    Crew crew(threads_for(model.neighbors.entry_count() / 2, parallelism));
    const std::size_t block_size = std::max<std::size_t>(1, parallelism.block_size);
    // The seed forest needs only the comparison of two nodes, not the order.
    Detection detection{seed_roots(model, pacer, crew, block_size), 0, {}};
    pacer.reach();
    if (max_iter >= 1) {
        const std::vector<NodeId> order = sweep_order(model.strength, &crew);
        pacer.reach();
        detection.sweeps =
            propagate_labels(model, detection.labels, order, max_iter, pacer, crew, parallelism, &detection.work);
    }
    return detection;
}

CommunityMap ZYRT_Core::fit_predict(std::int32_t max_iter) const {
    if (node_count == 0) return CommunityMap();
    std::vector<NodeId> labels = detect_labels(*this, max_iter).labels;
    number_in_place(labels);
    return community_map(labels);
}

CommunityArrays ZYRT_Core::fit_predict_arrays(std::int32_t max_iter, const Checkpoint& checkpoint,
                                              const Parallelism& parallelism) const {
    CommunityArrays result;
    if (node_count == 0) return result;
    Detection detection = detect_labels(*this, max_iter, checkpoint, parallelism);
    number_in_place(detection.labels);
    result.community = std::move(detection.labels);
    result.sweeps = detection.sweeps;
    result.walk_order = ascending_fill_walk_order(node_count);
    return result;
}

}  // namespace zyrt
