// Weighted label propagation. A neighbour k votes for its current label with
// similarity * log(strength[k] + e); the heaviest total wins, and among equal
// totals the label met first in the vote table's walk.

#include <cmath>
#include <cstddef>

#include "detection.hpp"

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

}  // namespace

void propagate_labels(const ZYRT_Core& model, std::vector<NodeId>& labels,
                      const std::vector<NodeId>& sweep_order, std::int32_t max_iter) {
    const std::vector<double> weights = vote_weights(model.strength);
    // One table serves every visit; clear() makes it a new, empty table each time.
    IntHashMap<double> votes;
    std::int32_t sweeps = 0;
    bool changed = true;
    while (changed && sweeps < max_iter) {
        changed = false;
        for (const NodeId w : sweep_order) {
            const std::vector<NodeId>& list = model.neighbors[w];
            if (list.empty()) continue;
            const SimilarityMap& row = model.similarity[w];
            votes.clear();
            for (const NodeId k : list) {
                const double s = row.find(k)->second;
                double& total = votes.find_or_insert(labels[k]);
                const double p = s * weights[k];
                total = p + total;
            }
            NodeId winner = -1;
            double winner_total = -1.0;
            for (const auto& [label, total] : votes) {
                if (total > winner_total) {
                    winner = label;
                    winner_total = total;
                }
            }
            if (winner != -1 && winner != labels[w]) {
                labels[w] = winner;
                changed = true;
            }
        }
        ++sweeps;
    }
}

}  // namespace zyrt
