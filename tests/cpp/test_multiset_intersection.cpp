// The two fast common-neighbour counts against the plain merge walk, on
// lists with repeated ids and on lists of very different lengths.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "multiset_intersection.hpp"

namespace {

using List = std::vector<std::int32_t>;

// The merge walk over two ascending lists, stopping when either ends.
std::int32_t merge_walk_count(const List& a, const List& b) {
    std::int32_t count = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] < b[j]) {
            ++i;
        } else if (a[i] > b[j]) {
            ++j;
        } else {
            ++count;
            ++i;
            ++j;
        }
    }
    return count;
}

std::int32_t marked_count(const List& a, const List& b, std::int32_t id_bound) {
    std::vector<std::uint32_t> copies(static_cast<std::size_t>(id_bound), 0);
    for (const std::int32_t x : a) ++copies[x];
    return zyrt::marked_intersection_size(copies, b);
}

List random_sorted_list(std::mt19937& random, std::size_t length, std::int32_t id_bound) {
    std::uniform_int_distribution<std::int32_t> id(0, id_bound - 1);
    List list(length);
    for (auto& x : list) x = id(random);
    std::sort(list.begin(), list.end());
    return list;
}

TEST(MultisetIntersection, HandPickedCases) {
    struct Case {
        List a;
        List b;
        std::int32_t count;
    };
    const std::vector<Case> cases = {
        {{}, {}, 0},
        {{}, {1, 2}, 0},
        {{1, 2, 3}, {}, 0},
        {{1, 1, 2}, {1, 2, 2}, 2},        // 1 once, 2 once
        {{0, 0, 0}, {0, 0}, 2},           // the smaller count
        {{5}, {0, 1, 2, 3, 4, 5, 6}, 1},  // found past many smaller ids
        {{7}, {0, 1, 2, 3, 4, 5, 6}, 0},  // larger than all
        {{0, 9}, {1, 2, 3, 9, 9}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(merge_walk_count(c.a, c.b), c.count);
        EXPECT_EQ(marked_count(c.a, c.b, 10), c.count);
        EXPECT_EQ(marked_count(c.b, c.a, 10), c.count);
        EXPECT_EQ(zyrt::galloping_intersection_size(c.a, c.b), c.count);
        EXPECT_EQ(zyrt::galloping_intersection_size(c.b, c.a), c.count);
    }
}

TEST(MultisetIntersection, RandomListsWithRepeatsAndSkewedLengths) {
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        // Few distinct ids make repeats and matches common; lengths span 0 to a hub's.
        const std::int32_t id_bound = round % 3 == 0 ? 8 : 2000;
        const std::size_t short_length = round % 17;
        const std::size_t long_length = round % 5 == 0 ? 1500 : round % 29;
        const List a = random_sorted_list(random, short_length, id_bound);
        const List b = random_sorted_list(random, long_length, id_bound);
        const std::int32_t expected = merge_walk_count(a, b);
        ASSERT_EQ(marked_count(a, b, id_bound), expected) << "round " << round;
        ASSERT_EQ(marked_count(b, a, id_bound), expected) << "round " << round;
        ASSERT_EQ(zyrt::galloping_intersection_size(a, b), expected) << "round " << round;
        ASSERT_EQ(zyrt::galloping_intersection_size(b, a), expected) << "round " << round;
    }
}

}  // namespace
