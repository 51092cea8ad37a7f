// SmallTableWalk against the IntHashMap it stands in for: every sequence of
// distinct keys from a small range (so that buckets collide at every count),
// and random longer sequences up to its limit, negative keys included.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "int_hash_map.hpp"
#include "small_table_walk.hpp"

namespace {

using zyrt::SmallTableWalk;
using Keys = std::vector<std::int32_t>;

Keys map_walk(const Keys& keys) {
    zyrt::IntHashMap<double> map;
    for (const std::int32_t key : keys) map.find_or_insert(key);
    Keys walk;
    for (const auto& entry : map) walk.push_back(entry.first);
    return walk;
}

Keys simulated_walk(const Keys& keys) {
    const SmallTableWalk walk(keys.data(), keys.size());
    Keys order;
    for (std::uint8_t at = walk.front(); at != SmallTableWalk::kEnd; at = walk.next(at)) order.push_back(keys[at]);
    return order;
}

// Calls visit(keys) for every ordered choice of `length` distinct keys from pool.
template <typename Visit>
void each_arrangement(const Keys& pool, std::size_t length, Keys& prefix, std::vector<bool>& used, Visit visit) {
    if (prefix.size() == length) {
        visit(prefix);
        return;
    }
    for (std::size_t i = 0; i < pool.size(); ++i) {
        if (used[i]) continue;
        used[i] = true;
        prefix.push_back(pool[i]);
        each_arrangement(pool, length, prefix, used, visit);
        prefix.pop_back();
        used[i] = false;
    }
}

TEST(SmallTableWalk, EveryArrangementOfUpToSixKeysFromASmallRange) {
    // 0 .. 11 and two negative keys: with 2, 5 and 11 buckets many share one.
    Keys pool(12);
    std::iota(pool.begin(), pool.end(), 0);
    pool.push_back(-1);
    pool.push_back(-12);
    std::size_t checked = 0;
    for (std::size_t length = 1; length <= 6; ++length) {
        Keys prefix;
        std::vector<bool> used(pool.size(), false);
        each_arrangement(pool, length, prefix, used, [&](const Keys& keys) {
            ASSERT_EQ(simulated_walk(keys), map_walk(keys)) << ::testing::PrintToString(keys);
            ++checked;
        });
    }
    EXPECT_EQ(checked,
              14u + 14 * 13 + 14 * 13 * 12 + 14 * 13 * 12 * 11 + 14 * 13 * 12 * 11 * 10 + 14u * 13 * 12 * 11 * 10 * 9);
}

TEST(SmallTableWalk, RandomSequencesUpToTheLimit) {
    std::mt19937 random(99);
    for (int round = 0; round < 20000; ++round) {
        const std::size_t length = 1 + round % SmallTableWalk::kMaxKeys;
        // Narrow ranges make collisions and rebuild moves common; wide ones
        // and the extremes of the key type check the hashing.
        const std::int32_t span = round % 3 == 0 ? 60 : round % 3 == 1 ? 2000 : 2147483647;
        std::uniform_int_distribution<std::int32_t> draw(round % 5 == 0 ? -span : 0, span);
        Keys keys;
        while (keys.size() < length) {
            const std::int32_t key = round % 7 == 0 && keys.size() % 4 == 1
                                         ? -2147483647 - 1 + static_cast<std::int32_t>(keys.size())
                                         : draw(random);
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
        }
        ASSERT_EQ(simulated_walk(keys), map_walk(keys)) << ::testing::PrintToString(keys);
    }
}

TEST(SmallTableWalk, FirstPickedIsTheFirstPickedKeyOfTheMapsWalk) {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> draw(0, 40);
    for (int round = 0; round < 5000; ++round) {
        const std::size_t length = 1 + round % SmallTableWalk::kMaxKeys;
        Keys keys;
        while (keys.size() < length) {
            const std::int32_t key = draw(random);
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
        }
        const std::int32_t parity = round % 2;
        const auto pick = [parity](std::int32_t key) { return key % 2 == parity; };
        std::int32_t expected = -1;
        for (const std::int32_t key : map_walk(keys)) {
            if (pick(key)) {
                expected = key;
                break;
            }
        }
        ASSERT_EQ(SmallTableWalk::first_picked(keys.data(), keys.size(), pick), expected)
            << ::testing::PrintToString(keys);
    }
}

}  // namespace
