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

void count_edges(const std::int32_t* ends, std::size_t begin, std::size_t end, const std::int32_t* community,
                 CommunityCounts& counts) {
    for (std::size_t i = begin; i < end; ++i) {
        const std::int32_t a = community[ends[2 * i]];
        const std::int32_t b = community[ends[2 * i + 1]];
        counts.inside[static_cast<std::size_t>(a)] += a == b;
        counts.degree[static_cast<std::size_t>(a)] += 1;
        counts.degree[static_cast<std::size_t>(b)] += 1;
    }
}

}  // namespace

CommunityCounts count_by_community(const std::int32_t* ends, std::size_t edge_count, const std::int32_t* community,
                                   std::size_t node_count, unsigned threads) {
    std::int32_t largest = -1;
    for (std::size_t v = 0; v < node_count; ++v) {
        if (community[v] < 0) throw std::invalid_argument("community numbers must not be negative");
        largest = std::max(largest, community[v]);
    }
    for (std::size_t i = 0; i < 2 * edge_count; ++i)
        if (ends[i] < 0 || static_cast<std::size_t>(ends[i]) >= node_count)
            throw std::invalid_argument("edge " + std::to_string(i / 2) + " names a node without a community");
    const auto communities = static_cast<std::size_t>(largest + 1);

    // Each thread counts into arrays of its own, added up in thread order; so
    // many threads only as their arrays stay small beside the edges.
    std::size_t parts = std::min<std::size_t>(std::max(threads, 1u), edge_count / kEdgesPerThread + 1);
    while (parts > 1 && parts * communities > edge_count) --parts;
    std::vector<CommunityCounts> counts(parts, CommunityCounts{std::vector<std::int64_t>(communities, 0),
                                                               std::vector<std::int64_t>(communities, 0)});
    run_tasks(parts, [&](std::size_t part) {
        count_edges(ends, edge_count * part / parts, edge_count * (part + 1) / parts, community, counts[part]);
    });
    for (std::size_t part = 1; part < parts; ++part) {
        for (std::size_t c = 0; c < communities; ++c) {
            counts[0].inside[c] += counts[part].inside[c];
            counts[0].degree[c] += counts[part].degree[c];
        }
    }
    return std::move(counts[0]);
}

}  // namespace zyrt
