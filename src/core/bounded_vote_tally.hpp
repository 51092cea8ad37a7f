#pragma once

// BoundedVoteTally: VoteTally's decision (the largest total wins; among
// exactly equal totals, the label first in the walk of an IntHashMap<double>
// filled in first-vote order), for a decision of at most max_votes votes,
// in memory that follows max_votes rather than the number of labels.
//
// Each thread of a shared sweep keeps one, so it must not grow with the
// graph, and it allocates nothing after construction (the threads that use
// it may not). The totals live in an open-addressing table of at least
// 2 * max_votes slots, keyed by label; a slot whose label is kEmpty is free
// and holds 0.0. Each label's total sums its votes in the order they came,
// so it is the same double as in a vote table.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "int_hash_map.hpp"
#include "vote_tally.hpp"

namespace zyrt {

// Aligned to a cache line: the tallies of a shared sweep stand side by side,
// and each thread writes its own on every vote.
class alignas(64) BoundedVoteTally {
public:
    using Label = std::int32_t;

    // Labels are not negative, votes positive.
    explicit BoundedVoteTally(std::size_t max_votes)
        : slots_(slot_count_for(max_votes)),
          mask_(slots_.size() - 1),
          shift_(64 - bit_width(mask_)),
          first_slot_(max_votes + 1),
          first_label_(max_votes + 1) {
        walk_order_.reserve_keys(max_votes + 1);
    }
    // Not copied: a copy of the walk order's table would not keep its
    // reserved memory, and would allocate on its first long tie.
    BoundedVoteTally(const BoundedVoteTally&) = delete;
    BoundedVoteTally& operator=(const BoundedVoteTally&) = delete;
    BoundedVoteTally(BoundedVoteTally&&) = default;
    BoundedVoteTally& operator=(BoundedVoteTally&&) = default;

    void add(Label label, double vote) {
        std::size_t at = home_of(label);
        while (slots_[at].label != label && slots_[at].label != kEmpty) at = (at + 1) & mask_;
        Slot& slot = slots_[at];
        if (slot.label == kEmpty) {
            slot.label = label;
            first_slot_[voted_count_] = static_cast<std::uint32_t>(at);
            first_label_[voted_count_] = label;
            ++voted_count_;
        }
        slot.total = vote + slot.total;
    }

    // The winning label, or -1 when nothing was voted; the tally is empty
    // again afterwards.
    Label take_winner() {
        const Label winner = top_voted<Label>(
            voted_count_, [this](std::size_t i) { return slots_[first_slot_[i]].total; },
            [this](std::size_t i) { return first_label_[i]; },
            [this](double top) { return first_in_walk_order_with(top); });
        for (std::size_t i = 0; i < voted_count_; ++i) slots_[first_slot_[i]] = Slot{};
        voted_count_ = 0;
        return winner;
    }

private:
    static constexpr Label kEmpty = -1;

    struct Slot {
        Label label = kEmpty;
        double total = 0.0;
    };

    static std::size_t slot_count_for(std::size_t max_votes) {
        std::size_t count = 4;
        while (count < 2 * max_votes) count *= 2;
        return count;
    }

    static unsigned bit_width(std::size_t x) {
        unsigned bits = 0;
        for (; x != 0; x >>= 1) ++bits;
        return bits;
    }

    // Fibonacci hashing: the top bits of the product, so that node ids that
    // are close spread over the table.
    std::size_t home_of(Label label) const {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(label) * 0x9E3779B97F4A7C15u) >> shift_);
    }

    Label first_in_walk_order_with(double top_total) {
        const auto holds_top = [&](Label label) {
            std::size_t at = home_of(label);
            while (slots_[at].label != label) at = (at + 1) & mask_;
            return slots_[at].total == top_total;
        };
        return first_in_walk_order(first_label_.data(), voted_count_, holds_top, walk_order_);
    }

    std::vector<Slot> slots_;
    std::size_t mask_;
    unsigned shift_;
    std::vector<std::uint32_t> first_slot_;  // the slots of the labels voted, in order of their first vote
    std::vector<Label> first_label_;         // and their labels
    std::size_t voted_count_ = 0;
    IntHashMap<double> walk_order_;
};

}  // namespace zyrt
