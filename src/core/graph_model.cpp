// Construction of the graph model. The order of every step and of every
// floating-point operation below fixes the model bit for bit.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

#include "checkpoint.hpp"
#include "multiset_intersection.hpp"
#include "prefetch.hpp"
#include "zyrt_core.hpp"

namespace zyrt {

struct ZYRT_Core::Draft {
    std::int32_t node_count = 0;
    std::int32_t edge_count = 0;
    AdjacencyLists neighbors;
    std::vector<double> similarities;  // aligned with the entries of neighbors
    std::vector<double> strength;
    double similarity_threshold = 0.0;
};

namespace {

// The two kinds of edge list, read alike: edge i is (first(i), second(i)).
class PairVector {
public:
    explicit PairVector(const std::vector<Edge>& edges) : edges_(edges) {}
    std::size_t size() const { return edges_.size(); }
    NodeId first(std::size_t i) const { return edges_[i].first; }
    NodeId second(std::size_t i) const { return edges_[i].second; }

private:
    const std::vector<Edge>& edges_;
};

class StridedPairs {
public:
    explicit StridedPairs(const EdgeArray& edges) : edges_(edges) {}
    std::size_t size() const { return edges_.count; }
    NodeId first(std::size_t i) const { return edges_.first[i * edges_.stride]; }
    NodeId second(std::size_t i) const { return edges_.second[i * edges_.stride]; }

private:
    EdgeArray edges_;
};

// Runs body(begin, end) over consecutive blocks of [0, count), reporting each
// block's work to the pacer.
constexpr std::size_t kBlock = std::size_t{1} << 16;

template <typename Body>
void in_blocks(std::size_t count, CheckpointPacer& pacer, Body body) {
    for (std::size_t begin = 0; begin < count; begin += kBlock) {
        const std::size_t end = std::min(count, begin + kBlock);
        body(begin, end);
        pacer.work(end - begin);
    }
}

// Everything that cannot be built is refused here, before any allocation.
template <typename Edges>
void check_input(NodeId n, const Edges& edges, CheckpointPacer& pacer) {
    // Thrown by hand: the standard library words its own length errors differently.
    if (n < 0) throw std::length_error("vector");
    if (edges.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("vector");  // edge_count could not hold the count

    in_blocks(edges.size(), pacer, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const NodeId u = edges.first(i);
            const NodeId v = edges.second(i);
            if (u >= 0 && u < n && v >= 0 && v < n) continue;
            std::string message = "edge " + std::to_string(i) + " is (" + std::to_string(u) + ", " +
                                  std::to_string(v) + "), but ";
            if (n == 0)
                message += "the graph has no nodes (n = 0)";
            else
                message += "node ids must lie in 0 .. " + std::to_string(n - 1) + " (n = " +
                           std::to_string(n) + ")";
            throw std::invalid_argument(message);
        }
    });
}

// Every edge end at its node, each list sorted: two counting passes and a
// sort of each list in place.
template <typename Edges>
AdjacencyLists sorted_adjacency(NodeId n, const Edges& edges, CheckpointPacer& pacer) {
    const auto nodes = static_cast<std::size_t>(n);
    // Node u's ends are counted at offsets[u + 2] and its list filled through
    // offsets[u + 1], which therefore ends up at the list's end, the next
    // list's start: no cursor array beside the offsets.
    std::vector<std::uint64_t> offsets(nodes + 1, 0);
    in_blocks(edges.size(), pacer, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const auto u = static_cast<std::size_t>(edges.first(i));
            const auto v = static_cast<std::size_t>(edges.second(i));
            if (u + 2 <= nodes) ++offsets[u + 2];
            if (v + 2 <= nodes) ++offsets[v + 2];
        }
    });
    for (std::size_t u = 2; u <= nodes; ++u) offsets[u] += offsets[u - 1];

    std::vector<NodeId> ids(2 * edges.size());
    in_blocks(edges.size(), pacer, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const NodeId u = edges.first(i);
            const NodeId v = edges.second(i);
            ids[offsets[static_cast<std::size_t>(u) + 1]++] = v;
            ids[offsets[static_cast<std::size_t>(v) + 1]++] = u;
        }
    });

    // A degree is a 32-bit count. More ends at one node (reachable only
    // through over 2^30 self-loops on it) cannot be counted, so such a list
    // is refused like one whose length edge_count cannot hold.
    for (std::size_t u = 0; u < nodes; ++u) {
        if (offsets[u + 1] - offsets[u] > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            throw std::length_error("vector");
    }

    for (std::size_t u = 0; u < nodes; ++u) {
        std::sort(ids.begin() + static_cast<std::ptrdiff_t>(offsets[u]),
                  ids.begin() + static_cast<std::ptrdiff_t>(offsets[u + 1]));
        pacer.work(1 + static_cast<std::size_t>(offsets[u + 1] - offsets[u]));
    }
    return AdjacencyLists(std::move(offsets), std::move(ids));
}

// Entries are visited in list order, node after node, the skipped ones too;
// the list of the entry kListAhead entries on is requested early, its
// offsets before that.
constexpr std::size_t kOffsetsAhead = 16;
constexpr std::size_t kListAhead = 8;

ZYRT_PREFETCH_INLINE void prefetch_pair_ahead(const AdjacencyLists& lists, NodeId node, std::size_t entry) {
    const std::vector<NodeId>& ids = lists.ids();
    // An entry towards a smaller id is skipped (its pair was taken at that
    // id); ids below the current node stand, near enough, for those.
    if (entry + kOffsetsAhead < ids.size()) {
        const NodeId ahead = ids[entry + kOffsetsAhead];
        if (ahead >= node) prefetch_object(lists.offsets()[static_cast<std::size_t>(ahead)]);
    }
    if (entry + kListAhead < ids.size()) {
        const NodeId ahead = ids[entry + kListAhead];
        if (ahead >= node) {
            const NeighborList list = lists[static_cast<std::size_t>(ahead)];
            prefetch_head(list.begin(), list.end());
        }
    }
}

// The ids of the list taken now, as bits, when it holds no id twice (else
// the lists are merged). The bits of all nodes take one bit per node, so they
// stay in a near cache where a count per node would not.
class ListMarks {
public:
    explicit ListMarks(std::size_t nodes) : bits_(nodes / 64 + 1, 0) {}

    // Returns false, marking nothing, when the list repeats an id.
    bool mark(NeighborList list) {
        for (std::size_t i = 1; i < list.size(); ++i)
            if (list[i] == list[i - 1]) return false;
        for (const NodeId id : list) bits_[static_cast<std::size_t>(id) / 64] |= bit(id);
        return true;
    }
    void unmark(NeighborList list) {
        for (const NodeId id : list) bits_[static_cast<std::size_t>(id) / 64] = 0;
    }
    const std::vector<std::uint64_t>& bits() const { return bits_; }

private:
    static std::uint64_t bit(NodeId id) { return std::uint64_t{1} << (static_cast<std::uint64_t>(id) % 64); }
    std::vector<std::uint64_t> bits_;
};

// The similarity of every distinct pair, computed once, into every entry of
// the pair in both lists; and each node's strength. A pair is taken at its
// smaller end u, nodes in ascending order: u's entries are written front to
// back, and u's run in v's list, found by its position there, at the same
// time. When u is taken, every entry of its list towards a smaller id is
// filled already, so its strength can be summed at once.
void fill_similarities(const AdjacencyLists& lists, std::vector<double>& similarities, std::vector<double>& strength,
                       CheckpointPacer& pacer) {
    // Beyond this ratio of lengths, finding u's few ids in v's long list costs
    // less than reading all of v's list.
    constexpr std::size_t kLongerRatio = 32;
    const std::size_t nodes = lists.size();
    const DenseListBits dense(lists);
    ListMarks marks(nodes);
    for (std::size_t u = 0; u < nodes; ++u) {
        const auto node = static_cast<NodeId>(u);
        const NeighborList list = lists[u];
        const std::uint64_t base = lists.first_entry(u);
        double* const row = similarities.data() + base;
        const bool u_dense = dense.has(node);
        const bool marked = marks.mark(list);
        std::size_t work = list.size();
        std::size_t at = 0;
        while (at < list.size()) {
            const NodeId v = list[at];
            std::size_t run_end = at + 1;
            while (run_end < list.size() && list[run_end] == v) ++run_end;
            prefetch_pair_ahead(lists, node, base + at);
            if (v >= node) {
                const NeighborList other = lists[static_cast<std::size_t>(v)];
                std::int32_t common = 0;
                if (u_dense && dense.has(v)) {
                    common = dense.intersection_size(node, v);
                    work += other.size() / 64;
                } else if (other.size() > kLongerRatio * list.size()) {
                    common = galloping_intersection_size(list, other);
                    work += list.size();
                } else if (marked) {
                    common = bit_marked_intersection_size(marks.bits(), other);
                    work += other.size();
                } else {
                    common = merged_intersection_size(list, other);
                    work += list.size() + other.size();
                }
                // 64-bit: two 32-bit degrees can add up past the 32-bit range.
                const std::int64_t union_count = static_cast<std::int64_t>(list.size() + other.size()) - common;
                const double s = (static_cast<double>(common) + 1.0) / (static_cast<double>(union_count) + 1.0);
                for (std::size_t i = at; i < run_end; ++i) row[i] = s;
                if (v > node) {
                    // v's list holds u as often as u's list holds v.
                    double* mirror = similarities.data() + lists.first_entry(static_cast<std::size_t>(v)) +
                                     position_in_list(other, node);
                    for (std::size_t i = at; i < run_end; ++i) *mirror++ = s;
                }
            }
            at = run_end;
        }
        if (marked) marks.unmark(list);

        double sum = 0.0;
        for (std::size_t i = 0; i < list.size(); ++i) sum = sum + row[i];
        strength[u] = sum;
        pacer.work(work);
    }
}

// The list searched for an edge: the shorter of its two ends'.
inline NodeId searched_end(const AdjacencyLists& lists, NodeId u, NodeId v) {
    return lists.length(static_cast<std::size_t>(v)) < lists.length(static_cast<std::size_t>(u)) ? v : u;
}

// The entry of edge (u, v): u's entry towards v, or v's towards u.
std::uint64_t entry_of_edge(const AdjacencyLists& lists, NodeId u, NodeId v) {
    const NodeId at = searched_end(lists, u, v);
    const auto node = static_cast<std::size_t>(at);
    return lists.first_entry(node) + position_in_list(lists[node], at == u ? v : u);
}

// The edges' similarities are read in blocks: first every edge's entry is
// found, each list requested kListAhead edges early and its offsets
// kOffsetsAhead edges early; then the similarities are read at those
// entries, each requested kValueAhead edges early. Each stage thereby waits
// for one kind of read only.
constexpr std::size_t kEdgeBlock = 512;
constexpr std::size_t kEdgeOffsetsAhead = 24;
constexpr std::size_t kEdgeListAhead = 12;
constexpr std::size_t kValueAhead = 16;

template <typename Edges>
ZYRT_PREFETCH_INLINE void prefetch_edge_ahead(const Edges& edges, const AdjacencyLists& lists, std::size_t i) {
    if (i + kEdgeOffsetsAhead < edges.size()) {
        prefetch_object(lists.offsets()[static_cast<std::size_t>(edges.first(i + kEdgeOffsetsAhead))]);
        prefetch_object(lists.offsets()[static_cast<std::size_t>(edges.second(i + kEdgeOffsetsAhead))]);
    }
    if (i + kEdgeListAhead < edges.size()) {
        const auto node = static_cast<std::size_t>(
            searched_end(lists, edges.first(i + kEdgeListAhead), edges.second(i + kEdgeListAhead)));
        prefetch_head(lists[node].begin(), lists[node].end());
    }
}

// Mean of the edge similarities, in input order, plus a share of their
// spread that shrinks as the spread grows relative to the mean. The two sums
// run side by side, each left to right as on its own.
template <typename Edges>
double threshold_of(const Edges& edges, const AdjacencyLists& lists, const std::vector<double>& similarities,
                    CheckpointPacer& pacer) {
    if (edges.size() == 0) return 0.0;
    double sum = 0.0;
    double sum_of_squares = 0.0;
    std::uint64_t entries[kEdgeBlock];
    for (std::size_t begin = 0; begin < edges.size(); begin += kEdgeBlock) {
        const std::size_t count = std::min(kEdgeBlock, edges.size() - begin);
        for (std::size_t j = 0; j < count; ++j) {
            prefetch_edge_ahead(edges, lists, begin + j);
            entries[j] = entry_of_edge(lists, edges.first(begin + j), edges.second(begin + j));
        }
        for (std::size_t j = 0; j < count; ++j) {
            if (j + kValueAhead < count) prefetch_object(similarities[entries[j + kValueAhead]]);
            const double x = similarities[entries[j]];
            sum = sum + x;
            const double square = x * x;
            sum_of_squares = sum_of_squares + square;
        }
        pacer.work(count);
    }
    const double count = static_cast<double>(edges.size());
    const double mean = sum / count;
    const double mean_square = mean * mean;
    double variance = sum_of_squares / count - mean_square;
    if (!(variance > 0.0)) variance = 0.0;  // rounding can make it slightly negative
    const double deviation = std::sqrt(variance);
    const double cv = deviation / mean;
    const double e = std::exp(-cv);
    const double share = (1.0 - e) * deviation;
    return share + mean;
}

}  // namespace

template <typename Edges>
ZYRT_Core::Draft ZYRT_Core::build(NodeId n, const Edges& edges, const Checkpoint& checkpoint) {
    CheckpointPacer pacer(checkpoint);
    check_input(n, edges, pacer);

    Draft model;
    model.node_count = n;
    model.edge_count = static_cast<std::int32_t>(edges.size());
    model.neighbors = sorted_adjacency(n, edges, pacer);
    pacer.reach();

    model.similarities.resize(model.neighbors.entry_count());
    model.strength.resize(static_cast<std::size_t>(n), 0.0);
    fill_similarities(model.neighbors, model.similarities, model.strength, pacer);
    pacer.reach();

    model.similarity_threshold = threshold_of(edges, model.neighbors, model.similarities, pacer);
    pacer.reach();
    return model;
}

ZYRT_Core::ZYRT_Core(NodeId n, const std::vector<Edge>& edges)
    : ZYRT_Core(build(n, PairVector(edges), nullptr)) {}

ZYRT_Core::ZYRT_Core(NodeId n, const EdgeArray& edges, const Checkpoint& checkpoint)
    : ZYRT_Core(build(n, StridedPairs(edges), checkpoint)) {}

ZYRT_Core::ZYRT_Core(Draft&& draft)
    : node_count(draft.node_count),
      edge_count(draft.edge_count),
      neighbors(std::move(draft.neighbors)),
      degree(neighbors),
      similarity(neighbors, std::move(draft.similarities)),
      strength(std::move(draft.strength)),
      similarity_threshold(draft.similarity_threshold) {}

std::size_t ZYRT_Core::model_bytes() const {
    return neighbors.bytes() + similarity.bytes() + strength.capacity() * sizeof(double);
}

}  // namespace zyrt
