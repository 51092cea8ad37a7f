// The tables that number labels stay linear in their lookups even for labels
// chosen to collide under their fast hash, and number them as before.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "colliding_labels.hpp"
#include "integer_id_map.hpp"
#include "label_hashing.hpp"
#include "text_id_map.hpp"

namespace zyrt::io {
namespace {

// Uses the colliding label for each index from 1 to count.
std::vector<std::int64_t> colliding_integers(std::size_t count) {
    std::vector<std::int64_t> labels;
    for (std::uint64_t k = 1; k <= count; ++k) labels.push_back(testing::colliding_integer(k));
    return labels;
}

std::vector<std::int64_t> random_integers(std::size_t count) {
    // A fixed seed gives the same labels on every run, so the visit bounds below are repeatable.
    std::mt19937_64 random(5);
    std::vector<std::int64_t> labels;
    for (std::size_t i = 0; i < count; ++i) labels.push_back(static_cast<std::int64_t>(random()));
    return labels;
}

// One label per bit pattern of choice, 2^pairs labels in all; 12 pairs give 4096.
std::vector<std::string> colliding_texts(unsigned pairs) {
    std::vector<std::string> labels;
    for (std::uint32_t choice = 0; choice < (1u << pairs); ++choice)
        labels.push_back(testing::colliding_text(pairs, choice));
    return labels;
}

// Numbers labels by first appearance. The size is read before emplace inserts, so a new label gets
// the count of distinct labels seen so far, and emplace hands back the stored id for a repeat: {a,
// b, a} gives {0, 1, 0}.
template <typename Label>
std::vector<std::uint32_t> reference_ids(const std::vector<Label>& labels) {
    std::unordered_map<Label, std::uint32_t> id_of;
    std::vector<std::uint32_t> ids;
    for (const Label& label : labels) ids.push_back(id_of.emplace(label, id_of.size()).first->second);
    return ids;
}

TEST(LabelHashing, SipHashMatchesItsPublishedVectors) {
    // The two key words hold the bytes 00 to 0F in little-endian order, and the message holds the
    // bytes 0 to 14.
    const HashKey key{0x0706050403020100ULL, 0x0F0E0D0C0B0A0908ULL};
    unsigned char message[15];
    for (unsigned char i = 0; i < 15; ++i) message[i] = i;
    EXPECT_EQ((siphash<2, 4>(key, message, 0)), 0x726FDB47DD0E0E31ULL);
    // A 15-byte message is one full 8-byte block plus 7 trailing bytes.
    EXPECT_EQ((siphash<2, 4>(key, message, 15)), 0xA129CA6149BE45E5ULL);
    // Changing one key word must change the hash of the same label.
    EXPECT_NE(keyed_hash(key, std::int64_t{7}), keyed_hash(HashKey{key.k0, key.k1 + 1}, std::int64_t{7}));
}

TEST(LabelHashing, IntegerLabelsCollidingUnderTheFastHashStayLinear) {
    constexpr std::size_t count = 20000;
    const std::vector<std::int64_t> colliding = colliding_integers(count);
    for (const std::int64_t label : colliding)  // they do collide: one slot in a table of 2^40
        ASSERT_EQ(fast_integer_hash(label) >> 24, 0u);
    const std::vector<std::int64_t> random = random_integers(count);
    std::vector<std::uint64_t> visits;
    for (const bool collide : {true, false}) {
        const std::vector<std::int64_t>& labels = collide ? colliding : random;
        IntegerIdMap map(0);  // every label hashed
        std::vector<std::uint32_t> ids;
        // The first pass assigns ids to new labels. The second must return the same ids from the
        // stored entries.
        for (int pass = 0; pass < 2; ++pass)  // new labels, then labels known
            map.ids_of(labels.data(), labels.size(), [&](std::uint32_t id) { ids.push_back(id); });
        const std::vector<std::uint32_t> once = reference_ids(labels);
        ASSERT_EQ(ids.size(), 2 * count);
        // Each pass must number the labels in first-seen order, the same as reference_ids.
        EXPECT_EQ(std::vector<std::uint32_t>(ids.begin(), ids.begin() + count), once);
        EXPECT_EQ(std::vector<std::uint32_t>(ids.begin() + count, ids.end()), once);
        EXPECT_EQ(map.labels(), labels);
        EXPECT_EQ(map.keyed(), collide);  // a random key for colliding labels only
        visits.push_back(map.slot_visits());
    }
    // One slot for all would visit count^2 / 2 = 2 * 10^8 slots.
    EXPECT_LE(visits[0], 2 * visits[1]) << "colliding " << visits[0] << ", random " << visits[1];
    // With 20000 random labels, lookups may visit at most 160000 slots over both passes.
    EXPECT_LE(visits[1], 8 * count);
}

TEST(LabelHashing, TextLabelsCollidingUnderTheFastHashStayLinear) {
    const std::vector<std::string> colliding = colliding_texts(12);
    // All 4096 texts share one fast hash value.
    for (const std::string& label : colliding) ASSERT_EQ(fast_text_hash(label), fast_text_hash(colliding[0]));
    std::vector<std::string> plain;
    // Prefixing each index times 7919 in decimal to the same text gives the same number of
    // distinct labels, with fast hashes that do not all coincide.
    for (std::size_t i = 0; i < colliding.size(); ++i) plain.push_back(std::to_string(i * 7919) + colliding[0]);
    std::vector<std::uint64_t> visits;
    for (const bool collide : {true, false}) {
        const std::vector<std::string>& labels = collide ? colliding : plain;
        TextIdMap map;
        // The views point into labels, which outlives the map within this iteration.
        std::vector<std::string_view> views(labels.begin(), labels.end());
        std::vector<std::uint32_t> ids;
        for (int pass = 0; pass < 2; ++pass)
            map.ids_of(views.data(), views.size(), [&](std::uint32_t id) { ids.push_back(id); });
        const std::vector<std::uint32_t> once = reference_ids(labels);
        EXPECT_EQ(std::vector<std::uint32_t>(ids.begin(), ids.begin() + labels.size()), once);
        EXPECT_EQ(std::vector<std::uint32_t>(ids.begin() + labels.size(), ids.end()), once);
        for (std::size_t i = 0; i < labels.size(); ++i) ASSERT_EQ(map.labels()[i], labels[i]);
        EXPECT_EQ(map.keyed(), collide);  // a random key for colliding labels only
        visits.push_back(map.slot_visits());
    }
    // Colliding texts may cost at most twice the slot visits of the plain ones, so keying the hash
    // keeps lookups from piling into one slot.
    EXPECT_LE(visits[0], 2 * visits[1]) << "colliding " << visits[0] << ", plain " << visits[1];
}

}  // namespace
}  // namespace zyrt::io
