// The fast common-neighbour counts against the plain merge walk, on lists
// with repeated ids (given as distinct ids with their copies), on lists of
// very different lengths and on dense lists.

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

zyrt::NeighborList span(const List& list) { return {list.data(), list.data() + list.size()}; }

bool has_repeats(const List& list) { return std::adjacent_find(list.begin(), list.end()) != list.end(); }

// A sorted list as the adjacency holds it: each id once, with its copies
// (one byte each, and a table of the entries with kManyCopies or more).
struct Runs {
    explicit Runs(const List& list) {
        for (const std::int32_t x : list) {
            if (!ids.empty() && ids.back() == x) {
                ++copies.back();
            } else {
                ids.push_back(x);
                copies.push_back(1);
            }
        }
        for (std::size_t i = 0; i < copies.size(); ++i) {
            bytes.push_back(static_cast<zyrt::CopyByte>(std::min<zyrt::CopyCount>(copies[i], zyrt::kManyCopies)));
            if (copies[i] >= zyrt::kManyCopies) many.push_back({i, copies[i]});
        }
    }
    zyrt::ListCopies list_copies() const { return {bytes.data(), many, 0}; }
    List ids;
    std::vector<zyrt::CopyCount> copies;
    std::vector<zyrt::CopyByte> bytes;
    std::vector<zyrt::ManyCopies> many;
};

std::vector<std::uint64_t> bits_of(const List& ids, std::int32_t id_bound) {
    std::vector<std::uint64_t> bits(static_cast<std::size_t>(id_bound) / 64 + 1, 0);
    for (const std::int32_t x : ids) bits[static_cast<std::size_t>(x) / 64] |= std::uint64_t{1} << (x % 64);
    return bits;
}

// Every way that applies to the pair, each against the merge walk over the
// lists with their repeats.
void expect_all_counts(const List& a, const List& b, std::int32_t id_bound) {
    const std::int32_t expected = merge_walk_count(a, b);
    const Runs runs_a(a);
    const Runs runs_b(b);
    for (const auto& [x, y] : {std::pair<const Runs*, const Runs*>{&runs_a, &runs_b}, {&runs_b, &runs_a}}) {
        List copied;
        for (std::size_t i = 0; i < x->ids.size(); ++i)
            if (x->copies[i] > 1) copied.push_back(x->ids[i]);
        EXPECT_EQ(zyrt::bit_marked_intersection_size(bits_of(x->ids, id_bound), bits_of(copied, id_bound), span(x->ids),
                                                     x->list_copies(), span(y->ids), y->list_copies()),
                  expected);
    }
    if (has_repeats(a) && has_repeats(b)) return;
    // With at most one list repeating ids, the shared ids are the count; the
    // same walk ranks any id among the walked list's.
    for (const auto& [x, y] : {std::pair<const Runs*, const Runs*>{&runs_a, &runs_b}, {&runs_b, &runs_a}}) {
        for (const std::int32_t bound : {0, id_bound / 2, id_bound, y->ids.empty() ? 1 : y->ids.back()}) {
            const zyrt::MarkedCount count =
                zyrt::bit_marked_intersection_and_rank(bits_of(x->ids, id_bound), span(y->ids), bound);
            EXPECT_EQ(count.shared, expected);
            EXPECT_EQ(count.below,
                      static_cast<std::size_t>(std::lower_bound(y->ids.begin(), y->ids.end(), bound) - y->ids.begin()))
                << bound;
        }
    }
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
    std::vector<Case> cases = {
        {{}, {}, 0},
        {{}, {1, 2}, 0},
        {{1, 2, 3}, {}, 0},
        {{1, 1, 2}, {1, 2, 2}, 2},        // 1 once, 2 once
        {{0, 0, 0}, {0, 0}, 2},           // the smaller count
        {{5}, {0, 1, 2, 3, 4, 5, 6}, 1},  // found past many smaller ids
        {{7}, {0, 1, 2, 3, 4, 5, 6}, 0},  // larger than all
        {{0, 9}, {1, 2, 3, 9, 9}, 1},
        {{3, 9}, {3, 3, 3, 9, 9}, 2},     // marked list without repeats, the other with
    };
    // Copies past what a byte holds, on either side of kManyCopies.
    const auto copies_of = [](std::int32_t id, std::size_t count) { return List(count, id); };
    const auto joined = [](List x, const List& y) {
        x.insert(x.end(), y.begin(), y.end());
        return x;
    };
    cases.push_back({joined(copies_of(1, 300), copies_of(4, 254)), joined(copies_of(1, 256), copies_of(4, 255)), 510});
    cases.push_back({joined(copies_of(2, 255), copies_of(3, 2)), joined(copies_of(2, 700), copies_of(3, 900)), 257});
    for (const Case& c : cases) {
        EXPECT_EQ(merge_walk_count(c.a, c.b), c.count);
        expect_all_counts(c.a, c.b, 10);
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
        List b = random_sorted_list(random, long_length, id_bound);
        if (round % 2 == 0) b.erase(std::unique(b.begin(), b.end()), b.end());  // often without repeats
        SCOPED_TRACE("round " + std::to_string(round));
        expect_all_counts(a, b, id_bound);
    }
}

// Dense lists (long, no repeats, ids close together) get bitsets; the count
// of two of them must equal the merge walk's, while a list with a repeat or
// spread-out ids gets none.
TEST(MultisetIntersection, DenseListBitsCountLikeTheMergeWalk) {
    std::mt19937 random(5);
    std::vector<List> lists;
    for (int i = 0; i < 12; ++i) {
        List list;
        const std::int32_t start = i * 37;  // overlapping windows, unaligned to 64
        for (std::int32_t id = start; id < start + 900; ++id)
            if (random() % 3 != 0) list.push_back(id);
        lists.push_back(list);
    }
    lists.push_back({1, 2, 2, 3});                     // repeats
    List spread;
    for (std::int32_t id = 0; id < 64 * 300; id += 64) spread.push_back(id);
    lists.push_back(spread);                           // one id per word

    std::vector<std::uint64_t> offsets = {0};
    std::vector<std::int32_t> ids;
    for (const List& list : lists) {
        ids.insert(ids.end(), list.begin(), list.end());
        offsets.push_back(ids.size());
    }
    const zyrt::AdjacencyLists adjacency(offsets, zyrt::UnsetVector<std::int32_t>(ids.begin(), ids.end()));
    const zyrt::DenseListBits dense(adjacency);
    for (std::int32_t u = 0; u < 12; ++u) ASSERT_TRUE(dense.has(u)) << u;
    EXPECT_FALSE(dense.has(12));
    EXPECT_FALSE(dense.has(13));
    for (std::int32_t u = 0; u < 12; ++u)
        for (std::int32_t v = 0; v < 12; ++v)
            EXPECT_EQ(dense.intersection_size(u, v), merge_walk_count(lists[u], lists[v])) << u << " " << v;
}

}  // namespace
