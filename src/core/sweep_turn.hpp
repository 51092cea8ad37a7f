#pragma once

// One node's turn in a propagation sweep, shared by the sweep on one thread
// and the sweeps that threads share level by level.
//
// A neighbour k votes for its current label with similarity * weight[k],
// where weight[k] = log(strength[k] + e); the heaviest total wins, and among
// equal totals the label met first in the vote table's walk (the tally's
// rule). A node's vote reads only its neighbours' labels: while none of them
// has changed since the node was last decided, deciding it again would give
// the label it holds, so it is skipped. Every node is pending in the first
// sweep; a label change makes the changed node's neighbours pending.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "adjacency.hpp"
#include "prefetch.hpp"
#include "vote_tally.hpp"

namespace zyrt {

// What a turn reads and never changes: the model's arrays and the weights.
struct SweepInputs {
    const std::uint64_t* offsets;
    const NodeId* ids;
    const double* similarities;
    const double* weights;
};

// Which nodes are pending, one byte each. Threads that decide different nodes
// of one level may mark the same neighbour at once, so the bytes are atomic
// (relaxed: the barrier between levels orders them with everything else).
class PendingMarks {
public:
    explicit PendingMarks(std::size_t nodes) : marks_(new std::atomic<std::uint8_t>[nodes]) {
        for (std::size_t k = 0; k < nodes; ++k) marks_[k].store(1, std::memory_order_relaxed);
    }

    bool pending(NodeId k) const { return marks_[k].load(std::memory_order_relaxed) != 0; }
    void set(NodeId k) { marks_[k].store(1, std::memory_order_relaxed); }
    void clear(NodeId k) { marks_[k].store(0, std::memory_order_relaxed); }

private:
    std::unique_ptr<std::atomic<std::uint8_t>[]> marks_;
};

// The sweep visits nodes all over the model's memory, and most of a turn's
// time would go to waiting for that node's list and similarities. So the
// offsets of the node kOffsetsAhead turns ahead are requested, and the
// entries of the node kListAhead ahead, whose offsets have arrived by then.
constexpr std::size_t kOffsetsAhead = 16;
constexpr std::size_t kListAhead = 8;

// For the turn at position in nodes[0 .. count).
ZYRT_PREFETCH_INLINE void prefetch_turn_ahead(const SweepInputs& in, const PendingMarks& marks, const NodeId* nodes,
                                              std::size_t count, std::size_t position) {
    if (position + kOffsetsAhead < count) {
        const NodeId ahead = nodes[position + kOffsetsAhead];
        if (marks.pending(ahead)) prefetch_object(in.offsets[static_cast<std::size_t>(ahead)]);
    }
    if (position + kListAhead < count) {
        const NodeId ahead = nodes[position + kListAhead];
        if (!marks.pending(ahead)) return;  // nothing of it will be read, unless a neighbour changes first
        const std::uint64_t begin = in.offsets[static_cast<std::size_t>(ahead)];
        const std::uint64_t end = in.offsets[static_cast<std::size_t>(ahead) + 1];
        prefetch_head(in.ids + begin, in.ids + end);
        prefetch_head(in.similarities + begin, in.similarities + end);
    }
}

// w's turn: when pending, its neighbours' vote decides its label, and a
// change makes its neighbours pending. Returns whether the label changed;
// adds the list entries read to `read`.
template <typename Tally>
inline bool take_turn(NodeId w, const SweepInputs& in, NodeId* labels, PendingMarks& marks, Tally& tally,
                      std::uint64_t& read) {
    if (!marks.pending(w)) return false;
    marks.clear(w);
    const std::uint64_t begin = in.offsets[static_cast<std::size_t>(w)];
    const std::uint64_t end = in.offsets[static_cast<std::size_t>(w) + 1];
    read += end - begin;
    NodeId winner = -1;
    switch (end - begin) {
        case 0: return false;
        case 1:  // the one neighbour's label, whatever its vote
            winner = labels[in.ids[begin]];
            break;
        case 2: {  // a path's or a ring's nodes: decided without the tally
            const NodeId j = in.ids[begin];
            const NodeId k = in.ids[begin + 1];
            const double p = in.similarities[begin] * in.weights[j];
            const double q = in.similarities[begin + 1] * in.weights[k];
            winner = VoteTally::winner_of_two(labels[j], p, labels[k], q);
            break;
        }
        default:
            for (std::uint64_t i = begin; i < end; ++i) {
                const NodeId k = in.ids[i];
                const double p = in.similarities[i] * in.weights[k];
                tally.add(labels[k], p);
            }
            winner = tally.take_winner();
    }
    if (winner == -1 || winner == labels[w]) return false;
    labels[w] = winner;
    for (std::uint64_t i = begin; i < end; ++i) marks.set(in.ids[i]);
    return true;
}

}  // namespace zyrt
