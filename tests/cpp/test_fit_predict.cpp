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

std::vector<std::pair<NodeId, std::int32_t>> items(const zyrt::CommunityMap& map) {
    std::vector<std::pair<NodeId, std::int32_t>> out;
    for (const auto& entry : map) out.push_back(entry);
    return out;
}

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
    }
}

TEST(FitPredict, TwoTrianglesAndABridge) {
    const ZYRT_Core model(6, {{0, 1}, {0, 2}, {1, 2}, {3, 4}, {3, 5}, {4, 5}, {2, 3}});
    using Items = std::vector<std::pair<NodeId, std::int32_t>>;
    EXPECT_EQ(items(model.fit_predict(0)), (Items{{5, 3}, {4, 3}, {3, 2}, {2, 1}, {1, 0}, {0, 0}}));
    EXPECT_EQ(items(model.fit_predict(50)), (Items{{5, 1}, {4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}));
}

TEST(FitPredict, EmptyGraphAllocatesNoBuckets) {
    const ZYRT_Core model(0, {});
    const auto result = model.fit_predict(50);
    EXPECT_EQ(result.size(), 0u);
    EXPECT_EQ(result.bucket_count(), 0u);
}

}  // namespace
