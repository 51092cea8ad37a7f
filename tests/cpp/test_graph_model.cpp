// The graph model's fields after construction, compared bit for bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "graph_families.hpp"
#include "model_checks.hpp"
#include "zyrt_core.hpp"

namespace {

using zyrt::Edge;
using zyrt::NodeId;
using zyrt::ZYRT_Core;

using Lists = std::vector<std::vector<NodeId>>;

using model_checks::expect_same_model;
using model_checks::same_bits;

// Finds the similarity by neighbour id. A missing entry records a failure and returns NaN, so any
// same_bits check on it fails too, without stopping the test.
double sim(const ZYRT_Core& model, NodeId u, NodeId v) {
    const std::optional<double> found = model.similarity[u].find(v);
    EXPECT_TRUE(found.has_value()) << "no similarity entry " << u << " -> " << v;
    return found.value_or(std::nan(""));
}

// Node u's list as a multiset: each entry's id once per copy.
std::vector<NodeId> expanded_list(const ZYRT_Core& model, NodeId u) {
    std::vector<NodeId> list;
    const auto ids = model.neighbors[u];
    for (std::size_t i = 0; i < ids.size(); ++i)
        list.insert(list.end(), model.neighbors.copies_of(model.neighbors.first_entry(u) + i), ids[i]);
    return list;
}

Lists lists_of(const ZYRT_Core& model) {
    Lists lists;
    for (std::size_t u = 0; u < model.neighbors.size(); ++u)
        lists.push_back(expanded_list(model, static_cast<NodeId>(u)));
    return lists;
}

std::vector<std::int32_t> degrees_of(const ZYRT_Core& model) {
    std::vector<std::int32_t> degrees;
    for (std::size_t u = 0; u < model.degree.size(); ++u) degrees.push_back(model.degree[u]);
    return degrees;
}

// Node u's similarities as a map would hold them: one entry per distinct
// neighbour id, ascending, read by position along the list.
std::vector<std::pair<NodeId, double>> similarity_entries(const ZYRT_Core& model, NodeId u) {
    std::vector<std::pair<NodeId, double>> entries;
    const auto list = model.neighbors[u];
    for (std::size_t i = 0; i < list.size(); ++i)
        if (i == 0 || list[i] != list[i - 1]) entries.emplace_back(list[i], model.similarity[u].at(i));
    return entries;
}

// (c + 1) / (union + 1), with c the size of the lists' multiset
// intersection by a plain merge walk over every copy.
double merge_walk_similarity(const ZYRT_Core& model, NodeId u, NodeId v) {
    const std::vector<NodeId> a = expanded_list(model, u);
    const std::vector<NodeId> b = expanded_list(model, v);
    std::int32_t common = 0;
    // Both lists are sorted multisets. A match consumes one copy on each side, so common ends as
    // the sum over ids of the smaller multiplicity.
    for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i] < b[j]) {
            ++i;
        } else if (a[i] > b[j]) {
            ++j;
        } else {
            ++common;
            ++i;
            ++j;
        }
    }
    // In the path 0-1-2-3, nodes 1 and 2 have the lists {0,2} and {1,3}. common is 0 and union is
    // 4, which gives 1/5 = 0.2. Nodes 0 and 1 have the lists {1} and {0,2}, which gives 1/4.
    const std::int64_t union_count = static_cast<std::int64_t>(a.size() + b.size()) - common;
    return (static_cast<double>(common) + 1.0) / (static_cast<double>(union_count) + 1.0);
}

// Fields that every built model must satisfy whatever its input.
void expect_invariants(const ZYRT_Core& model) {
    const auto n = static_cast<std::size_t>(model.node_count);
    ASSERT_EQ(model.neighbors.size(), n);
    ASSERT_EQ(model.degree.size(), n);
    ASSERT_EQ(model.similarity.size(), n);
    ASSERT_EQ(model.strength.size(), n);
    // Each copy is an entry of its own: the copies served construction alone.
    EXPECT_FALSE(model.neighbors.has_copies());
    for (std::size_t u = 0; u < n; ++u) {
        const auto list = model.neighbors[u];
        const std::uint64_t first = model.neighbors.first_entry(u);
        // The degree counts every copy, so a self-loop adds 2 and a repeated pair adds once per
        // copy.
        EXPECT_EQ(model.degree[u], static_cast<std::int32_t>(expanded_list(model, static_cast<NodeId>(u)).size()));
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end())) << "the list of " << u << " does not ascend";
        ASSERT_EQ(model.similarity[u].size(), list.size());
        double sum = 0.0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(model.neighbors.copies_of(first + i), 1u);
            EXPECT_TRUE(
                same_bits(model.similarity[u].at(i), merge_walk_similarity(model, static_cast<NodeId>(u), list[i])))
                << u << " -> " << list[i];
            // Adds the similarity once per copy, in list order. same_bits needs exactly this order
            // of additions to reproduce the stored strength.
            for (std::uint32_t copy = 0; copy < model.neighbors.copies_of(first + i); ++copy)
                sum = sum + model.similarity[u].at(i);
        }
        EXPECT_TRUE(same_bits(model.strength[u], sum)) << "strength of " << u;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Every entry, a repeated id's too, holds the similarity found by id, from either end.
            const double s = model.similarity[u].at(i);
            EXPECT_TRUE(same_bits(s, sim(model, static_cast<NodeId>(u), list[i])));
            EXPECT_TRUE(same_bits(s, sim(model, list[i], static_cast<NodeId>(u))));
            // Since common ≤ union, (common + 1) / (union + 1) lies in (0, 1].
            EXPECT_GT(s, 0.0);
            EXPECT_LE(s, 1.0);
        }
    }
}

TEST(GraphModel, NegativeNodeCountThrowsVectorLengthError) {
    for (const NodeId n : {-1, std::numeric_limits<NodeId>::min()}) {
        try {
            ZYRT_Core model(n, {{0, 1}});
            FAIL() << "no exception for n = " << n;
        } catch (const std::length_error& error) {
            // A negative count must fail as std::length_error with the exact text "vector".
            EXPECT_STREQ(error.what(), "vector");
        }
    }
}

TEST(GraphModel, EndpointsOutOfRangeAreRefusedWithTheEdgeNamed) {
    struct Case {
        NodeId n;
        std::vector<Edge> edges;
        std::string message;
    };
    // Messages name the first offending edge's index and pair, with a separate wording when n is
    // 0. An endpoint of -1 and one of INT32_MAX are both refused.
    const std::vector<Case> cases = {
        {0, {{0, 0}}, "edge 0 is (0, 0), but the graph has no nodes (n = 0)"},
        {3, {{0, 1}, {1, 3}}, "edge 1 is (1, 3), but node ids must lie in 0 .. 2 (n = 3)"},
        {3, {{0, 1}, {1, 2}, {-1, 0}}, "edge 2 is (-1, 0), but node ids must lie in 0 .. 2 (n = 3)"},
        {1, {{0, 2147483647}}, "edge 0 is (0, 2147483647), but node ids must lie in 0 .. 0 (n = 1)"},
    };
    for (const Case& c : cases) {
        try {
            ZYRT_Core model(c.n, c.edges);
            FAIL() << "no exception for " << c.message;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(GraphModel, EmptyGraphs) {
    const ZYRT_Core none(0, {});
    expect_invariants(none);
    EXPECT_EQ(none.node_count, 0);
    EXPECT_EQ(none.edge_count, 0);
    EXPECT_TRUE(same_bits(none.similarity_threshold, 0.0));

    const ZYRT_Core isolated(3, {});
    expect_invariants(isolated);
    EXPECT_EQ(lists_of(isolated), Lists(3));
    EXPECT_EQ(degrees_of(isolated), std::vector<std::int32_t>(3, 0));
    for (const double s : isolated.strength) EXPECT_TRUE(same_bits(s, 0.0));
    EXPECT_TRUE(same_bits(isolated.similarity_threshold, 0.0));
}

TEST(GraphModel, OneEdgeHasZeroVarianceSoTheThresholdIsTheMean) {
    const ZYRT_Core model(2, {{0, 1}});
    expect_invariants(model);
    EXPECT_EQ(model.edge_count, 1);
    // The lists {1} and {0} share nothing, so 1/3 comes from (0 + 1) / (2 + 1). With a single edge
    // the deviation is 0, and 1 - exp(0) cancels the added share.
    EXPECT_TRUE(same_bits(sim(model, 0, 1), 1.0 / 3.0));
    EXPECT_TRUE(same_bits(model.strength[0], 1.0 / 3.0));
    EXPECT_TRUE(same_bits(model.strength[1], 1.0 / 3.0));
    EXPECT_TRUE(same_bits(model.similarity_threshold, 1.0 / 3.0));
}

TEST(GraphModel, SelfLoopCountsTwiceAndIsFullySimilar) {
    const ZYRT_Core model(1, {{0, 0}});
    expect_invariants(model);
    // A self-loop is two entries of 0. The list shares both with itself, which gives (2 + 1) / (2
    // + 1) = 1 per entry and a strength of 2.
    EXPECT_EQ(lists_of(model), Lists({{0, 0}}));
    EXPECT_EQ(model.degree[0], 2);
    EXPECT_TRUE(same_bits(sim(model, 0, 0), 1.0));
    EXPECT_TRUE(same_bits(model.strength[0], 2.0));
    EXPECT_TRUE(same_bits(model.similarity_threshold, 1.0));
}

TEST(GraphModel, Triangle) {
    const ZYRT_Core model(3, {{0, 1}, {1, 2}, {0, 2}});
    expect_invariants(model);
    EXPECT_EQ(lists_of(model), Lists({{1, 2}, {0, 2}, {0, 1}}));
    // Neighbouring lists such as {1,2} and {0,2} share one id, so each similarity is (1 + 1) / (3
    // + 1) = 0.5.
    for (const auto& [u, v] : std::vector<Edge>{{0, 1}, {1, 2}, {0, 2}}) EXPECT_TRUE(same_bits(sim(model, u, v), 0.5));
    for (const double s : model.strength) EXPECT_TRUE(same_bits(s, 1.0));
    EXPECT_TRUE(same_bits(model.similarity_threshold, 0.5));
}

TEST(GraphModel, PathThresholdFollowsExpOfTheCoefficientOfVariation) {
    const ZYRT_Core model(4, {{0, 1}, {1, 2}, {2, 3}});
    expect_invariants(model);
    EXPECT_EQ(lists_of(model), Lists({{1}, {0, 2}, {1, 3}, {2}}));
    EXPECT_EQ(degrees_of(model), std::vector<std::int32_t>({1, 2, 2, 1}));
    EXPECT_TRUE(same_bits(sim(model, 0, 1), 0.25));
    EXPECT_TRUE(same_bits(sim(model, 1, 2), 0.2));
    EXPECT_TRUE(same_bits(sim(model, 2, 3), 0.25));
    EXPECT_TRUE(same_bits(model.strength[0], 0.25));
    EXPECT_TRUE(same_bits(model.strength[1], 0x1.ccccccccccccdp-2));  // 0.45
    EXPECT_TRUE(same_bits(model.strength[2], 0x1.ccccccccccccdp-2));
    EXPECT_TRUE(same_bits(model.strength[3], 0.25));

    // Mean and deviation are exact; the threshold's last bits follow the C library's exp.
    const double mean = 0x1.dddddddddddddp-3;       // 0.2333333333333333
    const double deviation = 0x1.822cb17ff2ef8p-6;  // 0.023570226039551806
    const double e = std::exp(-(deviation / mean));
    // The threshold is the mean plus (1 - exp(-deviation / mean)) times the deviation.
    const double expected = (1.0 - e) * deviation + mean;
    EXPECT_TRUE(same_bits(model.similarity_threshold, expected));
    EXPECT_NEAR(model.similarity_threshold, 0.235597978470656, 5e-16);
}

TEST(GraphModel, RepeatedEdgeSelfLoopAndIsolatedNode) {
    const ZYRT_Core model(4, {{0, 1}, {1, 2}, {0, 1}, {2, 2}});
    expect_invariants(model);
    EXPECT_EQ(model.edge_count, 4);
    EXPECT_EQ(lists_of(model), Lists({{1, 1}, {0, 0, 2}, {1, 2, 2}, {}}));
    EXPECT_EQ(degrees_of(model), std::vector<std::int32_t>({2, 3, 3, 0}));
    // The lists {1,1} and {0,0,2} share nothing, giving 1/6. The lists {0,0,2} and {1,2,2} share
    // one 2, giving 2/6.
    EXPECT_TRUE(same_bits(sim(model, 0, 1), 1.0 / 6.0));
    EXPECT_TRUE(same_bits(sim(model, 1, 2), 1.0 / 3.0));
    EXPECT_TRUE(same_bits(sim(model, 2, 2), 1.0));
    EXPECT_EQ(similarity_entries(model, 0).size(), 1u);
    EXPECT_EQ(similarity_entries(model, 3).size(), 0u);
    EXPECT_TRUE(same_bits(model.strength[0], 0x1.5555555555555p-2));  // 1/3
    EXPECT_TRUE(same_bits(model.strength[1], 0x1.5555555555555p-1));  // 2/3
    // 1/3 + 1.0 + 1.0 left to right: one unit in the last place below 7/3.
    EXPECT_TRUE(same_bits(model.strength[2], 0x1.2aaaaaaaaaaaap+1));
    EXPECT_TRUE(same_bits(model.strength[3], 0.0));

    // The mean over the four edges in input order is (1/6 + 1/3 + 1/6 + 1) / 4 = 5/12.
    const double mean = 0x1.aaaaaaaaaaaaap-2;       // 0.41666666666666663
    const double deviation = 0x1.5fd69de3fe6b5p-2;  // 0.34359213546813844
    const double expected = (1.0 - std::exp(-(deviation / mean))) * deviation + mean;
    EXPECT_TRUE(same_bits(model.similarity_threshold, expected));
    EXPECT_NEAR(model.similarity_threshold, 0.609627645686016, 5e-16);
}

// A pair given k times is k entries in each of its two lists, a self-loop
// two entries per occurrence, side by side; degrees count every entry.
TEST(GraphModel, ARepeatedPairIsAnEntryPerCopy) {
    const ZYRT_Core model(4, {{0, 1}, {2, 2}, {1, 0}, {0, 1}, {1, 2}, {2, 2}});
    expect_invariants(model);
    EXPECT_EQ(lists_of(model), Lists({{1, 1, 1}, {0, 0, 0, 2}, {1, 2, 2, 2, 2}, {}}));
    std::vector<std::tuple<NodeId, NodeId, double>> entries;
    for (NodeId u = 0; u < 4; ++u)
        for (const auto& [v, s] : similarity_entries(model, u)) entries.emplace_back(u, v, s);
    // The five distinct pairs by end are 0→1, 1→0, 1→2, 2→1 and 2→2.
    ASSERT_EQ(entries.size(), 5u);  // one similarity per distinct pair and end
    for (const auto& [u, v, s] : entries) EXPECT_TRUE(same_bits(s, sim(model, v, u))) << u << " -> " << v;
    // The twelve entries are 3 + 4 + 5, one per copy.
    EXPECT_EQ(model.neighbors.entry_count(), 12u);
    EXPECT_EQ(degrees_of(model), std::vector<std::int32_t>({3, 4, 5, 0}));
}

TEST(GraphModel, DroppingTheRepeatChangesTheSimilaritiesAround) {
    const ZYRT_Core model(4, {{0, 1}, {1, 2}, {2, 2}});
    expect_invariants(model);
    // Without the repeat, 0-1 is 1/4, while {0,2} and {1,2,2} share one id for 2/5, giving
    // strengths of 0.65 and 0.4 + 1 + 1.
    EXPECT_TRUE(same_bits(sim(model, 0, 1), 0.25));
    EXPECT_TRUE(same_bits(sim(model, 1, 2), 0.4));
    EXPECT_TRUE(same_bits(sim(model, 2, 2), 1.0));
    EXPECT_TRUE(same_bits(model.strength[0], 0.25));
    EXPECT_TRUE(same_bits(model.strength[1], 0.65));
    EXPECT_TRUE(same_bits(model.strength[2], 2.4));
    EXPECT_TRUE(same_bits(model.strength[3], 0.0));
}

TEST(GraphModel, StarVarianceRoundsNegativeAndIsClampedToZero) {
    const ZYRT_Core model(4, {{0, 1}, {0, 2}, {0, 3}});
    expect_invariants(model);
    for (NodeId leaf = 1; leaf <= 3; ++leaf) {
        // The centre's list {1,2,3} and a leaf's list {0} share nothing, so each similarity is
        // 1/5.
        EXPECT_TRUE(same_bits(sim(model, 0, leaf), 0.2));
        EXPECT_TRUE(same_bits(model.strength[leaf], 0.2));
    }
    EXPECT_TRUE(same_bits(model.strength[0], 0x1.3333333333334p-1));  // 0.6000000000000001
    // The threshold is the mean, one unit in the last place above 0.2.
    EXPECT_TRUE(same_bits(model.similarity_threshold, 0x1.999999999999bp-3));
}

TEST(GraphModel, ReversingPairsGivesTheSameModel) {
    // The set includes a repeat, a self-loop and pairs in both directions. The model reversed pair
    // by pair must match bit for bit.
    const std::vector<Edge> edges = {{0, 1}, {1, 2}, {0, 1}, {2, 2}, {3, 0}, {2, 3}};
    std::vector<Edge> reversed;
    for (const auto& [u, v] : edges) reversed.emplace_back(v, u);
    const ZYRT_Core a(5, edges);
    const ZYRT_Core b(5, reversed);
    expect_invariants(a);
    EXPECT_EQ(lists_of(a), lists_of(b));
    EXPECT_EQ(degrees_of(a), degrees_of(b));
    for (NodeId u = 0; u < 5; ++u) {
        EXPECT_EQ(similarity_entries(a, u).size(), similarity_entries(b, u).size());
        for (const auto& [v, s] : similarity_entries(a, u)) EXPECT_TRUE(same_bits(s, sim(b, u, v)));
        EXPECT_TRUE(same_bits(a.strength[u], b.strength[u]));
    }
    EXPECT_TRUE(same_bits(a.similarity_threshold, b.similarity_threshold));
}

// The threshold from the edges' similarities in input order, each sum in
// its own pass.
double threshold_in_input_order(const ZYRT_Core& model, const std::vector<Edge>& edges) {
    // No edges gives a threshold of 0.0, as the empty-graph tests expect.
    if (edges.empty()) return 0.0;
    double sum = 0.0;
    for (const auto& [u, v] : edges) sum = sum + sim(model, u, v);
    double sum_of_squares = 0.0;
    for (const auto& [u, v] : edges) {
        const double x = sim(model, u, v);
        const double square = x * x;
        sum_of_squares = sum_of_squares + square;
    }
    const double count = static_cast<double>(edges.size());
    const double mean = sum / count;
    const double mean_square = mean * mean;
    double variance = sum_of_squares / count - mean_square;
    // Written as !(variance > 0.0), the check clamps negative rounding, such as the star's, and
    // NaN alike to 0.
    if (!(variance > 0.0)) variance = 0.0;
    const double deviation = std::sqrt(variance);
    const double share = (1.0 - std::exp(-(deviation / mean))) * deviation;
    return share + mean;
}

// Graphs whose lists take every way of counting common neighbours: short
// lists, a hub against short lists, dense lists (a clique) with and without
// a repeat or a self-loop among them, and a random multigraph.
std::vector<std::pair<NodeId, std::vector<Edge>>> varied_graphs() {
    std::vector<std::pair<NodeId, std::vector<Edge>>> graphs = {
        {4, {{0, 1}, {1, 2}, {0, 1}, {2, 2}}},
        {6, {{0, 1}, {0, 2}, {1, 2}, {3, 4}, {3, 5}, {4, 5}, {2, 3}}},
    };
    std::vector<Edge> hub;
    // One hub joins all 3000 leaves, and the leaves are also paired as 0-1, 2-3 and so on.
    for (NodeId leaf = 0; leaf < 3000; ++leaf) hub.emplace_back(3000, leaf);
    for (NodeId leaf = 0; leaf + 1 < 3000; leaf += 2) hub.emplace_back(leaf, leaf + 1);
    graphs.emplace_back(3001, hub);
    std::vector<Edge> cliques;  // two overlapping cliques of 150, one repeat, one self-loop
    for (NodeId i = 0; i < 150; ++i)
        for (NodeId j = i + 1; j < 150; ++j) cliques.emplace_back(i, j);
    // The second clique spans 100 to 249 and skips pairs already in the first clique. It gives its
    // pairs reversed, as (j, i).
    for (NodeId i = 100; i < 250; ++i)
        for (NodeId j = i + 1; j < 250; ++j)
            if (i >= 150 || j >= 150) cliques.emplace_back(j, i);
    cliques.emplace_back(7, 8);
    cliques.emplace_back(200, 200);
    graphs.emplace_back(260, cliques);
    std::vector<Edge> random_edges;
    std::uint32_t state = 77;
    for (int i = 0; i < 4000; ++i) {
        state = state * 1103515245u + 12345u;
        const auto u = static_cast<NodeId>((state >> 8) % 500);
        state = state * 1103515245u + 12345u;
        // Every 50th random edge is a self-loop.
        const auto v = i % 50 == 0 ? u : static_cast<NodeId>((state >> 8) % 500);
        random_edges.emplace_back(u, v);
    }
    graphs.emplace_back(500, random_edges);
    // Adds the graph from graph_families, with its own n and edges.
    const test_graphs::Graph heavy = test_graphs::repeated_past_a_byte();
    graphs.emplace_back(heavy.n, heavy.edges);
    return graphs;
}

// Each node's sorted list of edge ends, straight from the edges.
Lists lists_from_edges(NodeId n, const std::vector<Edge>& edges) {
    Lists lists(static_cast<std::size_t>(n));
    for (const auto& [u, v] : edges) {
        lists[static_cast<std::size_t>(u)].push_back(v);
        // A self-loop pushes u twice, matching the model's two entries.
        lists[static_cast<std::size_t>(v)].push_back(u);
    }
    for (auto& list : lists) std::sort(list.begin(), list.end());
    return lists;
}

TEST(GraphModel, EverySimilarityStrengthAndTheThresholdOnVariedGraphs) {
    for (const auto& [n, edges] : varied_graphs()) {
        const ZYRT_Core model(n, edges);
        EXPECT_EQ(lists_of(model), lists_from_edges(n, edges));
        expect_invariants(model);
        // The stored threshold must equal the one computed from the edges in input order, bit for
        // bit.
        EXPECT_TRUE(same_bits(model.similarity_threshold, threshold_in_input_order(model, edges)));
    }
}

TEST(GraphModel, EdgeArraysGiveThePairVectorsModel) {
    for (const auto& [n, edges] : varied_graphs()) {
        const ZYRT_Core from_pairs(n, edges);
        std::vector<std::int32_t> rows;  // an (m, 2) row-major array
        std::vector<std::int32_t> first;
        std::vector<std::int32_t> second;
        for (const auto& [u, v] : edges) {
            rows.push_back(u);
            rows.push_back(v);
            first.push_back(u);
            second.push_back(v);
        }
        // Given the first-end pointer, the second-end pointer, the count and the stride, the
        // interleaved rows use stride 2 with the second pointer at rows + 1, while the separate
        // arrays use stride 1.
        expect_same_model(ZYRT_Core(n, zyrt::EdgeArray(rows.data(), rows.data() + 1, edges.size(), 2)), from_pairs);
        expect_same_model(ZYRT_Core(n, zyrt::EdgeArray(first.data(), second.data(), edges.size(), 1)), from_pairs);
    }
    // Zero edges still pass a one-element array, so both pointers are real.
    const std::int32_t none[1] = {0};
    expect_same_model(ZYRT_Core(3, zyrt::EdgeArray(none, none, 0, 2)), ZYRT_Core(3, {}));
}

TEST(GraphModel, EdgeArraysAreRefusedWithThePairVectorsMessages) {
    struct Case {
        NodeId n;
        std::vector<Edge> edges;
    };
    const std::vector<Case> cases = {
        {0, {{0, 0}}},          {3, {{0, 1}, {1, 3}}}, {3, {{0, 1}, {1, 2}, {-1, 0}}},
        {1, {{0, 2147483647}}}, {-1, {{0, 1}}},        {std::numeric_limits<NodeId>::min(), {}},
    };
    auto refusal = [](auto build) -> std::string {
        try {
            build();
        } catch (const std::length_error& error) {
            return std::string("length_error: ") + error.what();
        } catch (const std::invalid_argument& error) {
            return std::string("invalid_argument: ") + error.what();
        }
        return "accepted";
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> rows;
        for (const auto& [u, v] : c.edges) {
            rows.push_back(u);
            rows.push_back(v);
        }
        rows.resize(rows.size() + 2);  // a valid pointer even for no edges
        // The pair-vector constructor's refusal is the reference, and the array form must raise
        // the same exception type with the same text.
        const std::string expected = refusal([&] { ZYRT_Core model(c.n, c.edges); });
        EXPECT_NE(expected, "accepted");
        EXPECT_EQ(refusal(
                      [&] { ZYRT_Core model(c.n, zyrt::EdgeArray(rows.data(), rows.data() + 1, c.edges.size(), 2)); }),
                  expected);
    }
}

struct Stop {};

std::vector<Edge> random_graph(NodeId n, std::size_t m, std::uint32_t seed) {
    std::vector<Edge> edges;
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < m; ++i) {
        // The same linear congruential step as elsewhere, seeded per call, so a given seed always
        // gives the same edges.
        state = state * 1103515245u + 12345u;
        const auto u = static_cast<NodeId>((state >> 8) % static_cast<std::uint32_t>(n));
        state = state * 1103515245u + 12345u;
        edges.emplace_back(u, static_cast<NodeId>((state >> 8) % static_cast<std::uint32_t>(n)));
    }
    return edges;
}

// The checkpoint is called between phases and every million or so entries of
// work, on one thread and on several, with the share of construction done,
// which grows to 1; when it throws, construction stops there and releases
// what it built (the sanitized build checks the release).
TEST(GraphModel, CheckpointHearsTheShareDoneAndMayStopConstruction) {
    // With 30000 nodes and 250000 edges, construction is long enough to call the checkpoint within
    // phases as well as between them.
    const std::vector<Edge> edges = random_graph(30000, 250000, 3);
    std::vector<std::int32_t> rows;
    for (const auto& [u, v] : edges) {
        rows.push_back(u);
        rows.push_back(v);
    }
    const zyrt::EdgeArray array(rows.data(), rows.data() + 1, edges.size(), 2);
    for (const int threads : {1, 3}) {
        zyrt::Parallelism parallelism;
        parallelism.threads = threads;
        // A minimum of 1000 edges per thread lets three threads really split 250000 edges.
        parallelism.min_edges_per_thread = 1000;
        std::vector<double> shares;
        const ZYRT_Core model(30000, array, [&shares](double share) { shares.push_back(share); }, parallelism);
        ASSERT_GE(shares.size(), 6u);  // a call as each phase ends
        EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
        EXPECT_GE(shares.front(), 0.0);
        EXPECT_EQ(shares.back(), 1.0);
        const auto halfway = std::find_if(shares.begin(), shares.end(), [](double s) { return s > 0.3 && s < 0.7; });
        EXPECT_NE(halfway, shares.end()) << "no share between 0.3 and 0.7";
        // Calling the checkpoint must not change the model, which must match one built from pairs
        // without a callback.
        expect_same_model(model, ZYRT_Core(30000, edges));

        // On several threads the calls within a phase depend on timing; the
        // seven at the ends of the phases always come.
        const int calls = threads == 1 ? static_cast<int>(shares.size()) : 7;
        for (int stop_at = 1; stop_at <= calls; ++stop_at) {
            int call = 0;
            EXPECT_THROW(ZYRT_Core(
                             30000, array,
                             [&](double) {
                                 if (++call == stop_at) throw Stop();
                             },
                             parallelism),
                         Stop)
                << "stop at call " << stop_at << " on " << threads << " threads";
            // call must equal stop_at, so the checkpoint is not called again after it throws.
            EXPECT_EQ(call, stop_at);
        }
    }
}

}  // namespace
