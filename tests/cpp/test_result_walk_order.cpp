// The result map's walk order from the growth sequence alone, against a
// filled IntHashMap where it is small enough to fill. (The 25th bucket count,
// where the growth test first lets the size pass the count, is checked
// against the map in test_int_hash_map.cpp.)

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "int_hash_map.hpp"
#include "result_walk_order.hpp"

namespace {

using Keys = std::vector<std::int32_t>;

Keys ascending_map_walk(std::int32_t n) {
    zyrt::IntHashMap<std::int32_t> map;
    for (std::int32_t key = 0; key < n; ++key) map.find_or_insert(key);
    Keys walk;
    for (const auto& entry : map) walk.push_back(entry.first);
    return walk;
}

TEST(ResultWalkOrder, DescendsWhileEveryKeyHasItsOwnBucket) {
    for (const std::int32_t n : {0, 1, 2, 3, 5, 6, 11, 12, 24, 197, 198, 100000}) {
        EXPECT_TRUE(zyrt::displaced_keys(n).empty()) << n;
        ASSERT_EQ(zyrt::ascending_fill_walk_order(n), ascending_map_walk(n)) << "n = " << n;
    }
}

TEST(ResultWalkOrder, DisplacedKeysBeyondThe25thCount) {
    constexpr std::int32_t c25 = 52679969;  // float(c25 + 1) == float(c25)
    constexpr std::int32_t c26 = 105359939;
    constexpr std::int32_t c27 = 210719881;
    using zyrt::DisplacedKey;
    auto keys_of = [](const std::vector<DisplacedKey>& displaced) {
        std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
        for (const DisplacedKey& d : displaced) pairs.emplace_back(d.key, d.partner);
        return pairs;
    };
    using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;
    EXPECT_EQ(keys_of(zyrt::displaced_keys(c25)), Pairs{});
    EXPECT_EQ(keys_of(zyrt::displaced_keys(c25 + 1)), (Pairs{{c25, 0}}));
    EXPECT_EQ(keys_of(zyrt::displaced_keys(c26 + 1)), (Pairs{{c25, 0}, {c26, 0}}));
    // At the 27th count fourteen keys in a row pass the count: c27 + j walks before j.
    const auto at_27th = zyrt::displaced_keys(c27 + 20);
    ASSERT_EQ(at_27th.size(), 16u);
    for (std::int32_t j = 0; j < 14; ++j) {
        EXPECT_EQ(at_27th[2 + j].key, c27 + j);
        EXPECT_EQ(at_27th[2 + j].partner, j);
    }
}

// At the 27th count fourteen keys in a row pass the count and walk before
// 0 .. 13, beside the keys displaced at the 25th and 26th counts. Checked
// against the map itself, which takes about 7 GB and a minute: more than a
// test run may take on a shared or small machine, so it runs only when
// ZYRT_LARGE_TESTS is set, and says so when skipped.
TEST(ResultWalkOrder, MatchesTheMapAtThe27thCount) {
    if (std::getenv("ZYRT_LARGE_TESTS") == nullptr) {
        GTEST_SKIP() << "fills a map of 210 million keys (about 7 GB, a minute); set ZYRT_LARGE_TESTS=1 to run it";
    }
    constexpr std::int32_t c27 = 210719881;
    zyrt::IntHashMap<std::int32_t> map;
    map.reserve_entries(static_cast<std::size_t>(c27) + 20);
    auto expect_walk_without_map = [&map] {
        const Keys expected = zyrt::ascending_fill_walk_order(static_cast<std::int32_t>(map.size()));
        auto it = map.begin();
        for (std::size_t i = 0; i < expected.size(); ++i, ++it) ASSERT_EQ((*it).first, expected[i]) << "position " << i;
        ASSERT_TRUE(it == map.end());
    };
    std::int32_t key = 0;
    for (const std::int32_t n : {c27, c27 + 7, c27 + 14, c27 + 16}) {
        for (; key < n; ++key) map.find_or_insert(key);
        expect_walk_without_map();
    }
}

}  // namespace
