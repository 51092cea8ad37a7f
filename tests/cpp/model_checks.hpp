#pragma once

// Comparisons shared by the C++ tests: doubles bit for bit, whole models,
// and detection results as the items of fit_predict's map, in its order.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "zyrt_core.hpp"

namespace model_checks {

using Items = std::vector<std::pair<zyrt::NodeId, std::int32_t>>;

// Exact comparison that also tells +0.0 from -0.0.
inline ::testing::AssertionResult same_bits(double actual, double expected) {
    if (std::memcmp(&actual, &expected, sizeof(double)) == 0) return ::testing::AssertionSuccess();
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "got %a (%.17g), expected %a (%.17g)", actual, actual, expected, expected);
    return ::testing::AssertionFailure() << buffer;
}

// Every field, every list entry and every double bit for bit.
inline void expect_same_model(const zyrt::ZYRT_Core& a, const zyrt::ZYRT_Core& b) {
    EXPECT_EQ(a.node_count, b.node_count);
    EXPECT_EQ(a.edge_count, b.edge_count);
    EXPECT_EQ(a.neighbors.offsets(), b.neighbors.offsets());
    EXPECT_TRUE(a.neighbors.ids() == b.neighbors.ids());
    ASSERT_EQ(a.similarity.values().size(), b.similarity.values().size());
    for (std::size_t i = 0; i < a.similarity.values().size(); ++i)
        ASSERT_TRUE(same_bits(a.similarity.values()[i], b.similarity.values()[i])) << "entry " << i;
    ASSERT_EQ(a.strength.size(), b.strength.size());
    for (std::size_t u = 0; u < a.strength.size(); ++u)
        ASSERT_TRUE(same_bits(a.strength[u], b.strength[u])) << "strength of " << u;
    EXPECT_TRUE(same_bits(a.similarity_threshold, b.similarity_threshold));
}

inline Items items(const zyrt::CommunityMap& map) {
    Items out;
    for (const auto& entry : map) out.push_back(entry);
    return out;
}

// The arrays' result as the map's items: node ids in walk order, each with
// its community.
inline Items items(const zyrt::CommunityArrays& arrays) {
    Items out;
    for (const zyrt::NodeId node : arrays.walk_order)
        out.emplace_back(node, arrays.community[static_cast<std::size_t>(node)]);
    return out;
}

}  // namespace model_checks
