// The int-keyed hash map's walk order and bucket counts, key for key.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "int_hash_map.hpp"
#include "result_walk_order.hpp"

namespace {

using zyrt::IntHashMap;
using Keys = std::vector<std::int32_t>;

template <typename Value>
Keys walk(const IntHashMap<Value>& map) {
    Keys keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    return keys;
}

IntHashMap<std::int32_t> filled(const Keys& keys) {
    IntHashMap<std::int32_t> map;
    for (const std::int32_t key : keys) map.find_or_insert(key);
    return map;
}

// The growth sequence: 2, then the smallest prime not less than 2c + 1.
std::vector<std::uint64_t> bucket_counts(std::size_t how_many) {
    std::vector<std::uint64_t> counts = {2};
    while (counts.size() < how_many) counts.push_back(zyrt::smallest_prime_at_least(2 * counts.back() + 1));
    return counts;
}

// A default-constructed map has no buckets at all, and find on it returns nullptr for any key,
// including negative ones.
TEST(IntHashMap, EmptyTable) {
    const IntHashMap<double> map;
    EXPECT_EQ(map.bucket_count(), 0u);
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.max_load_factor(), 1.0f);
    EXPECT_EQ(map.find(0), nullptr);
    EXPECT_EQ(map.find(-1), nullptr);
    EXPECT_TRUE(walk(map).empty());
}

// The first insert allocates 2 buckets and returns a reference to a zero value, for double values
// and for int values alike.
TEST(IntHashMap, FirstInsertMakesTwoBucketsAndAZeroValue) {
    IntHashMap<double> votes;
    EXPECT_EQ(votes.find_or_insert(42), 0.0);
    EXPECT_EQ(votes.bucket_count(), 2u);
    IntHashMap<std::int32_t> numbers;
    EXPECT_EQ(numbers.find_or_insert(-7), 0);
    EXPECT_EQ(numbers.bucket_count(), 2u);
}

// Each case gives the keys in insertion order (repeats included), the bucket count after all
// inserts, and the expected walk. In {3, 1} both keys fall in bucket 1 of 2 and the later one
// walks first. In {0, 1, 5} the third key grows the table to 5 buckets, and 5 shares bucket 0 with
// 0, so it walks just before 0.
TEST(IntHashMap, WorkedExamples) {
    struct Case {
        Keys inserted;
        std::uint64_t buckets;
        Keys walk;
    };
    const std::vector<Case> cases = {
        {{3, 1}, 2, {1, 3}},
        {{1, 3}, 2, {3, 1}},
        {{0, 1, 5}, 5, {1, 5, 0}},
        {{7, 2, 9, 2, 4, 7, 12}, 5, {4, 9, 12, 2, 7}},
        {{0, 1, 3, 5, 11, 10}, 11, {10, 3, 0, 11, 1, 5}},
        {{0, 1, 2, 3, -1, 4}, 11, {3, 2, 1, 4, -1, 0}},
    };
    for (const Case& c : cases) {
        const auto map = filled(c.inserted);
        EXPECT_EQ(map.bucket_count(), c.buckets) << ::testing::PrintToString(c.inserted);
        EXPECT_EQ(walk(map), c.walk) << ::testing::PrintToString(c.inserted);
        // Repeated keys count once, so the size equals the length of the expected walk.
        EXPECT_EQ(map.size(), c.walk.size());
    }
}

// Assigning through a present key's reference, and calling find for present or absent keys, must
// leave the walk, bucket count and size unchanged.
TEST(IntHashMap, PresentKeysAndFindsChangeNothing) {
    IntHashMap<double> map;
    for (const std::int32_t key : {7, 2, 9, 4, 12}) map.find_or_insert(key) = key * 0.5;
    const Keys before = walk(map);
    const auto buckets = map.bucket_count();

    // Key 9 was stored as 9 * 0.5 = 4.5, and find_or_insert returns that stored value rather than
    // resetting it.
    double& value = map.find_or_insert(9);
    EXPECT_EQ(value, 4.5);
    value += 1.0;
    for (const std::int32_t key : {7, 2, 9, 4, 12, 0, -1, 5, 1000}) map.find(key);
    const IntHashMap<double>& read_only = map;
    ASSERT_NE(read_only.find(9), nullptr);
    EXPECT_EQ(*read_only.find(9), 5.5);
    EXPECT_EQ(read_only.find(5), nullptr);

    EXPECT_EQ(walk(map), before);
    EXPECT_EQ(map.bucket_count(), buckets);
    EXPECT_EQ(map.size(), 5u);
}

// The table grows when an insert would put the size above the bucket count. With 2, 5, 11 and 23
// buckets, that happens on the 3rd, 6th, 12th and 24th key. At 47 keys it stops at 47 buckets.
TEST(IntHashMap, GrowsOnThe1st3rd6th12th24thKey) {
    // The sequence traced: 2, then the smallest prime at least 5 is 5, then at least 11 is 11,
    // then 23, then 47.
    const auto counts = bucket_counts(5);
    EXPECT_EQ(counts, (std::vector<std::uint64_t>{2, 5, 11, 23, 47}));
    IntHashMap<std::int32_t> map;
    std::vector<int> growth_keys;  // 1-based ordinal of each key that grew the table
    std::uint64_t last = 0;
    for (int key = 0; key < 47; ++key) {
        map.find_or_insert(key);
        if (map.bucket_count() != last) {
            growth_keys.push_back(key + 1);
            last = map.bucket_count();
        }
    }
    EXPECT_EQ(growth_keys, (std::vector<int>{1, 3, 6, 12, 24}));
    EXPECT_EQ(last, 47u);
}

// Each key k is below the bucket count and so sits in its own bucket k. Across all these sizes,
// including runs that grow the table many times, the walk comes out exactly reversed.
TEST(IntHashMap, AscendingKeysWalkDescending) {
    for (const int n : {1, 2, 3, 5, 6, 12, 24, 100, 1000, 100000}) {
        IntHashMap<std::int32_t> map;
        for (int key = 0; key < n; ++key) map.find_or_insert(key) = key;
        Keys expected;
        for (int key = n - 1; key >= 0; --key) expected.push_back(key);
        ASSERT_EQ(walk(map), expected) << "n = " << n;
    }
}

// A key is taken as its 64-bit sign extension before the modulo: -1 becomes 2^64 - 1.
TEST(IntHashMap, NegativeKeysHashSignExtended) {
    IntHashMap<std::int32_t> map;
    map.find_or_insert(-1);
    ASSERT_EQ(map.bucket_count(), 2u);
    EXPECT_EQ(map.bucket(-1), 1u);
    for (const std::int32_t key : {0, 1}) map.find_or_insert(key);
    ASSERT_EQ(map.bucket_count(), 5u);
    // 2^64 is 1 mod 5, so 2^64 - 1 is 0 mod 5.
    EXPECT_EQ(map.bucket(-1), 0u);  // 2^64 - 1 mod 5, not 4
    for (const std::int32_t key : {2, 3, 4}) map.find_or_insert(key);
    ASSERT_EQ(map.bucket_count(), 11u);
    // 2^64 is 5 mod 11, so 2^64 - 1 is 4 mod 11.
    EXPECT_EQ(map.bucket(-1), 4u);  // not 10
    // INT32_MIN sign-extends to 2^64 - 2^31, which equals UINT64_MAX - (2^31 - 1).
    EXPECT_EQ(map.bucket(std::numeric_limits<std::int32_t>::min()), (UINT64_MAX - 2147483647u) % 11u);
}

// clear drops the buckets back to zero, so later inserts must grow from 2 buckets exactly as a new
// map does, giving the same walk, bucket counts and values.
TEST(IntHashMap, ClearedTableWalksLikeANewOne) {
    IntHashMap<double> reused;
    for (int key = 0; key < 50; ++key) reused.find_or_insert(key * 7 - 20);
    reused.clear();
    EXPECT_EQ(reused.bucket_count(), 0u);
    EXPECT_EQ(reused.size(), 0u);
    EXPECT_EQ(reused.find(1), nullptr);
    EXPECT_TRUE(walk(reused).empty());
    for (const Keys& keys : {Keys{0, 1, 3, 5, 11, 10}, Keys{7, 2, 9, 2, 4, 7, 12}}) {
        // Clearing before each key list makes the second list start from an empty map, just as
        // fresh does.
        reused.clear();
        IntHashMap<double> fresh;
        for (const std::int32_t key : keys) {
            reused.find_or_insert(key) += 1.0;
            fresh.find_or_insert(key) += 1.0;
        }
        EXPECT_EQ(walk(reused), walk(fresh));
        EXPECT_EQ(reused.bucket_count(), fresh.bucket_count());
        for (const std::int32_t key : keys) EXPECT_EQ(*reused.find(key), *fresh.find(key));
    }
}

// With C buckets (the 25th count), float(C + 1) == float(C): the insert that
// makes size C + 1 does not grow, so key C shares bucket 0 with key 0 and goes
// in front of it. About 2 GB and a few seconds. On the way, the walk order
// that fit_predict_arrays reports without a map is checked against the map's.
TEST(IntHashMap, SinglePrecisionGrowthTestAtThe25thCount) {
    const auto counts = bucket_counts(26);
    const std::uint64_t c = counts[24];
    // 52679969 lies between 2^25 and 2^26, where consecutive floats are 4 apart, so c and c + 1
    // round to the same float.
    ASSERT_EQ(c, 52679969u);
    ASSERT_EQ(static_cast<float>(c + 1), static_cast<float>(c));

    IntHashMap<std::int32_t> map;
    // c + 3 is the number of distinct keys this test inserts.
    map.reserve_entries(c + 3);
    // Compares the map's whole walk, position by position, with the order
    // ascending_fill_walk_order computes for the current size, and checks that the walk ends
    // exactly there.
    auto expect_walk_without_map = [&map] {
        const Keys expected = zyrt::ascending_fill_walk_order(static_cast<std::int32_t>(map.size()));
        auto it = map.begin();
        for (std::size_t i = 0; i < expected.size(); ++i, ++it) ASSERT_EQ((*it).first, expected[i]) << "position " << i;
        ASSERT_TRUE(it == map.end());
    };
    // Key k is below c and lands in bucket k. The last growth, to c buckets, happens on the insert
    // that makes the size exceed counts[23], so after c keys the size equals the bucket count.
    for (std::int32_t key = 0; key < static_cast<std::int32_t>(c); ++key) map.find_or_insert(key);
    expect_walk_without_map();
    // c mod c is 0, so this key shares bucket 0 with key 0 and the table does not grow.
    map.find_or_insert(static_cast<std::int32_t>(c));
    EXPECT_EQ(map.bucket_count(), c);
    EXPECT_EQ(map.size(), c + 1);

    // Expects an optional leading key (skipped when first is negative), then c - 1 down to 1, then
    // c just before 0, then the end.
    auto check_tail = [&](const IntHashMap<std::int32_t>& m, std::int32_t first) {
        auto it = m.begin();
        if (first >= 0) {
            ASSERT_EQ((*it).first, first);
            ++it;
        }
        for (std::int32_t expected = static_cast<std::int32_t>(c) - 1; expected >= 1; --expected, ++it)
            ASSERT_EQ((*it).first, expected);
        ASSERT_EQ((*it).first, static_cast<std::int32_t>(c));
        ++it;
        ASSERT_EQ((*it).first, 0);
        ++it;
        ASSERT_TRUE(it == m.end());
    };
    check_tail(map, -1);
    expect_walk_without_map();

    // Size c + 2 now exceeds c, so the table grows to the 26th count. Key c + 1 walks first, and
    // the rest keep their order, with c still before 0.
    map.find_or_insert(static_cast<std::int32_t>(c + 1));
    EXPECT_EQ(map.bucket_count(), counts[25]);
    check_tail(map, static_cast<std::int32_t>(c + 1));
    expect_walk_without_map();
    map.find_or_insert(static_cast<std::int32_t>(c + 2));
    expect_walk_without_map();
}

}  // namespace
