// Weighted label propagation. A neighbour k votes for its current label with
// similarity * log(strength[k] + e); the heaviest total wins, and among equal
// totals the label met first in the vote table's walk.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "detection.hpp"
#include "prefetch.hpp"
#include "vote_tally.hpp"

namespace zyrt {

namespace {

constexpr double kEuler = 2.718281828459045;

// log(strength[k] + e) for every node: the same double that a per-vote
// computation would give, made once per call instead of once per vote.
std::vector<double> vote_weights(const std::vector<double>& strength) {
    std::vector<double> weights(strength.size());
    for (std::size_t k = 0; k < strength.size(); ++k) {
        const double x = strength[k] + kEuler;
        weights[k] = std::log(x);
    }
    return weights;
}

// The sweep visits nodes in strength order, all over the model's memory, and
// most of a visit's time would go to waiting for that node's list and
// similarities. So the offsets of the node kOffsetsAhead visits ahead are
// requested, and the entries of the node kListAhead ahead, whose offsets have
// arrived by then.
constexpr std::size_t kOffsetsAhead = 16;
constexpr std::size_t kListAhead = 8;

ZYRT_PREFETCH_INLINE void prefetch_ahead(const ZYRT_Core& model, const std::vector<NodeId>& sweep_order,
                                         const std::vector<std::uint8_t>& undecided, std::size_t position) {
    if (position + kOffsetsAhead < sweep_order.size()) {
        const NodeId ahead = sweep_order[position + kOffsetsAhead];
        if (undecided[ahead]) prefetch_object(model.neighbors.offsets()[static_cast<std::size_t>(ahead)]);
    }
    if (position + kListAhead < sweep_order.size()) {
        const NodeId ahead = sweep_order[position + kListAhead];
        if (!undecided[ahead]) return;  // nothing of it will be read, unless a neighbour changes first
        const auto node = static_cast<std::size_t>(ahead);
        const NeighborList list = model.neighbors[node];
        prefetch_head(list.begin(), list.end());
        const double* similarities = model.similarity.values().data();
        prefetch_head(similarities + model.neighbors.first_entry(node), similarities + model.neighbors.end_entry(node));
    }
}

}  // namespace

std::int32_t propagate_labels(const ZYRT_Core& model, std::vector<NodeId>& labels,
                              const std::vector<NodeId>& sweep_order, std::int32_t max_iter,
                              CheckpointPacer& pacer) {
    const std::vector<double> weights = vote_weights(model.strength);
    const NodeId* const ids = model.neighbors.ids().data();
    const double* const similarities = model.similarity.values().data();

    std::size_t longest_list = 0;
    for (std::size_t u = 0; u < labels.size(); ++u) longest_list = std::max(longest_list, model.neighbors.length(u));
    VoteTally tally(labels.size(), longest_list);
    // A node's vote reads only its neighbours' labels: while none of them has
    // changed since the node was last decided, deciding it again would give
    // the label it holds, so it is skipped. Every node is decided in the first
    // sweep; a label change marks the changed node's neighbours.
    std::vector<std::uint8_t> undecided(labels.size(), 1);
    std::int32_t sweeps = 0;
    bool changed = true;
    while (changed && sweeps < max_iter) {
        changed = false;
        for (std::size_t position = 0; position < sweep_order.size(); ++position) {
            prefetch_ahead(model, sweep_order, undecided, position);
            const NodeId w = sweep_order[position];
            if (!undecided[w]) continue;
            undecided[w] = 0;
            const std::uint64_t begin = model.neighbors.first_entry(static_cast<std::size_t>(w));
            const std::uint64_t end = model.neighbors.end_entry(static_cast<std::size_t>(w));
            NodeId winner = -1;
            switch (end - begin) {
                case 0:
                    continue;
                case 1:  // the one neighbour's label, whatever its vote
                    winner = labels[ids[begin]];
                    break;
                case 2: {  // a path's or a ring's nodes: decided without the tally
                    const NodeId j = ids[begin];
                    const NodeId k = ids[begin + 1];
                    const double p = similarities[begin] * weights[j];
                    const double q = similarities[begin + 1] * weights[k];
                    winner = VoteTally::winner_of_two(labels[j], p, labels[k], q);
                    break;
                }
                default:
                    for (std::uint64_t i = begin; i < end; ++i) {
                        const NodeId k = ids[i];
                        const double p = similarities[i] * weights[k];
                        tally.add(labels[k], p);
                    }
                    winner = tally.take_winner();
            }
            if (winner != -1 && winner != labels[w]) {
                labels[w] = winner;
                changed = true;
                for (std::uint64_t i = begin; i < end; ++i) undecided[ids[i]] = 1;
            }
        }
        ++sweeps;
        pacer.reach();
    }
    return sweeps;
}

}  // namespace zyrt
