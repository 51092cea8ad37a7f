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
    const zyrt::LevelSchedule schedule(graph.adjacency, graph.sweep_order, kMembers, 100, kMaxSharedList);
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

TEST(LevelSchedule, ALevelIsSharedWhenEveryMembersPartReachesTheThreshold) {
    const HubAndPairs graph;
    // Level 0: 300 nodes and 400 entries; level 1: 101 nodes and 400 entries.
    // Four members share 700 and 501 units, at least 175 and 125 each.
    struct Case {
        unsigned members;
        std::size_t min_units_per_member;
        std::vector<bool> levels_shared;
        std::vector<bool> steps_shared;  // a run of levels not shared is one step
    };
    const Case cases[] = {
        {4, 125, {true, true}, {true, true}},     // level 1 just reaches it
        {4, 126, {true, false}, {true, false}},   // and just misses
        {4, 175, {true, false}, {true, false}},   // level 0 just reaches it
        {4, 176, {false, false}, {false}},        // and just misses: one step
        {2, 350, {true, false}, {true, false}},   // two members, each with half
        {2, 351, {false, false}, {false}},        // and just misses
        {1, 0, {false, false}, {false}},          // on one thread nothing is shared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.members << " members, " << c.min_units_per_member);
        const zyrt::LevelSchedule schedule(graph.adjacency, graph.sweep_order, c.members, c.min_units_per_member, 8);
        expect_levels_apart(schedule, graph.adjacency);
        std::vector<bool> levels_shared;
        for (const zyrt::LevelSchedule::Level& level : schedule.levels()) levels_shared.push_back(level.shared);
        EXPECT_EQ(levels_shared, c.levels_shared);
        std::vector<bool> steps_shared;
        for (const zyrt::LevelSchedule::Step& step : schedule.steps()) steps_shared.push_back(step.shared);
        EXPECT_EQ(steps_shared, c.steps_shared);
        EXPECT_EQ(schedule.shared_step_count(),
                  static_cast<std::size_t>(std::count(steps_shared.begin(), steps_shared.end(), true)));
        EXPECT_EQ(schedule.steps().front().first, 0u);
        EXPECT_EQ(schedule.steps().back().end, schedule.nodes().size());
    }
}

}  // namespace
