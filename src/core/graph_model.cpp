// Construction of the graph model. The order of every step and of every
// floating-point operation below fixes the model bit for bit.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

#include "multiset_intersection.hpp"
#include "prefetch.hpp"
#include "zyrt_core.hpp"

namespace zyrt {

struct ZYRT_Core::Draft {
    std::int32_t node_count = 0;
    std::int32_t edge_count = 0;
    std::vector<std::vector<NodeId>> neighbors;
    std::vector<std::int32_t> degree;
    std::vector<SimilarityMap> similarity;
    std::vector<double> strength;
    double similarity_threshold = 0.0;
};

namespace {

// Everything that cannot be built is refused here, before any allocation.
void check_input(NodeId n, const std::vector<Edge>& edges) {
    // Thrown by hand: the standard library words its own length errors differently.
    if (n < 0) throw std::length_error("vector");
    if (edges.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("vector");  // edge_count could not hold the count

    for (std::size_t i = 0; i < edges.size(); ++i) {
        const NodeId u = edges[i].first;
        const NodeId v = edges[i].second;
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
}

// A degree is a 32-bit count. More ends at one node (reachable only through
// over 2^30 self-loops on it) cannot be counted, so such a list is refused
// like one whose length edge_count cannot hold.
void count_edge_end(std::int32_t& degree) {
    if (degree == std::numeric_limits<std::int32_t>::max()) throw std::length_error("vector");
    degree += 1;
}

// Every edge end, grouped by the node it lies at: the ends of node u are
// ends[first[u]] .. ends[first[u + 1] - 1], each holding the neighbour id in
// its high half and the index of its edge in the low half, sorted, so that
// the neighbour ids ascend.
struct EdgeEnds {
    std::vector<std::size_t> first;
    std::vector<std::uint64_t> ends;
};

std::uint64_t edge_end(NodeId neighbor, std::size_t edge_index) {
    return static_cast<std::uint64_t>(neighbor) << 32 | static_cast<std::uint64_t>(edge_index);
}
NodeId neighbor_of(std::uint64_t end) { return static_cast<NodeId>(end >> 32); }
std::size_t edge_index_of(std::uint64_t end) { return static_cast<std::size_t>(end & 0xFFFFFFFFu); }

EdgeEnds sorted_edge_ends(const std::vector<Edge>& edges, const std::vector<std::int32_t>& degree) {
    EdgeEnds grouped;
    grouped.first.resize(degree.size() + 1, 0);
    for (std::size_t u = 0; u < degree.size(); ++u)
        grouped.first[u + 1] = grouped.first[u] + static_cast<std::size_t>(degree[u]);
    grouped.ends.resize(grouped.first.back());
    std::vector<std::size_t> next(grouped.first.begin(), grouped.first.end() - 1);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const auto [u, v] = edges[i];
        grouped.ends[next[u]++] = edge_end(v, i);
        grouped.ends[next[v]++] = edge_end(u, i);
    }
    for (std::size_t u = 0; u < degree.size(); ++u)
        std::sort(grouped.ends.begin() + grouped.first[u], grouped.ends.begin() + grouped.first[u + 1]);
    return grouped;
}

// Pairs are visited in the order of the grouped edge ends; the lists of the
// pair kAhead ends ahead are requested early, the list objects first.
constexpr std::size_t kHeadersAhead = 16;
constexpr std::size_t kDataAhead = 8;

ZYRT_PREFETCH_INLINE void prefetch_ahead(const std::vector<std::vector<NodeId>>& neighbors,
                                         const std::vector<SimilarityMap>& similarity, const EdgeEnds& ends,
                                         const std::vector<std::uint32_t>& filled_below, NodeId node, std::size_t at) {
    // An end towards a smaller id is skipped (its pair was taken at that id);
    // ids below the current node stand, near enough, for those.
    if (at + kHeadersAhead < ends.ends.size()) {
        const NodeId ahead = neighbor_of(ends.ends[at + kHeadersAhead]);
        if (ahead >= node) {
            prefetch_object(neighbors[ahead]);
            prefetch_object(similarity[ahead]);
        }
    }
    if (at + kDataAhead < ends.ends.size()) {
        const NodeId ahead = neighbor_of(ends.ends[at + kDataAhead]);
        if (ahead >= node) {
            const std::vector<NodeId>& list = neighbors[ahead];
            prefetch_range(list.data(), list.data() + list.size());
            if (filled_below[ahead] < similarity[ahead].size())
                prefetch_object(similarity[ahead].begin()[filled_below[ahead]]);
        }
    }
}

// The similarity of every distinct pair, computed once, into both maps and
// into similarities[i] for every edge i between the pair. A pair is taken at
// its smaller end u, nodes in ascending order: u's entries are walked front to
// back, and u is always the next entry to fill below v in v's map, since the
// smaller ids of v's map arrive in ascending order too.
void fill_similarities(const std::vector<std::vector<NodeId>>& neighbors, const EdgeEnds& ends,
                       std::vector<SimilarityMap>& similarity, std::vector<double>& similarities) {
    // Beyond this ratio of lengths, finding u's few ids in v's long list costs
    // less than reading all of v's list.
    constexpr std::size_t kLongerRatio = 32;
    std::vector<std::uint32_t> filled_below(neighbors.size(), 0);  // entries of v's map with a key below v
    std::vector<std::uint32_t> copies_in_list(neighbors.size(), 0);  // of u's list, while u is taken
    for (std::size_t u = 0; u < neighbors.size(); ++u) {
        const auto node = static_cast<NodeId>(u);
        const std::vector<NodeId>& list = neighbors[u];
        for (const NodeId k : list) ++copies_in_list[k];
        SimilarityMap::iterator entry = similarity[u].begin();
        std::size_t at = ends.first[u];
        const std::size_t stop = ends.first[u + 1];
        while (at < stop) {
            const NodeId v = neighbor_of(ends.ends[at]);
            if (v >= node) {
                prefetch_ahead(neighbors, similarity, ends, filled_below, node, at);
                const std::vector<NodeId>& other = neighbors[v];
                const std::int32_t common =
                    other.size() > kLongerRatio * list.size()
                        ? galloping_intersection_size(list, other)
                        : marked_intersection_size(copies_in_list, other);
                // degree[u] + degree[v], read from the lists already at hand
                // 64-bit: two 32-bit degrees can add up past the 32-bit range.
                const std::int64_t union_count = static_cast<std::int64_t>(list.size() + other.size()) - common;
                const double s = (static_cast<double>(common) + 1.0) / (static_cast<double>(union_count) + 1.0);
                entry->second = s;
                if (v > node) similarity[v].begin()[filled_below[v]++].second = s;
                for (; at < stop && neighbor_of(ends.ends[at]) == v; ++at) similarities[edge_index_of(ends.ends[at])] = s;
            } else {
                while (at < stop && neighbor_of(ends.ends[at]) == v) ++at;
            }
            ++entry;
        }
        for (const NodeId k : list) copies_in_list[k] = 0;
    }
}

// Mean of the similarities plus a share of their spread that shrinks as the
// spread grows relative to the mean.
double threshold_of(const std::vector<double>& similarities) {
    if (similarities.empty()) return 0.0;
    double sum = 0.0;
    for (const double x : similarities) sum = sum + x;
    double sum_of_squares = 0.0;
    for (const double x : similarities) {
        const double square = x * x;
        sum_of_squares = sum_of_squares + square;
    }
    const double count = static_cast<double>(similarities.size());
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

ZYRT_Core::Draft ZYRT_Core::build(NodeId n, const std::vector<Edge>& edges) {
    check_input(n, edges);

    Draft model;
    model.node_count = n;
    model.edge_count = static_cast<std::int32_t>(edges.size());
    const auto nodes = static_cast<std::size_t>(n);
    model.neighbors.resize(nodes);
    model.degree.resize(nodes, 0);
    model.similarity.resize(nodes);
    model.strength.resize(nodes, 0.0);

    for (const Edge& edge : edges) {
        count_edge_end(model.degree[edge.first]);
        count_edge_end(model.degree[edge.second]);
    }
    const EdgeEnds ends = sorted_edge_ends(edges, model.degree);
    for (std::size_t u = 0; u < nodes; ++u) {
        std::vector<NodeId>& list = model.neighbors[u];
        list.reserve(static_cast<std::size_t>(model.degree[u]));  // allocated once, at its size
        for (std::size_t at = ends.first[u]; at < ends.first[u + 1]; ++at) list.push_back(neighbor_of(ends.ends[at]));
        model.similarity[u] = SimilarityMap(list);
    }

    std::vector<double> similarities(edges.size());
    fill_similarities(model.neighbors, ends, model.similarity, similarities);

    // The map's entries run in step with the sorted list: one entry per distinct id.
    for (std::size_t j = 0; j < nodes; ++j) {
        SimilarityMap::const_iterator entry = model.similarity[j].begin();
        double sum = 0.0;
        for (const NodeId k : model.neighbors[j]) {
            if (entry->first != k) ++entry;
            sum = sum + entry->second;
        }
        model.strength[j] = sum;
    }

    model.similarity_threshold = threshold_of(similarities);
    return model;
}

ZYRT_Core::ZYRT_Core(NodeId n, const std::vector<Edge>& edges) : ZYRT_Core(build(n, edges)) {}

ZYRT_Core::ZYRT_Core(Draft&& draft)
    : node_count(draft.node_count),
      edge_count(draft.edge_count),
      neighbors(std::move(draft.neighbors)),
      degree(std::move(draft.degree)),
      similarity(std::move(draft.similarity)),
      strength(std::move(draft.strength)),
      similarity_threshold(draft.similarity_threshold) {}

}  // namespace zyrt
