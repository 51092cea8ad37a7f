#pragma once

// VoteTally: the votes of one node's neighbours, label -> total, and the
// decision between them. The winner is the label with the largest total;
// among labels whose totals are exactly equal, the one that comes first in
// the walk of an IntHashMap<double> filled with the labels in the order of
// their first vote.
//
// That walk order is needed only when the largest total is shared, so the
// totals live in a dense array indexed by label (one per node, reused for
// every visit), and only such a tie asks for the walk: from SmallTableWalk
// for a table of a few labels, from a filled hash map beyond. Each label's
// total sums its votes in the order they came, so it is the same double as in
// a vote table.

#include <cstddef>
#include <vector>

#include "int_hash_map.hpp"
#include "small_table_walk.hpp"

namespace zyrt {

class VoteTally {
public:
    using Label = std::int32_t;

    // Labels must lie in 0 .. label_count - 1. Every vote must be positive:
    // a total of 0.0 marks a label that has had no vote yet.
    explicit VoteTally(std::size_t label_count) : totals_(label_count, 0.0), first_voted_(label_count + 1) {}

    // Without a branch on whether the label is new: that branch goes either
    // way at random, and each wrong guess stalls the memory reads in flight.
    void add(Label label, double vote) {
        double& total = totals_[label];
        first_voted_[voted_count_] = label;
        voted_count_ += total == 0.0;
        total = vote + total;
    }

    // The winning label, or -1 when nothing was voted; the tally is empty
    // again afterwards.
    Label take_winner() {
        Label winner = -1;
        double winner_total = -1.0;
        std::size_t sharing_the_top = 0;
        for (std::size_t i = 0; i < voted_count_; ++i) {
            const Label label = first_voted_[i];
            const double total = totals_[label];
            if (total > winner_total) {
                winner = label;
                winner_total = total;
                sharing_the_top = 1;
            } else if (total == winner_total) {
                ++sharing_the_top;
            }
        }
        if (sharing_the_top > 1) winner = first_in_walk_order_with(winner_total);
        for (std::size_t i = 0; i < voted_count_; ++i) totals_[first_voted_[i]] = 0.0;
        voted_count_ = 0;
        return winner;
    }

private:
    Label first_in_walk_order_with(double top_total) {
        const auto holds_top = [&](Label label) { return totals_[label] == top_total; };
        if (voted_count_ <= SmallTableWalk::kMaxKeys)
            return SmallTableWalk::first_picked(first_voted_.data(), voted_count_, holds_top);
        walk_order_.clear();  // walks exactly like a new table
        for (std::size_t i = 0; i < voted_count_; ++i) walk_order_.find_or_insert(first_voted_[i]);
        for (const auto& entry : walk_order_)
            if (holds_top(entry.first)) return entry.first;
        return -1;  // unreachable: some label holds the top total
    }

    std::vector<double> totals_;
    std::vector<Label> first_voted_;  // the first voted_count_ labels, in order of their first vote
    std::size_t voted_count_ = 0;
    IntHashMap<double> walk_order_;
};

}  // namespace zyrt
