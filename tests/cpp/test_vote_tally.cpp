// The vote tally's decision: the largest total, and among equal totals the
// label first in the walk of a vote table filled in first-vote order.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bounded_vote_tally.hpp"
#include "int_hash_map.hpp"
#include "vote_tally.hpp"

namespace {

using zyrt::VoteTally;

TEST(VoteTally, LargestTotalWinsWhateverItsPlace) {
    VoteTally tally(10);
    tally.add(3, 0.5);
    tally.add(8, 0.25);
    tally.add(3, 0.125);  // 3 totals 0.625
    tally.add(1, 0.75);
    EXPECT_EQ(tally.take_winner(), 1);
}

TEST(VoteTally, EqualTotalsGoToTheFirstLabelInTheVoteTablesWalk) {
    // First votes in the order 7, 2, 9, 4, 12: the table walks 4, 9, 12, 2, 7.
    const std::vector<std::int32_t> first_votes = {7, 2, 9, 4, 12};
    struct Case {
        std::vector<std::int32_t> tied;  // these get the top total, the rest less
        std::int32_t winner;
    };
    const std::vector<Case> cases = {
        {{7, 2, 9, 4, 12}, 4}, {{7, 2}, 2}, {{12, 7}, 12}, {{9, 2, 7}, 9}, {{2}, 2},
    };
    for (const Case& c : cases) {
        VoteTally tally(13);
        for (const std::int32_t label : first_votes) {
            bool tied = false;
            for (const std::int32_t t : c.tied) tied |= t == label;
            tally.add(label, tied ? 0.5 : 0.25);
        }
        EXPECT_EQ(tally.take_winner(), c.winner);
    }
}

// Many labels with equal totals, first voted in a scrambled order: the
// winner must be the first entry of a table filled in that order. Twice, as
// the second decision walks the table that the first one filled.
template <typename Tally>
void expect_long_ties_broken_as_a_vote_table(Tally tally) {
    for (const std::int32_t step : {73, 31}) {
        zyrt::IntHashMap<double> table;
        for (std::int32_t i = 0; i < 200; ++i) {
            const std::int32_t label = (i * step) % 211;
            tally.add(label, 1.0);
            table.find_or_insert(label) += 1.0;
        }
        EXPECT_EQ(tally.take_winner(), (*table.begin()).first) << step;
    }
}

TEST(VoteTally, TieBreakMatchesAVoteTableOnLongRuns) {
    expect_long_ties_broken_as_a_vote_table(VoteTally(211));
    expect_long_ties_broken_as_a_vote_table(zyrt::BoundedVoteTally(200));
}

TEST(VoteTally, IsEmptyAgainAfterADecision) {
    VoteTally tally(5);
    tally.add(4, 2.0);
    EXPECT_EQ(tally.take_winner(), 4);
    EXPECT_EQ(tally.take_winner(), -1);
    tally.add(0, 0.5);
    tally.add(2, 0.25);
    EXPECT_EQ(tally.take_winner(), 0);  // 4's old total is gone
}

TEST(VoteTally, WinnerOfTwoDecidesAsTheTallyDoes) {
    // Labels equal or not, votes larger, smaller or exactly equal.
    const std::vector<double> votes = {0.25, 0.5, 0.5, 0.1 + 0.2, 0.3};
    for (const std::int32_t a : {0, 3, 7})
        for (const std::int32_t b : {0, 3, 7})
            for (const double p : votes)
                for (const double q : votes) {
                    VoteTally tally(8);
                    tally.add(a, p);
                    tally.add(b, q);
                    EXPECT_EQ(VoteTally::winner_of_two(a, p, b, q), tally.take_winner())
                        << a << " " << p << " " << b << " " << q;
                }
}

// A repeated pair's copies are entries of their own, each voting on its own:
// ten votes of 0.1 add up to 0.9999999999999999, below one vote of 1.0 (ten
// times 0.1 would be 1.0, a tie that the later label wins).
template <typename Tally>
void expect_copies_vote_one_by_one(Tally tally) {
    const auto add_copies = [&tally](std::int32_t label, double vote, int copies) {
        for (int copy = 0; copy < copies; ++copy) tally.add(label, vote);
    };
    add_copies(2, 1.0, 1);
    add_copies(5, 0.1, 10);
    EXPECT_EQ(tally.take_winner(), 2);
    add_copies(5, 0.1, 10);
    add_copies(2, 1.0, 1);
    EXPECT_EQ(tally.take_winner(), 2);
    // A label's copies follow its first vote: the walk order sees it once.
    add_copies(4, 0.5, 3);
    add_copies(9, 0.75, 2);
    EXPECT_EQ(tally.take_winner(), 9);  // 1.5 against 1.5: the later first vote walks first
}

TEST(VoteTally, CopiesVoteOneByOne) {
    expect_copies_vote_one_by_one(VoteTally(10, 20));
    expect_copies_vote_one_by_one(zyrt::BoundedVoteTally(20));
}

}  // namespace
