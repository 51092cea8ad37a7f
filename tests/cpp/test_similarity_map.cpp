// The per-node similarity map: one entry per distinct id, ascending, found by key.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "similarity_map.hpp"

namespace {

using zyrt::SimilarityMap;

// The map is built from no ids: begin equals end, and find returns end for every key, 0 and -1
// included.
TEST(SimilarityMap, EmptyListGivesAnEmptyMapThatFindsNothing) {
    const SimilarityMap map(std::vector<std::int32_t>{});
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.begin(), map.end());
    for (const std::int32_t key : {0, 1, -1}) EXPECT_EQ(map.find(key), map.end());
}

TEST(SimilarityMap, OneEntryPerDistinctIdInAscendingOrder) {
    // Repeated ids collapse to one entry each, walked in ascending order with the value 0.0.
    SimilarityMap map(std::vector<std::int32_t>{2, 2, 5, 7, 7, 7, 9});
    std::vector<std::int32_t> keys;
    for (const auto& [key, value] : map) {
        keys.push_back(key);
        EXPECT_EQ(value, 0.0);
    }
    EXPECT_EQ(keys, (std::vector<std::int32_t>{2, 5, 7, 9}));

    map.find(7)->second = 0.25;
    EXPECT_EQ(map.find(7)->second, 0.25);
    // find returns a position in the ascending sequence, so its distance from begin is the key's
    // rank. 7 comes after 2 and 5, so the distance is 2.
    EXPECT_EQ(map.find(7) - map.begin(), 2);
    for (const std::int32_t absent : {0, 3, 8, 10, -2, std::numeric_limits<std::int32_t>::max()})
        EXPECT_EQ(map.find(absent), map.end()) << absent;
}

TEST(SimilarityMap, EveryKeyOfALargeMapIsFoundAndNoOther) {
    // Ids in arithmetic runs land on neighbouring home slots without a mixing hash.
    std::vector<std::int32_t> ids;
    // The ids are multiples of 3 below 3000, then 64 ids from 2^20 in steps of 4096. The list
    // ascends, so ids[i] must be the map's i-th entry.
    for (std::int32_t id = 0; id < 3000; id += 3) ids.push_back(id);
    for (std::int32_t id = 1 << 20; id < (1 << 20) + 4096 * 64; id += 4096) ids.push_back(id);
    const SimilarityMap map(ids);
    ASSERT_EQ(map.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(map.find(ids[i]) - map.begin(), static_cast<std::ptrdiff_t>(i));
    // Each of 1, 4, 7, ... leaves remainder 1 when divided by 3, so none is a key.
    for (std::int32_t id = 1; id < 3000; id += 3) EXPECT_EQ(map.find(id), map.end());
}

}  // namespace
