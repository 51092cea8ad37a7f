// Modularity's counts per community, from an edge list and from the lists of
// a model built from it: the expected integers, and the same from both.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "community_counts.hpp"
#include "zyrt_core.hpp"

namespace {

using zyrt::AdjacencyLists;
using zyrt::CommunityCounts;
using zyrt::NodeId;

using Counts = std::vector<std::int64_t>;

// One test case: `ends` holds the edges as flat pairs, `community` gives each node its number, and
// `inside` and `degree` are indexed by community number. In "two triangles and a bridge",
// community 0 is nodes 0 to 2, so `inside` is 3 and `degree` is 2 + 2 + 3 = 7. A self-loop counts
// once in `inside` and twice in `degree`.
struct CountCase {
    std::string name;
    NodeId nodes;
    std::vector<std::int32_t> ends;  // u0, v0, u1, v1, ...
    std::vector<std::int32_t> community;
    Counts inside;
    Counts degree;
};

// The edge count is half the number of ends. The community array's length goes along, so ends
// beyond it can be refused.
CommunityCounts from_edges(const CountCase& c, unsigned threads = 1) {
    return zyrt::count_by_community(c.ends.data(), c.ends.size() / 2, c.community.data(), c.community.size(), threads);
}

// Counts from the model's neighbor lists. Only the community pointer is passed, so `community`
// must have an entry for each of `c.nodes` nodes.
CommunityCounts from_model(const CountCase& c, unsigned threads = 1) {
    std::vector<zyrt::Edge> edges;
    for (std::size_t i = 0; i < c.ends.size(); i += 2) edges.emplace_back(c.ends[i], c.ends[i + 1]);
    const zyrt::ZYRT_Core model(c.nodes, edges);
    return zyrt::count_by_community(model.neighbors, c.community.data(), threads);
}

// Every node's list from the edges, one entry per edge end.
AdjacencyLists lists_of(NodeId nodes, const std::vector<std::int32_t>& ends) {
    // A self-loop (u, u) puts u into u's own list twice, once for each end.
    std::vector<std::vector<NodeId>> lists(static_cast<std::size_t>(nodes));
    for (std::size_t i = 0; i < ends.size(); i += 2) {
        lists[static_cast<std::size_t>(ends[i])].push_back(ends[i + 1]);
        lists[static_cast<std::size_t>(ends[i + 1])].push_back(ends[i]);
    }
    // The leading zero makes node i's entries the range [offsets[i], offsets[i + 1]), which gives
    // nodes + 1 offsets in all.
    std::vector<std::uint64_t> offsets{0};
    zyrt::UnsetVector<NodeId> ids;
    for (auto& list : lists) {
        std::sort(list.begin(), list.end());
        ids.insert(ids.end(), list.begin(), list.end());
        offsets.push_back(ids.size());
    }
    return AdjacencyLists(std::move(offsets), std::move(ids));
}

const std::vector<CountCase>& count_cases() {
    // Built once on first use, so the returned reference stays valid across tests.
    static const std::vector<CountCase> cases = {
        {"two triangles and a bridge",
         6,
         {0, 1, 1, 2, 2, 0, 3, 4, 4, 5, 5, 3, 2, 3},
         {0, 0, 0, 1, 1, 1},
         {3, 3},
         {7, 7}},
        {"self-loops in one community", 2, {0, 0, 0, 1, 1, 1, 1, 1}, {0, 0}, {4}, {8}},
        {"self-loops in two communities", 2, {0, 0, 0, 1, 1, 1, 1, 1}, {0, 1}, {1, 2}, {3, 5}},
        {"repeated pairs", 3, {0, 1, 1, 0, 0, 1, 1, 2, 2, 1}, {0, 0, 1}, {3, 0}, {8, 2}},
        {"a pair repeated within a community and across",
         4,
         {2, 3, 3, 2, 0, 1, 1, 0, 1, 2, 2, 1},
         {0, 0, 1, 1},
         {2, 2},
         {6, 6}},
        {"isolated nodes", 6, {1, 2, 4, 4}, {0, 1, 1, 2, 3, 3}, {0, 1, 0, 1}, {0, 2, 0, 2}},
        {"two components in one community", 5, {0, 1, 3, 4, 4, 3, 2, 2}, {0, 0, 0, 0, 0}, {4}, {8}},
        {"an unused community number", 3, {0, 1, 1, 2}, {0, 2, 2}, {0, 0, 1}, {1, 0, 3}},
        {"every node alone", 3, {0, 1, 1, 2, 0, 0}, {0, 1, 2}, {1, 0, 0}, {3, 2, 1}},
        {"no edges", 3, {}, {0, 1, 2}, {0, 0, 0}, {0, 0, 0}},
        {"no nodes", 0, {}, {}, {}, {}},
    };
    // Size rule: `inside` and `degree` have one slot per number up to the largest community. An
    // unused number gets zeros, and no nodes gives empty vectors.
    return cases;
}

TEST(CommunityCounts, EdgeListAndModelGiveTheExpectedCounts) {
    for (const CountCase& c : count_cases()) {
        // Names the failing case in the report, since every case runs inside one test.
        SCOPED_TRACE(c.name);
        const CommunityCounts edges = from_edges(c);
        EXPECT_EQ(edges.inside, c.inside);
        EXPECT_EQ(edges.degree, c.degree);
        const CommunityCounts model = from_model(c);
        EXPECT_EQ(model.inside, c.inside);
        EXPECT_EQ(model.degree, c.degree);
    }
}

// Lists whose entries carry copies, one of them beyond a byte: a pair given
// 300 times, a self-loop given 3 times (6 ends) and a pair given twice.
TEST(CommunityCounts, ListsWithCopiesCountEachCopy) {
    std::vector<std::int32_t> ends;
    for (int i = 0; i < 300; ++i) ends.insert(ends.end(), {0, 1});
    for (int i = 0; i < 3; ++i) ends.insert(ends.end(), {0, 0});
    ends.insert(ends.end(), {1, 2, 2, 1});
    // Node 0's list is [0, 1], node 1's is [0, 2] and node 2's is [1]. The copies array gives each
    // entry's count; kManyCopies marks entries 1 and 2, whose count of 300 is listed in the last
    // argument.
    zyrt::UnsetVector<NodeId> ids{0, 1, 0, 2, 1};
    zyrt::UnsetVector<zyrt::CopyByte> copies{6, zyrt::kManyCopies, zyrt::kManyCopies, 2, 2};
    const AdjacencyLists lists({0, 2, 4, 5}, std::move(ids), std::move(copies), {{1, 300}, {2, 300}});
    for (const std::vector<std::int32_t>& community : {std::vector<std::int32_t>{0, 0, 0}, {0, 1, 1}, {0, 0, 1}}) {
        // For community {0, 1, 1} this gives: community 0 has `inside` 3 (the self-loops) and
        // `degree` 6 + 300 = 306; community 1 has `inside` 2 and `degree` 300 + 4 = 304.
        const CommunityCounts expected = zyrt::count_by_community(ends.data(), ends.size() / 2, community.data(), 3, 1);
        const CommunityCounts counted = zyrt::count_by_community(lists, community.data(), 1);
        EXPECT_EQ(counted.inside, expected.inside);
        EXPECT_EQ(counted.degree, expected.degree);
    }
}

// Past a million edges the counts are taken in parts, on two threads:
// a multigraph with self-loops and repeated pairs, counted every way alike.
TEST(CommunityCounts, PartsOnThreadsAddUpAlike) {
    constexpr NodeId kNodes = 40000;
    constexpr std::size_t kEdges = (std::size_t{1} << 20) + 7;  // two parts
    // A fixed seed makes the graph the same on every run.
    std::mt19937 random(11);
    std::uniform_int_distribution<NodeId> node(0, kNodes - 1);
    std::vector<std::int32_t> ends;
    ends.reserve(2 * kEdges);
    for (std::size_t i = 0; i < kEdges; ++i) {
        // The first such index is 1, so a previous pair always exists. At i = 1 the previous edge
        // is the self-loop made at i = 0, so its reversal is that self-loop again.
        if (i % 997 == 1) {
            ends.insert(ends.end(), {ends[ends.size() - 1], ends[ends.size() - 2]});  // the last pair, turned
        } else {
            const NodeId u = node(random);
            ends.insert(ends.end(), {u, i % 1000 == 0 ? u : node(random)});
        }
    }
    std::vector<std::int32_t> community(kNodes);
    std::uniform_int_distribution<std::int32_t> number(0, 63);
    for (auto& c : community) c = number(random);
    // Lists with one entry per edge end and no copies array, so copies are repeated entries here.
    const AdjacencyLists lists = lists_of(kNodes, ends);
    // The one-thread count over the edge list is the reference for every thread count and both
    // sources.
    const CommunityCounts expected = zyrt::count_by_community(ends.data(), kEdges, community.data(), kNodes, 1);
    for (const unsigned threads : {1u, 3u, 4u}) {
        SCOPED_TRACE(threads);
        const CommunityCounts edges = zyrt::count_by_community(ends.data(), kEdges, community.data(), kNodes, threads);
        const CommunityCounts model = zyrt::count_by_community(lists, community.data(), threads);
        EXPECT_EQ(edges.inside, expected.inside);
        EXPECT_EQ(edges.degree, expected.degree);
        EXPECT_EQ(model.inside, expected.inside);
        EXPECT_EQ(model.degree, expected.degree);
    }
}

TEST(CommunityCounts, NegativeCommunityIsRefused) {
    const std::vector<std::int32_t> ends{0, 1};
    const std::vector<std::int32_t> community{0, -1};
    // Node 1's community is -1; both the edge-list path and the list path must throw.
    EXPECT_THROW(zyrt::count_by_community(ends.data(), 1, community.data(), 2, 1), std::invalid_argument);
    EXPECT_THROW(zyrt::count_by_community(lists_of(2, ends), community.data(), 1), std::invalid_argument);
}

TEST(CommunityCounts, EdgeEndWithoutCommunityIsRefused) {
    const std::vector<std::int32_t> ends{0, 1, 1, 2};
    const std::vector<std::int32_t> community{0, 0};
    // The end 2 of the second edge has no entry in the two-entry community array. Only the
    // edge-list path takes a length, so only it is checked here.
    EXPECT_THROW(zyrt::count_by_community(ends.data(), 2, community.data(), 2, 1), std::invalid_argument);
}

}  // namespace
