#pragma once

// LevelSchedule: a propagation sweep cut into steps that several threads can
// share and still decide exactly what the sweep on one thread decides.
//
// Orient every edge from the end that comes earlier in the sweep order to
// the later one. A node's level is one more than the largest level among its
// earlier neighbours (0 when it has none), so two neighbours never share a
// level. While the nodes of one level take their turns, every label and every
// pending mark that a turn reads belongs to another level: an earlier one,
// final for this sweep, or a later one, still as the last sweep left it --
// exactly what the sweep on one thread reads at that node's turn. So the
// nodes of a level may take their turns in any order and on any thread, and
// the levels one after another make the sweep.
//
// Steps, in level order:
// - A shared step is one level of at least min_level_nodes nodes, or of at
//   least two nodes and twice min_level_entries list entries (the last
//   levels of a graph with hubs are narrow, their lists long). It is cut
//   into one part per member of about equal work (a node and each entry of
//   its list one unit each); each member takes the same part in every sweep,
//   so its rows stay in its caches. The level's lists longer than
//   max_shared_list come first and all go to the calling thread's part,
//   which reaches at least past them: only the calling thread's tally takes
//   a list of any length. The other lists may go to a tally of at most
//   longest_shared_list() votes, which stays in a thread's caches.
// - Every run of other levels is one step for the calling thread alone.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "adjacency.hpp"

namespace zyrt {

class LevelSchedule {
public:
    struct Step {
        std::size_t first = 0;  // the step's nodes are nodes()[first .. end)
        std::size_t end = 0;
        bool shared = false;
        std::size_t first_cut = 0;  // a shared step's parts: cuts_[first_cut .. first_cut + members]
        std::uint64_t entries = 0;  // list entries of its nodes
        // A shared step's lists longer than max_shared_list: nodes()[first .. long_end).
        std::size_t long_end = 0;
    };

    struct Level {
        std::size_t nodes = 0;
        std::uint64_t entries = 0;  // list entries of its nodes
    };

    LevelSchedule(const AdjacencyLists& lists, const std::vector<NodeId>& sweep_order, unsigned members,
                  std::size_t min_level_nodes, std::size_t min_level_entries, std::size_t max_shared_list);

    // All nodes, level after level, each level in sweep order.
    const std::vector<NodeId>& nodes() const { return nodes_; }
    const std::vector<Step>& steps() const { return steps_; }
    std::size_t level_count() const { return levels_.size(); }
    // Each level's width, in sweep order.
    const std::vector<Level>& levels() const { return levels_; }
    std::size_t shared_step_count() const { return shared_step_count_; }
    // The longest list in a shared step outside its long lists (0 when there
    // is none): at most max_shared_list.
    std::size_t longest_shared_list() const { return longest_shared_list_; }

    // A member's part of a shared step, as positions into nodes().
    std::pair<std::size_t, std::size_t> part(const Step& step, unsigned member) const {
        return {cuts_[step.first_cut + member], cuts_[step.first_cut + member + 1]};
    }

private:
    std::vector<NodeId> nodes_;
    std::vector<Step> steps_;
    std::vector<std::size_t> cuts_;
    std::vector<Level> levels_;
    std::size_t shared_step_count_ = 0;
    std::size_t longest_shared_list_ = 0;
};

}  // namespace zyrt
