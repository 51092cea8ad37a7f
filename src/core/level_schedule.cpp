// The levels of a sweep, the nodes grouped by level, and the steps.

#include "level_schedule.hpp"

#include <algorithm>

#include "prefetch.hpp"

namespace zyrt {

namespace {

// level[w] for every node, and the number of levels. Nodes are taken in the
// sweep order, so a neighbour's level is set (at least 0) exactly when it
// comes earlier; a later one still holds -1, which adds nothing.
std::vector<std::int32_t> levels_of(const AdjacencyLists& lists, const std::vector<NodeId>& sweep_order,
                                    std::size_t& level_count) {
    constexpr std::size_t kOffsetsAhead = 16;
    constexpr std::size_t kListAhead = 8;
    std::vector<std::int32_t> level(lists.size(), -1);
    std::int32_t top = -1;
    for (std::size_t position = 0; position < sweep_order.size(); ++position) {
        if (position + kOffsetsAhead < sweep_order.size())
            prefetch_object(lists.offsets()[static_cast<std::size_t>(sweep_order[position + kOffsetsAhead])]);
        if (position + kListAhead < sweep_order.size()) {
            const NeighborList ahead = lists[static_cast<std::size_t>(sweep_order[position + kListAhead])];
            prefetch_head(ahead.begin(), ahead.end());
        }
        const NodeId w = sweep_order[position];
        std::int32_t own = 0;
        for (const NodeId k : lists[static_cast<std::size_t>(w)]) own = std::max(own, level[k] + 1);
        level[w] = own;
        top = std::max(top, own);
    }
    level_count = static_cast<std::size_t>(top + 1);
    return level;
}

}  // namespace

LevelSchedule::LevelSchedule(const AdjacencyLists& lists, const std::vector<NodeId>& sweep_order, unsigned members,
                             std::size_t min_level_nodes, std::size_t min_level_entries, std::size_t max_shared_list) {
    std::size_t level_count = 0;
    std::vector<std::int32_t> level = levels_of(lists, sweep_order, level_count);

    // Nodes by level, each level in sweep order (a counting sort).
    std::vector<std::size_t> level_start(level_count + 1, 0);
    for (const std::int32_t l : level) ++level_start[static_cast<std::size_t>(l) + 1];
    for (std::size_t l = 1; l <= level_count; ++l) level_start[l] += level_start[l - 1];
    nodes_.resize(sweep_order.size());
    {
        std::vector<std::size_t> next(level_start.begin(), level_start.end() - 1);
        for (const NodeId w : sweep_order) nodes_[next[static_cast<std::size_t>(level[w])]++] = w;
    }
    level = std::vector<std::int32_t>();

    const auto units_of = [&](std::size_t i) { return 1 + lists.length(static_cast<std::size_t>(nodes_[i])); };
    levels_.reserve(level_count);
    for (std::size_t l = 0; l < level_count; ++l) {
        const std::size_t first = level_start[l];
        const std::size_t end = level_start[l + 1];
        std::uint64_t entries = 0;
        for (std::size_t i = first; i < end; ++i) entries += lists.length(static_cast<std::size_t>(nodes_[i]));
        levels_.push_back(Level{end - first, entries});
        const bool shared =
            members > 1 && (end - first >= min_level_nodes || (end - first >= 2 && entries >= 2 * min_level_entries));
        if (!shared) {
            if (!steps_.empty() && !steps_.back().shared) {
                steps_.back().end = end;
                steps_.back().entries += entries;
            } else {
                steps_.push_back(Step{first, end, false, 0, entries});
            }
            continue;
        }
        // The long lists first (the order within a level changes nothing).
        const auto long_end = static_cast<std::size_t>(
            std::stable_partition(nodes_.begin() + static_cast<std::ptrdiff_t>(first),
                                  nodes_.begin() + static_cast<std::ptrdiff_t>(end),
                                  [&](NodeId w) {
                                      return lists.length(static_cast<std::size_t>(w)) > max_shared_list;
                                  }) -
            nodes_.begin());
        // Parts of about equal work: member 0 takes its share and at least
        // the long lists; the others share the rest evenly, member j's part
        // starting at the first node whose work before it reaches its due.
        Step step{first, end, true, cuts_.size(), entries, long_end};
        const std::uint64_t units = entries + (end - first);
        std::uint64_t done = 0;
        std::size_t i = first;
        cuts_.push_back(first);
        while (i < end && (i < long_end || done < units / members)) done += units_of(i++);
        cuts_.push_back(i);
        const std::uint64_t first_part = done;
        for (unsigned member = 2; member < members; ++member) {
            const std::uint64_t due = first_part + (units - first_part) * (member - 1) / (members - 1);
            while (i < end && done < due) done += units_of(i++);
            cuts_.push_back(i);
        }
        cuts_.push_back(end);
        for (std::size_t j = long_end; j < end; ++j)
            longest_shared_list_ = std::max(longest_shared_list_, lists.length(static_cast<std::size_t>(nodes_[j])));
        steps_.push_back(step);
        ++shared_step_count_;
    }
}

}  // namespace zyrt
