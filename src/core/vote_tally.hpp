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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "int_hash_map.hpp"
#include "small_table_walk.hpp"

namespace zyrt {

// The label voted with the largest total (total_at(i) is the total of the
// i-th label voted, label_at(i) that label), or -1 when count is 0; where
// several hold exactly that total, tie_break(top) names the winner.
// Comparisons of totals go either way at random, so the top total is found
// with max and its holders counted, unbranched.
template <typename Label, typename TotalAt, typename LabelAt, typename TieBreak>
Label top_voted(std::size_t count, TotalAt total_at, LabelAt label_at, TieBreak tie_break) {
    double top = -1.0;
    for (std::size_t i = 0; i < count; ++i) top = std::max(top, total_at(i));
    Label winner = -1;
    std::size_t sharing_the_top = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const bool holds_top = total_at(i) == top;
        sharing_the_top += holds_top;
        winner = holds_top ? label_at(i) : winner;
    }
    return sharing_the_top > 1 ? tie_break(top) : winner;
}

// Among labels[0 .. count), the labels voted in order of their first vote,
// the first that holds_top accepts in the walk of an IntHashMap<double>
// filled in that order: from SmallTableWalk for a few labels, else from
// `scratch` (cleared, so it walks like a new table, in its memory reserved).
template <typename HoldsTop>
std::int32_t first_in_walk_order(const std::int32_t* labels, std::size_t count, const HoldsTop& holds_top,
                                 IntHashMap<double>& scratch) {
    if (count <= SmallTableWalk::kMaxKeys) return SmallTableWalk::first_picked(labels, count, holds_top);
    scratch.clear();
    for (std::size_t i = 0; i < count; ++i) scratch.find_or_insert(labels[i]);
    for (const auto& entry : scratch)
        if (holds_top(entry.first)) return entry.first;
    return -1;  // unreachable: some label holds the top total
}

class VoteTally {
public:
    using Label = std::int32_t;

    // Labels must lie in 0 .. label_count - 1, and at most max_votes votes
    // come before a decision. Every vote must be positive: a total of 0.0
    // marks a label that has had no vote yet.
    VoteTally(std::size_t label_count, std::size_t max_votes)
        : totals_(label_count, 0.0), first_voted_(max_votes + 1) {}
    explicit VoteTally(std::size_t label_count) : VoteTally(label_count, label_count) {}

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
        const Label winner = top_voted<Label>(
            voted_count_, [this](std::size_t i) { return totals_[first_voted_[i]]; },
            [this](std::size_t i) { return first_voted_[i]; },
            [this](double top) { return first_in_walk_order_with(top); });
        for (std::size_t i = 0; i < voted_count_; ++i) totals_[first_voted_[i]] = 0.0;
        voted_count_ = 0;
        return winner;
    }

    // The winner of exactly two votes, a for label_a and then b for
    // label_b, as take_winner would decide it, without the tally: one label
    // takes both; of two labels the larger vote wins, and on equal votes the
    // second label, which walks first in a table of two.
    static Label winner_of_two(Label label_a, double a, Label label_b, double b) {
        if (label_a == label_b) return label_a;
        return a > b ? label_a : label_b;
    }

private:
    Label first_in_walk_order_with(double top_total) {
        const auto holds_top = [&](Label label) { return totals_[label] == top_total; };
        return first_in_walk_order(first_voted_.data(), voted_count_, holds_top, walk_order_);
    }

    std::vector<double> totals_;
    std::vector<Label> first_voted_;  // the first voted_count_ labels, in order of their first vote
    std::size_t voted_count_ = 0;
    IntHashMap<double> walk_order_;
};

}  // namespace zyrt
