#pragma once

// Generated graphs of the kinds that stress detection: ties everywhere
// (rings, grids, cliques), hubs (stars, bouquets, a preferential-attachment
// graph), repeated pairs and self-loops, isolated nodes between the others,
// and many components. Deterministic: the same graphs on every run.

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "zyrt_core.hpp"

namespace test_graphs {

using zyrt::Edge;
using zyrt::NodeId;

struct Graph {
    std::string name;
    NodeId n = 0;
    std::vector<Edge> edges;
};

// A small linear congruential generator: the same sequence everywhere.
class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed) {}
    std::uint32_t below(std::uint32_t bound) {
        state_ = state_ * 1103515245u + 12345u;
        return (state_ >> 8) % bound;
    }
    NodeId node(NodeId n) { return static_cast<NodeId>(below(static_cast<std::uint32_t>(n))); }

private:
    std::uint32_t state_;
};

inline Graph ring(NodeId n) {
    Graph g{"ring " + std::to_string(n), n, {}};
    for (NodeId i = 0; i < n; ++i) g.edges.emplace_back(i, (i + 1) % n);
    return g;
}

inline Graph grid(NodeId rows, NodeId columns) {
    Graph g{"grid " + std::to_string(rows) + "x" + std::to_string(columns), rows * columns, {}};
    for (NodeId r = 0; r < rows; ++r)
        for (NodeId c = 0; c < columns; ++c) {
            if (c + 1 < columns) g.edges.emplace_back(r * columns + c, r * columns + c + 1);
            if (r + 1 < rows) g.edges.emplace_back(r * columns + c, (r + 1) * columns + c);
        }
    return g;
}

inline Graph clique(NodeId k) {
    Graph g{"clique " + std::to_string(k), k, {}};
    for (NodeId i = 0; i < k; ++i)
        for (NodeId j = i + 1; j < k; ++j) g.edges.emplace_back(i, j);
    return g;
}

// Identical cliques hanging off node 0 by one edge each: node 0 hears as
// many equal votes as there are petals, so the vote table's walk decides.
inline Graph bouquet(NodeId petals, NodeId petal_size) {
    Graph g{"bouquet " + std::to_string(petals) + "x" + std::to_string(petal_size), 1, {}};
    for (NodeId p = 0; p < petals; ++p) {
        const NodeId first = g.n;
        g.n += petal_size;
        for (NodeId i = 0; i < petal_size; ++i)
            for (NodeId j = i + 1; j < petal_size; ++j) g.edges.emplace_back(first + i, first + j);
        g.edges.emplace_back(0, first);
    }
    return g;
}

// Stars of different sizes whose leaves are also linked in pairs.
inline Graph hubs(NodeId stars, NodeId leaves) {
    Graph g{"hubs " + std::to_string(stars) + "x" + std::to_string(leaves), 0, {}};
    for (NodeId s = 0; s < stars; ++s) {
        const NodeId hub = g.n;
        const NodeId size = leaves + s * 7;
        for (NodeId leaf = 1; leaf <= size; ++leaf) g.edges.emplace_back(hub, hub + leaf);
        for (NodeId leaf = 1; leaf + 1 <= size; leaf += 2) g.edges.emplace_back(hub + leaf, hub + leaf + 1);
        g.n += size + 1;
    }
    return g;
}

// Each new node links to earlier ones picked in proportion to their degree.
inline Graph preferential_attachment(NodeId n, int per_node, std::uint32_t seed) {
    Graph g{"preferential attachment " + std::to_string(n), n, {{0, 1}}};
    Random random(seed);
    std::vector<NodeId> ends = {0, 1};
    for (NodeId v = 2; v < n; ++v) {
        for (int i = 0; i < per_node; ++i) {
            const NodeId u = ends[random.below(static_cast<std::uint32_t>(ends.size()))];
            g.edges.emplace_back(v, u);
            ends.push_back(u);
            ends.push_back(v);
        }
    }
    return g;
}

// Random pairs, some repeated, some self-loops.
inline Graph multigraph(NodeId n, std::size_t m, std::uint32_t seed) {
    Graph g{"multigraph " + std::to_string(n) + "/" + std::to_string(m), n, {}};
    Random random(seed);
    for (std::size_t i = 0; i < m; ++i) {
        const std::uint32_t kind = random.below(10);
        if (kind < 3 && !g.edges.empty()) {
            g.edges.push_back(g.edges[random.below(static_cast<std::uint32_t>(g.edges.size()))]);
        } else if (kind == 3) {
            const NodeId u = random.node(n);
            g.edges.emplace_back(u, u);
        } else {
            g.edges.emplace_back(random.node(n), random.node(n));
        }
    }
    return g;
}

// Groups of given size, dense inside, sparse between.
inline Graph planted(NodeId groups, NodeId size, int inside_per_node, int between, std::uint32_t seed) {
    Graph g{"planted " + std::to_string(groups) + "x" + std::to_string(size), groups * size, {}};
    Random random(seed);
    for (NodeId v = 0; v < g.n; ++v) {
        const NodeId group = v / size;
        for (int i = 0; i < inside_per_node; ++i) g.edges.emplace_back(v, group * size + random.node(size));
    }
    for (int i = 0; i < between; ++i) g.edges.emplace_back(random.node(g.n), random.node(g.n));
    return g;
}

// The same graph on ids scattered among `extra` isolated nodes.
inline Graph among_isolated(const Graph& graph, NodeId extra, std::uint32_t seed) {
    Random random(seed);
    std::vector<NodeId> ids(static_cast<std::size_t>(graph.n + extra));
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<NodeId>(i);
    for (std::size_t i = ids.size(); i > 1; --i)
        std::swap(ids[i - 1], ids[random.below(static_cast<std::uint32_t>(i))]);
    Graph g{graph.name + " among isolated", graph.n + extra, {}};
    for (const auto& [u, v] : graph.edges) g.edges.emplace_back(ids[u], ids[v]);
    return g;
}

// Many copies of a graph side by side, every pair in its copy's ids.
inline Graph copies(const Graph& graph, NodeId count) {
    Graph g{std::to_string(count) + " copies of " + graph.name, graph.n * count, {}};
    for (NodeId c = 0; c < count; ++c)
        for (const auto& [u, v] : graph.edges) g.edges.emplace_back(c * graph.n + u, c * graph.n + v);
    return g;
}

// Pairs repeated more often than one byte counts, and around that count, so
// that a common-neighbour count takes the smaller of two large counts.
inline Graph repeated_past_a_byte() {
    const std::vector<std::tuple<NodeId, NodeId, int>> repeats = {{0, 1, 300}, {0, 2, 255}, {1, 2, 254}, {0, 3, 600},
                                                                  {2, 3, 256}, {3, 3, 200}, {4, 0, 1},   {4, 1, 2}};
    Graph g{"pairs repeated past a byte", 5, {}};
    for (int round = 0; round < 600; ++round)
        for (const auto& [u, v, copies] : repeats)
            if (round < copies) g.edges.emplace_back(round % 2 == 0 ? u : v, round % 2 == 0 ? v : u);
    return g;
}

// The families, small enough for the sanitizers.
inline std::vector<Graph> families() {
    std::vector<Graph> graphs = {
        {"empty", 0, {}},
        {"edgeless", 40, {}},
        {"self-loop and repeats", 4, {{0, 1}, {1, 2}, {0, 1}, {2, 2}}},
        ring(4),
        ring(301),
        grid(17, 23),
        clique(30),
        bouquet(48, 3),
        bouquet(130, 4),
        hubs(6, 60),
        preferential_attachment(1500, 3, 11),
        multigraph(400, 2500, 5),
        multigraph(60, 900, 6),
        planted(30, 25, 4, 300, 7),
        copies(clique(5), 200),
        copies(ring(6), 150),
        repeated_past_a_byte(),
    };
    graphs.push_back(among_isolated(planted(12, 20, 3, 40, 8), 500, 9));
    graphs.push_back(among_isolated(grid(9, 11), 60, 10));
    return graphs;
}

}  // namespace test_graphs
