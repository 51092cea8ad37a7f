// Numbering integer labels by first appearance: the same ids and labels on
// every thread count as numbering them one by one with a map.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "label_numbering.hpp"

namespace {

using zyrt::io::number_by_first_appearance;
using zyrt::io::NumberedLabels;

// The ids field holds one id per input position, and the labels field holds each distinct label
// once, in order of first appearance, so labels[k] is the label that was given id k.
struct Expected {
    std::vector<std::int32_t> ids;
    std::vector<std::int64_t> labels;
};

// emplace inserts only a label not seen before, with the count of distinct labels so far as its
// id, and otherwise returns the stored id. For example, {10, 3, 3, 7} gives ids {0, 1, 1, 2} and
// labels {10, 3, 7}.
Expected numbered_one_by_one(const std::vector<std::int64_t>& labels) {
    Expected expected;
    std::unordered_map<std::int64_t, std::int32_t> id_of;
    for (const std::int64_t label : labels) {
        const auto [at, added] = id_of.emplace(label, static_cast<std::int32_t>(expected.labels.size()));
        if (added) expected.labels.push_back(label);
        expected.ids.push_back(at->second);
    }
    return expected;
}

void expect_numbered_alike(const std::vector<std::int64_t>& labels, unsigned threads) {
    const Expected expected = numbered_one_by_one(labels);
    // The last argument, 2147483647, is the most distinct labels allowed, so no input here can be
    // refused.
    const NumberedLabels numbered = number_by_first_appearance(labels.data(), labels.size(), threads, 2147483647);
    ASSERT_EQ(numbered.ids.size, labels.size());
    // The ids come back as a pointer and a size, so they are copied into a vector for the
    // comparison.
    EXPECT_EQ(std::vector<std::int32_t>(numbered.ids.data.get(), numbered.ids.data.get() + labels.size()),
              expected.ids);
    EXPECT_EQ(numbered.labels, expected.labels);
    // Labels that fit 32 bits number alike when given as int32.
    if (std::all_of(labels.begin(), labels.end(), [](std::int64_t label) { return label == std::int32_t(label); })) {
        // Each element converts exactly, because the check above found every label equal to its
        // int32 value.
        const std::vector<std::int32_t> narrow(labels.begin(), labels.end());
        const NumberedLabels numbered32 = number_by_first_appearance(narrow.data(), narrow.size(), threads, 2147483647);
        ASSERT_EQ(numbered32.ids.size, labels.size());
        EXPECT_EQ(std::vector<std::int32_t>(numbered32.ids.data.get(), numbered32.ids.data.get() + labels.size()),
                  expected.ids);
        EXPECT_EQ(numbered32.labels, expected.labels);
    }
}

// Enough labels for several blocks: small ones, ones far apart and negative
// ones, each family with repeats across blocks.
std::vector<std::vector<std::int64_t>> label_families() {
    // The fixed seed gives every run the same labels, so a failure repeats.
    std::mt19937_64 random(17);
    std::vector<std::vector<std::int64_t>> families(3);
    for (std::size_t i = 0; i < 3'000'000; ++i) {
        families[0].push_back(static_cast<std::int64_t>(random() % 50'000));
        // There are at most 400,000 labels, spaced 1,000,003 apart and starting at -7,000,000,000,
        // so many are negative and many lie outside int32. Only the first check in
        // expect_numbered_alike runs for this family.
        families[1].push_back(static_cast<std::int64_t>(random() % 400'000) * 1'000'003 - 7'000'000'000);
        // Every fifth label is a full 64-bit random value, which can be negative after the cast.
        // The rest cycle through 977 small labels, so they repeat across the whole input.
        families[2].push_back(i % 5 == 0 ? static_cast<std::int64_t>(random()) : static_cast<std::int64_t>(i % 977));
    }
    return families;
}

TEST(LabelNumbering, SmallCases) {
    for (const unsigned threads : {1u, 8u}) {
        expect_numbered_alike({}, threads);
        expect_numbered_alike({5}, threads);
        // INT64_MIN and INT64_MAX keep this case off the int32 path. The next case fits int32, so
        // it runs through both widths.
        expect_numbered_alike({10, 3, 3, 7, 7, 10, -1, -1, INT64_MIN, INT64_MAX, 0}, threads);
        expect_numbered_alike({INT32_MIN, 7, INT32_MAX, -1, 0, INT32_MIN, 7}, threads);
    }
}

TEST(LabelNumbering, Int32LabelsInSeveralBlocksNumberAsTheir64BitValues) {
    // Spread over all of int32, so that they take the hash table, in blocks of 64.
    std::mt19937 random(5);
    std::vector<std::int32_t> labels;
    for (std::size_t i = 0; i < 5000; ++i)
        labels.push_back(
            static_cast<std::int32_t>(static_cast<std::int64_t>(random() % 700) * 6'000'011 - 2'100'000'000));
    // The expected numbering is computed on the widened values, so the int32 input must number
    // exactly as its 64-bit values do.
    const Expected expected = numbered_one_by_one(std::vector<std::int64_t>(labels.begin(), labels.end()));
    const NumberedLabels numbered = number_by_first_appearance(labels.data(), labels.size(), 4, 2147483647, 64);
    EXPECT_EQ(std::vector<std::int32_t>(numbered.ids.data.get(), numbered.ids.data.get() + labels.size()),
              expected.ids);
    EXPECT_EQ(numbered.labels, expected.labels);
}

TEST(Concurrency, LabelNumberingIsTheSameOnEveryThreadCount) {
    for (const auto& labels : label_families())
        for (const unsigned threads : {1u, 2u, 3u, 8u}) expect_numbered_alike(labels, threads);
}

TEST(LabelNumbering, MoreDistinctLabelsThanAllowedAreRefused) {
    const std::vector<std::int64_t> labels{1, 2, 3, 2, 1};
    // A limit of 3 admits the three distinct labels 1, 2 and 3, while a limit of 2 makes the call
    // throw ReadError.
    EXPECT_NO_THROW(number_by_first_appearance(labels.data(), labels.size(), 1, 3));
    EXPECT_THROW(number_by_first_appearance(labels.data(), labels.size(), 1, 2), zyrt::io::ReadError);
}

}  // namespace
