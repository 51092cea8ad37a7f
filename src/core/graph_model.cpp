// Construction of the graph model. The order of every step and of every
// floating-point operation below fixes the model bit for bit.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

#include "multiset_intersection.hpp"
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

    // Degrees first, so that every adjacency list is allocated once at its size.
    for (const Edge& edge : edges) {
        model.degree[edge.first] += 1;
        model.degree[edge.second] += 1;
    }
    for (std::size_t u = 0; u < nodes; ++u)
        model.neighbors[u].reserve(static_cast<std::size_t>(model.degree[u]));
    for (const Edge& edge : edges) {
        model.neighbors[edge.first].push_back(edge.second);
        model.neighbors[edge.second].push_back(edge.first);
    }
    for (auto& list : model.neighbors) std::sort(list.begin(), list.end());
    for (std::size_t u = 0; u < nodes; ++u) model.similarity[u] = SimilarityMap(model.neighbors[u]);

    std::vector<double> similarities;
    similarities.reserve(edges.size());
    for (const Edge& edge : edges) {
        const NodeId u = edge.first;
        const NodeId v = edge.second;
        const std::int32_t common = multiset_intersection_size(model.neighbors[u], model.neighbors[v]);
        const std::int32_t union_count = model.degree[u] + model.degree[v] - common;
        const double s = (static_cast<double>(common) + 1.0) / (static_cast<double>(union_count) + 1.0);
        model.similarity[u].find(v)->second = s;
        model.similarity[v].find(u)->second = s;
        similarities.push_back(s);
    }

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
