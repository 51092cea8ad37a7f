/*
 * Counts, for each community, the edges inside it and the sum of its nodes' degrees, either from a
 * flat array of edge ends or from adjacency lists. Both entry points first check that community
 * numbers are not negative and find how many communities there are. They then split the work into
 * parts that run_tasks runs, each part counting into zeroed arrays of its own. The part arrays are
 * then added into part 0's in part order. count_edge does the per-edge accounting for one edge's
 * two communities.
 */
#include "community_counts.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "crew.hpp"

namespace zyrt {

namespace {

// Edges a thread takes at least, so that starting it pays.
constexpr std::size_t kEdgesPerThread = std::size_t{1} << 20;

// The number of communities, 0 .. max(community); throws for a negative one.
std::size_t communities_of(const std::int32_t* community, std::size_t node_count) {
    // Starting at -1 makes zero nodes give zero communities.
    std::int32_t largest = -1;
    for (std::size_t v = 0; v < node_count; ++v) {
        if (community[v] < 0) throw std::invalid_argument("community numbers must not be negative");
        largest = std::max(largest, community[v]);
    }
    return static_cast<std::size_t>(largest + 1);
}

// Each part counts into arrays of its own, added up in part order; so many
// parts only as their arrays stay small beside the edges.
template <typename CountPart>
CommunityCounts counted_in_parts(std::size_t edge_count, std::size_t communities, unsigned threads,
                                 const CountPart& count_part) {
    // Example: 8 threads and 3,000,000 edges give min(8, 2 + 1) = 3 parts. With 2,000,000
    // communities, the loop below cuts this to 1, because each part's arrays would outweigh the
    // edges.
    std::size_t parts = std::min<std::size_t>(std::max(threads, 1u), edge_count / kEdgesPerThread + 1);
    while (parts > 1 && parts * communities > edge_count) --parts;
    std::vector<CommunityCounts> counts(parts, CommunityCounts{std::vector<std::int64_t>(communities, 0),
                                                               std::vector<std::int64_t>(communities, 0)});
    run_tasks(parts, [&](std::size_t part) { count_part(part, parts, counts[part]); });
    for (std::size_t part = 1; part < parts; ++part) {
        for (std::size_t c = 0; c < communities; ++c) {
            counts[0].inside[c] += counts[part].inside[c];
            counts[0].degree[c] += counts[part].degree[c];
        }
    }
    // Part 0 holds the totals once the other parts are added in.
    return std::move(counts[0]);
}

void count_edges(const std::int32_t* ends, std::size_t begin, std::size_t end, const std::int32_t* community,
                 CommunityCounts& counts) {
    // Edge i has its ends at positions 2i and 2i + 1.
    for (std::size_t i = begin; i < end; ++i) count_edge(community[ends[2 * i]], community[ends[2 * i + 1]], counts);
}

// The edges of the lists of nodes first .. end - 1, each from its smaller end.
void count_lists(const AdjacencyLists& lists, std::size_t first, std::size_t end, const std::int32_t* community,
                 CommunityCounts& counts) {
    for (std::size_t u = first; u < end; ++u) {
        const NeighborList list = lists[u];
        const auto node = static_cast<NodeId>(u);
        const std::int32_t a = community[u];
        // A self-loop's entry holds two copies per loop. For example, a self-loop given 3 times
        // has 6 copies, which gives 3 calls to count_edge(a, a).
        std::uint64_t self_ends = 0;
        // The list ascends: the entries before position_in_list are smaller ends' edges.
        for (std::size_t i = position_in_list(list, node); i < list.size(); ++i) {
            // Returns 1 when the lists hold no copies.
            const CopyCount copies = lists.copies_of(lists.first_entry(u) + i);
            if (list[i] == node) {
                self_ends += copies;
                continue;
            }
            const std::int32_t b = community[list[i]];
            // Each copy is one occurrence of the edge. The edge is counted only from its smaller
            // end's list, so it is counted once.
            for (CopyCount copy = 0; copy < copies; ++copy) count_edge(a, b, counts);
        }
        for (std::uint64_t loop = 0; loop < self_ends / 2; ++loop) count_edge(a, a, counts);
    }
}

}  // namespace

CommunityCounts count_by_community(const std::int32_t* ends, std::size_t edge_count, const std::int32_t* community,
                                   std::size_t node_count, unsigned threads) {
    const std::size_t communities = communities_of(community, node_count);
    // Every end is checked before any thread starts, so count_edges never reads community out of
    // range. The message names the edge as i / 2.
    for (std::size_t i = 0; i < 2 * edge_count; ++i)
        if (ends[i] < 0 || static_cast<std::size_t>(ends[i]) >= node_count)
            throw std::invalid_argument("edge " + std::to_string(i / 2) + " names a node without a community");
    return counted_in_parts(edge_count, communities, threads,
                            [&](std::size_t part, std::size_t parts, CommunityCounts& counts) {
                                // Part boundaries are edge_count * part / parts. For example, 10
                                // edges in 3 parts split at 0, 3, 6 and 10.
                                count_edges(ends, edge_count * part / parts, edge_count * (part + 1) / parts, community,
                                            counts);
                            });
}

CommunityCounts count_by_community(const AdjacencyLists& lists, const std::int32_t* community, unsigned threads) {
    const std::size_t communities = communities_of(community, lists.size());
    const std::uint64_t entries = lists.entry_count();
    // Parts of consecutive nodes, cut where a part's share of the entries begins.
    const auto first_node_of = [&](std::size_t part, std::size_t parts) {
        // The search finds the first node whose list starts at or after the part's entry. Example:
        // offsets [0, 2, 5, 6] in 2 parts put entry 3 at node 2, so the parts are nodes 0..1 and
        // node 2.
        const std::uint64_t entry = entries * part / parts;
        const auto& offsets = lists.offsets();
        return part == parts ? lists.size()
                             : static_cast<std::size_t>(std::lower_bound(offsets.begin(), offsets.end() - 1, entry) -
                                                        offsets.begin());
    };
    // Half the entries stands for the number of edges here; it only sizes the number of parts.
    return counted_in_parts(static_cast<std::size_t>(entries / 2), communities, threads,
                            [&](std::size_t part, std::size_t parts, CommunityCounts& counts) {
                                count_lists(lists, first_node_of(part, parts), first_node_of(part + 1, parts),
                                            community, counts);
                            });
}

}  // namespace zyrt
