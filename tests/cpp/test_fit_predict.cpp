// Detection as the native caller sees it: the strength order and the result map.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "detection.hpp"
#include "zyrt_core.hpp"

namespace {

using zyrt::Edge;
using zyrt::NodeId;
using zyrt::ZYRT_Core;

// Copies entries in the map's own iteration order, so the comparisons check that order and not
// only the contents.
std::vector<std::pair<NodeId, std::int32_t>> items(const zyrt::CommunityMap& map) {
    std::vector<std::pair<NodeId, std::int32_t>> out;
    for (const auto& entry : map) out.push_back(entry);
    return out;
}

// Strengths are sorted in descending order, and ties go to the larger id. An edgeless graph has
// all strengths zero, giving 3, 2, 1, 0, and the star's centre leads, followed by its tied leaves
// as 3, 2, 1.
TEST(StrengthOrder, ComparesStrengthsExactlyThenLargerIdFirst) {
    struct Case {
        NodeId n;
        std::vector<Edge> edges;
        std::vector<NodeId> order;
    };
    const std::vector<Case> cases = {
        {4, {}, {3, 2, 1, 0}},
        {4, {{0, 1}, {0, 2}, {0, 3}}, {0, 3, 2, 1}},
        {4, {{0, 1}, {0, 2}, {0, 3}, {1, 2}}, {0, 2, 1, 3}},
        {6, {{0, 1}, {0, 2}, {1, 2}, {3, 4}, {3, 5}, {4, 5}, {2, 3}}, {3, 2, 5, 4, 1, 0}},
        // 1/7 + 0.4 + 0.4 rounds above 0.4 + 0.4 + 1/7, so node 2 precedes node 3.
        {6, {{2, 4}, {2, 5}, {4, 5}, {0, 1}, {0, 3}, {1, 3}, {2, 3}}, {2, 3, 5, 4, 1, 0}},
    };
    for (const Case& c : cases) {
        const ZYRT_Core model(c.n, c.edges);
        EXPECT_EQ(zyrt::strength_order(model.strength), c.order);
        // The sweep order must be exactly the reverse of the strength order.
        EXPECT_EQ(zyrt::sweep_order(model.strength), std::vector<NodeId>(c.order.rbegin(), c.order.rend()));
    }
}

TEST(FitPredict, TwoTrianglesAndABridge) {
    const ZYRT_Core model(6, {{0, 1}, {0, 2}, {1, 2}, {3, 4}, {3, 5}, {4, 5}, {2, 3}});
    using Items = std::vector<std::pair<NodeId, std::int32_t>>;
    // With max_iter 0 and with 50, the map yields nodes 5 down to 0. Zero iterations leave four
    // communities, while 50 merge them into two, one per triangle.
    EXPECT_EQ(items(model.fit_predict(0)), (Items{{5, 3}, {4, 3}, {3, 2}, {2, 1}, {1, 0}, {0, 0}}));
    EXPECT_EQ(items(model.fit_predict(50)), (Items{{5, 1}, {4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}));
}

// An empty model must give an empty map with bucket_count 0, so fit_predict allocates nothing for
// it.
TEST(FitPredict, EmptyGraphAllocatesNoBuckets) {
    const ZYRT_Core model(0, {});
    const auto result = model.fit_predict(50);
    EXPECT_EQ(result.size(), 0u);
    EXPECT_EQ(result.bucket_count(), 0u);
}

// Cliques of six in a ring, chords and a few self-loops and repeats: ties,
// merges and several sweeps.
std::vector<Edge> ring_of_cliques_with_noise(NodeId cliques) {
    std::vector<Edge> edges;
    const NodeId n = cliques * 6;
    for (NodeId c = 0; c < cliques; ++c) {
        for (NodeId i = 0; i < 6; ++i)
            for (NodeId j = i + 1; j < 6; ++j) edges.emplace_back(c * 6 + i, c * 6 + j);
        // Each clique's node 0 joins the next clique's node 0, and % n wraps the last one back to
        // node 0, closing the ring.
        edges.emplace_back(c * 6, (c * 6 + 6) % n);
    }
    // A fixed-seed linear congruential step makes the n / 2 noise edges the same on every run.
    // Shifting right by 8 drops the low bits before taking % n.
    std::uint32_t state = 4242;
    for (NodeId i = 0; i < n / 2; ++i) {
        state = state * 1103515245u + 12345u;
        const auto u = static_cast<NodeId>((state >> 8) % static_cast<std::uint32_t>(n));
        state = state * 1103515245u + 12345u;
        // Every 40th noise edge is a self-loop on u.
        edges.emplace_back(u, i % 40 == 0 ? u : static_cast<NodeId>((state >> 8) % static_cast<std::uint32_t>(n)));
    }
    return edges;
}

TEST(FitPredictArrays, GiveTheMapsItemsInItsOrder) {
    struct Case {
        NodeId n;
        std::vector<Edge> edges;
    };
    const std::vector<Case> cases = {
        {1, {}},
        {4, {}},
        {6, {{0, 1}, {0, 2}, {1, 2}, {3, 4}, {3, 5}, {4, 5}, {2, 3}}},
        {4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
        {600, ring_of_cliques_with_noise(100)},
    };
    for (const Case& c : cases) {
        const ZYRT_Core model(c.n, c.edges);
        // The max_iter values include -1 and 0 as well as counts that stop before or after the
        // result settles.
        for (const std::int32_t max_iter : {-1, 0, 1, 2, 50}) {
            const auto map = items(model.fit_predict(max_iter));
            const zyrt::CommunityArrays arrays = model.fit_predict_arrays(max_iter);
            ASSERT_EQ(arrays.walk_order.size(), map.size());
            ASSERT_EQ(arrays.community.size(), map.size());
            for (std::size_t i = 0; i < map.size(); ++i) {
                // walk_order must list nodes in the map's iteration order, while community is
                // indexed by node id.
                EXPECT_EQ(arrays.walk_order[i], map[i].first);
                EXPECT_EQ(arrays.community[static_cast<std::size_t>(map[i].first)], map[i].second);
            }
            // The sweep count must equal what detect_labels reports for the same model and
            // max_iter.
            EXPECT_EQ(arrays.sweeps, zyrt::detect_labels(model, max_iter).sweeps);
        }
    }
    const auto empty = ZYRT_Core(0, {}).fit_predict_arrays(50);
    EXPECT_TRUE(empty.community.empty());
    EXPECT_TRUE(empty.walk_order.empty());
    EXPECT_EQ(empty.sweeps, 0);
}

TEST(FitPredictArrays, SweepsAreCountedAndTheCheckpointMayStopThem) {
    const ZYRT_Core model(4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    // On the four-cycle, one iteration allows one sweep, and with 50 it stops after three.
    EXPECT_EQ(model.fit_predict_arrays(1).sweeps, 1);
    EXPECT_EQ(model.fit_predict_arrays(50).sweeps, 3);  // the third changes nothing

    const ZYRT_Core ring(600, ring_of_cliques_with_noise(100));
    int calls = 0;
    // A first run with a counting callback learns how many checkpoint calls a full detection
    // makes.
    const zyrt::CommunityArrays counted = ring.fit_predict_arrays(50, [&calls] { ++calls; });
    EXPECT_GE(calls, counted.sweeps + 2);  // between phases and after every sweep
    struct Stop {};
    // Throwing at each call position in turn must end fit_predict_arrays with that same Stop
    // exception every time.
    for (int stop_at = 1; stop_at <= calls; ++stop_at) {
        int call = 0;
        EXPECT_THROW(ring.fit_predict_arrays(50,
                                             [&] {
                                                 if (++call == stop_at) throw Stop();
                                             }),
                     Stop);
    }
}

}  // namespace
