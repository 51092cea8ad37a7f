// The levels of a shared sweep and their steps: no two neighbours in one
// level, every node once, and a level with a hub shared with the hub in the
// calling thread's part, the other parts balanced by entries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "level_schedule.hpp"

namespace {

using zyrt::NodeId;

// A hub (node 0) with leaves 1 .. 300, and nodes 301 .. 400 each tied to
// one leaf. Sweeping the leaves first puts them on level 0 and the hub with
// the 100 others on level 1 (400 entries, the hub's 300 of them).
struct HubAndPairs {
    HubAndPairs() {
        std::vector<std::vector<NodeId>> lists(401);
        for (NodeId leaf = 1; leaf <= 300; ++leaf) {
            lists[0].push_back(leaf);
            lists[leaf].push_back(0);
        }
        for (NodeId other = 301; other <= 400; ++other) {
            lists[other].push_back(other - 300);
            lists[other - 300].push_back(other);
        }
        std::vector<std::uint64_t> offsets = {0};
        zyrt::UnsetVector<NodeId> ids;
        for (const std::vector<NodeId>& list : lists) {
            ids.insert(ids.end(), list.begin(), list.end());
            offsets.push_back(ids.size());
        }
        adjacency = zyrt::AdjacencyLists(offsets, ids);
        for (NodeId leaf = 1; leaf <= 300; ++leaf) sweep_order.push_back(leaf);
        for (NodeId other = 301; other <= 350; ++other) sweep_order.push_back(other);
        sweep_order.push_back(0);
        for (NodeId other = 351; other <= 400; ++other) sweep_order.push_back(other);
    }
    zyrt::AdjacencyLists adjacency;
    std::vector<NodeId> sweep_order;
};

// Every node once, and no level holds two neighbours.
void expect_levels_apart(const zyrt::LevelSchedule& schedule, const zyrt::AdjacencyLists& lists) {
    std::vector<NodeId> sorted = schedule.nodes();
    std::sort(sorted.begin(), sorted.end());
    std::vector<NodeId> all(lists.size());
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(sorted, all);
    std::vector<std::size_t> level_of(lists.size());
    std::size_t at = 0;
    for (std::size_t level = 0; level < schedule.levels().size(); ++level)
        for (std::size_t i = 0; i < schedule.levels()[level].nodes; ++i) level_of[schedule.nodes()[at++]] = level;
    for (std::size_t u = 0; u < lists.size(); ++u)
        for (const NodeId v : lists[u]) EXPECT_NE(level_of[u], level_of[v]) << u << " and " << v;
}

TEST(LevelSchedule, AHubsLevelIsSharedWithTheHubOnTheCallingThread) {
    const HubAndPairs graph;
    constexpr unsigned kMembers = 4;
    constexpr std::size_t kMaxSharedList = 8;
    const zyrt::LevelSchedule schedule(graph.adjacency, graph.sweep_order, kMembers, 10, 1000, kMaxSharedList);
    expect_levels_apart(schedule, graph.adjacency);
    ASSERT_EQ(schedule.levels().size(), 2u);
    EXPECT_EQ(schedule.levels()[0].nodes, 300u);
    EXPECT_EQ(schedule.levels()[1].nodes, 101u);
    EXPECT_EQ(schedule.levels()[1].entries, 400u);
    ASSERT_EQ(schedule.steps().size(), 2u);
    const zyrt::LevelSchedule::Step& step = schedule.steps()[1];
    ASSERT_TRUE(step.shared);

    // The hub leads member 0's part; its work already exceeds a quarter of
    // the level's, so that part holds the hub alone.
    EXPECT_EQ(schedule.part(step, 0), std::make_pair(step.first, step.first + 1));
    EXPECT_EQ(schedule.nodes()[step.first], 0);
    EXPECT_EQ(step.long_end, step.first + 1);  // the hub alone is long
    EXPECT_EQ(schedule.steps()[0].long_end, schedule.steps()[0].first);
    // The other parts follow one another to the level's end, each with about
    // a third of the rest (200 units: a node and its one entry are 2).
    std::size_t next = step.first + 1;
    for (unsigned member = 1; member < kMembers; ++member) {
        const auto [first, end] = schedule.part(step, member);
        EXPECT_EQ(first, next);
        EXPECT_NEAR(static_cast<double>(2 * (end - first)), 200.0 / 3, 2.0);
        for (std::size_t i = first; i < end; ++i)
            EXPECT_LE(graph.adjacency.length(static_cast<std::size_t>(schedule.nodes()[i])), kMaxSharedList);
        next = end;
    }
    EXPECT_EQ(next, step.end);
    EXPECT_EQ(schedule.longest_shared_list(), 2u);  // the leaves' lists on level 0
}

TEST(LevelSchedule, ANarrowLevelIsSharedWhenItsListsAreLong) {
    const HubAndPairs graph;
    // Level 1's 101 nodes are fewer than 200; its 400 entries reach twice 150, not twice 250.
    const zyrt::LevelSchedule shared(graph.adjacency, graph.sweep_order, 4, 200, 150, 8);
    ASSERT_EQ(shared.steps().size(), 2u);
    EXPECT_TRUE(shared.steps()[0].shared);
    EXPECT_TRUE(shared.steps()[1].shared);
    const zyrt::LevelSchedule alone(graph.adjacency, graph.sweep_order, 4, 200, 250, 8);
    ASSERT_EQ(alone.steps().size(), 2u);
    EXPECT_TRUE(alone.steps()[0].shared);
    EXPECT_FALSE(alone.steps()[1].shared);
    // On one thread nothing is shared: the levels make one step.
    const zyrt::LevelSchedule one(graph.adjacency, graph.sweep_order, 1, 1, 0, 8);
    ASSERT_EQ(one.steps().size(), 1u);
    EXPECT_FALSE(one.steps()[0].shared);
    EXPECT_EQ(one.shared_step_count(), 0u);
}

}  // namespace
