// The graph model's fields after construction, compared bit for bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "zyrt_core.hpp"

namespace {

using zyrt::Edge;
using zyrt::NodeId;
using zyrt::ZYRT_Core;

using Lists = std::vector<std::vector<NodeId>>;

// Exact comparison that also tells +0.0 from -0.0.
::testing::AssertionResult same_bits(double actual, double expected) {
    if (std::memcmp(&actual, &expected, sizeof(double)) == 0) return ::testing::AssertionSuccess();
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "got %a (%.17g), expected %a (%.17g)", actual, actual,
                  expected, expected);
    return ::testing::AssertionFailure() << buffer;
}

double sim(const ZYRT_Core& model, NodeId u, NodeId v) {
    const auto found = model.similarity[u].find(v);
    EXPECT_NE(found, model.similarity[u].end()) << "no similarity entry " << u << " -> " << v;
    return found == model.similarity[u].end() ? std::nan("") : found->second;
}

// Fields that every built model must satisfy whatever its input.
void expect_invariants(const ZYRT_Core& model) {
    const auto n = static_cast<std::size_t>(model.node_count);
    ASSERT_EQ(model.neighbors.size(), n);
    ASSERT_EQ(model.degree.size(), n);
    ASSERT_EQ(model.similarity.size(), n);
    ASSERT_EQ(model.strength.size(), n);
    for (std::size_t u = 0; u < n; ++u) {
        const auto& list = model.neighbors[u];
        EXPECT_EQ(model.degree[u], static_cast<std::int32_t>(list.size()));
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
        std::vector<NodeId> distinct(list);
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        EXPECT_EQ(model.similarity[u].size(), distinct.size());
        for (const NodeId v : distinct) {
            const double s = sim(model, static_cast<NodeId>(u), v);
            EXPECT_TRUE(same_bits(s, sim(model, v, static_cast<NodeId>(u))));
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
    EXPECT_EQ(isolated.neighbors, Lists(3));
    EXPECT_EQ(isolated.degree, std::vector<std::int32_t>(3, 0));
    for (const double s : isolated.strength) EXPECT_TRUE(same_bits(s, 0.0));
    EXPECT_TRUE(same_bits(isolated.similarity_threshold, 0.0));
}

TEST(GraphModel, OneEdgeHasZeroVarianceSoTheThresholdIsTheMean) {
    const ZYRT_Core model(2, {{0, 1}});
    expect_invariants(model);
    EXPECT_EQ(model.edge_count, 1);
    EXPECT_TRUE(same_bits(sim(model, 0, 1), 1.0 / 3.0));
    EXPECT_TRUE(same_bits(model.strength[0], 1.0 / 3.0));
    EXPECT_TRUE(same_bits(model.strength[1], 1.0 / 3.0));
    EXPECT_TRUE(same_bits(model.similarity_threshold, 1.0 / 3.0));
}

TEST(GraphModel, SelfLoopCountsTwiceAndIsFullySimilar) {
    const ZYRT_Core model(1, {{0, 0}});
    expect_invariants(model);
    EXPECT_EQ(model.neighbors, Lists({{0, 0}}));
    EXPECT_EQ(model.degree[0], 2);
    EXPECT_TRUE(same_bits(sim(model, 0, 0), 1.0));
    EXPECT_TRUE(same_bits(model.strength[0], 2.0));
    EXPECT_TRUE(same_bits(model.similarity_threshold, 1.0));
}

TEST(GraphModel, Triangle) {
    const ZYRT_Core model(3, {{0, 1}, {1, 2}, {0, 2}});
    expect_invariants(model);
    EXPECT_EQ(model.neighbors, Lists({{1, 2}, {0, 2}, {0, 1}}));
    for (const auto& [u, v] : std::vector<Edge>{{0, 1}, {1, 2}, {0, 2}})
        EXPECT_TRUE(same_bits(sim(model, u, v), 0.5));
    for (const double s : model.strength) EXPECT_TRUE(same_bits(s, 1.0));
    EXPECT_TRUE(same_bits(model.similarity_threshold, 0.5));
}

TEST(GraphModel, PathThresholdFollowsExpOfTheCoefficientOfVariation) {
    const ZYRT_Core model(4, {{0, 1}, {1, 2}, {2, 3}});
    expect_invariants(model);
    EXPECT_EQ(model.neighbors, Lists({{1}, {0, 2}, {1, 3}, {2}}));
    EXPECT_EQ(model.degree, std::vector<std::int32_t>({1, 2, 2, 1}));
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
    const double expected = (1.0 - e) * deviation + mean;
    EXPECT_TRUE(same_bits(model.similarity_threshold, expected));
    EXPECT_NEAR(model.similarity_threshold, 0.235597978470656, 5e-16);
}

TEST(GraphModel, RepeatedEdgeSelfLoopAndIsolatedNode) {
    const ZYRT_Core model(4, {{0, 1}, {1, 2}, {0, 1}, {2, 2}});
    expect_invariants(model);
    EXPECT_EQ(model.edge_count, 4);
    EXPECT_EQ(model.neighbors, Lists({{1, 1}, {0, 0, 2}, {1, 2, 2}, {}}));
    EXPECT_EQ(model.degree, std::vector<std::int32_t>({2, 3, 3, 0}));
    EXPECT_TRUE(same_bits(sim(model, 0, 1), 1.0 / 6.0));
    EXPECT_TRUE(same_bits(sim(model, 1, 2), 1.0 / 3.0));
    EXPECT_TRUE(same_bits(sim(model, 2, 2), 1.0));
    EXPECT_EQ(model.similarity[0].size(), 1u);
    EXPECT_EQ(model.similarity[3].size(), 0u);
    EXPECT_TRUE(same_bits(model.strength[0], 0x1.5555555555555p-2));  // 1/3
    EXPECT_TRUE(same_bits(model.strength[1], 0x1.5555555555555p-1));  // 2/3
    // 1/3 + 1.0 + 1.0 left to right: one unit in the last place below 7/3.
    EXPECT_TRUE(same_bits(model.strength[2], 0x1.2aaaaaaaaaaaap+1));
    EXPECT_TRUE(same_bits(model.strength[3], 0.0));

    const double mean = 0x1.aaaaaaaaaaaaap-2;       // 0.41666666666666663
    const double deviation = 0x1.5fd69de3fe6b5p-2;  // 0.34359213546813844
    const double expected = (1.0 - std::exp(-(deviation / mean))) * deviation + mean;
    EXPECT_TRUE(same_bits(model.similarity_threshold, expected));
    EXPECT_NEAR(model.similarity_threshold, 0.609627645686016, 5e-16);
}

TEST(GraphModel, DroppingTheRepeatChangesTheSimilaritiesAround) {
    const ZYRT_Core model(4, {{0, 1}, {1, 2}, {2, 2}});
    expect_invariants(model);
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
        EXPECT_TRUE(same_bits(sim(model, 0, leaf), 0.2));
        EXPECT_TRUE(same_bits(model.strength[leaf], 0.2));
    }
    EXPECT_TRUE(same_bits(model.strength[0], 0x1.3333333333334p-1));  // 0.6000000000000001
    // The threshold is the mean, one unit in the last place above 0.2.
    EXPECT_TRUE(same_bits(model.similarity_threshold, 0x1.999999999999bp-3));
}

TEST(GraphModel, ReversingPairsGivesTheSameModel) {
    const std::vector<Edge> edges = {{0, 1}, {1, 2}, {0, 1}, {2, 2}, {3, 0}, {2, 3}};
    std::vector<Edge> reversed;
    for (const auto& [u, v] : edges) reversed.emplace_back(v, u);
    const ZYRT_Core a(5, edges);
    const ZYRT_Core b(5, reversed);
    expect_invariants(a);
    EXPECT_EQ(a.neighbors, b.neighbors);
    EXPECT_EQ(a.degree, b.degree);
    for (NodeId u = 0; u < 5; ++u) {
        EXPECT_EQ(a.similarity[u].size(), b.similarity[u].size());
        for (const auto& [v, s] : a.similarity[u]) EXPECT_TRUE(same_bits(s, sim(b, u, v)));
        EXPECT_TRUE(same_bits(a.strength[u], b.strength[u]));
    }
    EXPECT_TRUE(same_bits(a.similarity_threshold, b.similarity_threshold));
}

}  // namespace
