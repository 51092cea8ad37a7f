// The sorter of neighbour lists against std::sort: every length around the
// bounds between its ways of sorting, each on orders and values that break
// sorts (descending, all equal, few distinct values, bytes that every id
// shares, the largest ids), with the runs counted as distinct ids.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "list_sort.hpp"

namespace {

using zyrt::NodeId;

// This is the greatest id the sorter can be given. Two shapes use it to test the top of the value
// range.
constexpr NodeId kLargestId = std::numeric_limits<NodeId>::max();

// The id function receives the position, the list length and the shared generator, so a shape can
// depend on any of them.
struct Shape {
    const char* name;
    std::function<NodeId(std::size_t i, std::size_t length, std::mt19937& random)> id;
};

// The function-local static is built once. Because every random shape draws from the single
// generator passed in, the values depend on the order in which lengths and shapes are visited.
const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {
        {"ascending", [](std::size_t i, std::size_t, std::mt19937&) { return static_cast<NodeId>(i); }},
        {"descending", [](std::size_t i, std::size_t n, std::mt19937&) { return static_cast<NodeId>(n - i); }},
        {"all equal", [](std::size_t, std::size_t, std::mt19937&) { return NodeId{7}; }},
        {"all zero", [](std::size_t, std::size_t, std::mt19937&) { return NodeId{0}; }},
        {"all the largest id", [](std::size_t, std::size_t, std::mt19937&) { return kLargestId; }},
        {"two values alternating", [](std::size_t i, std::size_t, std::mt19937&) { return NodeId{i % 2 ? 5 : 3}; }},
        {"ascending, then the smallest last",
         [](std::size_t i, std::size_t n, std::mt19937&) { return static_cast<NodeId>(i + 1 == n ? 0 : i + 1); }},
        {"organ pipe",
         [](std::size_t i, std::size_t n, std::mt19937&) { return static_cast<NodeId>(std::min(i, n - i)); }},
        {"random, few distinct",
         [](std::size_t, std::size_t, std::mt19937& r) { return static_cast<NodeId>(r() % 4); }},
        {"random, any id",
         [](std::size_t, std::size_t, std::mt19937& r) { return static_cast<NodeId>(r() % (std::uint32_t{1} << 31)); }},
        {"random, with 0 and the largest id",
         [](std::size_t i, std::size_t, std::mt19937& r) {
             // Every fifth id is 0, the next is the largest id, and the rest are below 1000, so
             // both ends of the range appear amid ordinary values.
             return i % 5 == 0 ? 0 : i % 5 == 1 ? kLargestId : static_cast<NodeId>(r() % 1000);
         }},
        {"random, the low bytes shared",
         [](std::size_t, std::size_t, std::mt19937& r) { return static_cast<NodeId>((r() % 5000) << 16 | 0x1234); }},
        {"random, the high bytes shared",
         [](std::size_t, std::size_t, std::mt19937& r) { return static_cast<NodeId>(0x12340000 | (r() % 300)); }},
    };
    return all;
}

// The lengths cover every count from 0 to 2 * kRankSorted + 4, a few around 256 and 4097, and the
// three lengths next to kRadixSorted, so each bound between the sorting ways is met from both
// sides.
std::vector<std::size_t> lengths() {
    std::vector<std::size_t> all;
    for (std::size_t n = 0; n <= 2 * zyrt::kRankSorted + 4; ++n) all.push_back(n);
    for (const std::size_t n : {255, 256, 257, 1000, 4097}) all.push_back(n);
    for (const std::size_t n : {zyrt::kRadixSorted - 1, zyrt::kRadixSorted, zyrt::kRadixSorted + 1}) all.push_back(n);
    return all;
}

// Every shape at every length, through one sorter made for the longest
// lists it sorts by bytes, and one made for shorter lists than it is given.
TEST(ListSort, SortsAndCountsRunsAsStdSortAndUniqueDo) {
    std::mt19937 random(5);
    // The sorter made for 100 is also given the longer lengths, so it must sort lists longer than
    // it was built for.
    for (const std::size_t longest : {zyrt::kRadixSorted, std::size_t{100}}) {
        zyrt::ListSorter sorter(longest);
        for (const std::size_t length : lengths()) {
            for (const Shape& shape : shapes()) {
                std::vector<NodeId> list(length);
                for (std::size_t i = 0; i < length; ++i) list[i] = shape.id(i, length, random);
                std::vector<NodeId> expected = list;
                std::sort(expected.begin(), expected.end());
                std::vector<NodeId> distinct = expected;
                // After std::unique, the number of elements kept before the returned end is the
                // count of distinct ids, and the runs count must match it.
                const auto expected_runs =
                    static_cast<std::uint64_t>(std::unique(distinct.begin(), distinct.end()) - distinct.begin());

                const std::uint64_t runs = sorter.sort_counting_runs(list.data(), list.data() + length);
                // SCOPED_TRACE labels the two expectations that follow with the shape, the length
                // and the sorter size.
                SCOPED_TRACE(std::string(shape.name) + ", length " + std::to_string(length) + ", sorter for " +
                             std::to_string(longest));
                EXPECT_EQ(list, expected);
                EXPECT_EQ(runs, expected_runs);
            }
        }
    }
}

// The list's neighbours in memory stay untouched.
TEST(ListSort, WritesWithinTheList) {
    zyrt::ListSorter sorter(300);
    for (const std::size_t length : {std::size_t{5}, std::size_t{40}, std::size_t{300}}) {
        // The value -9 fills one guard slot on each side of the list. The list itself gets length,
        // length − 1, …, 1, which are all distinct, so the run count must equal the length.
        std::vector<NodeId> memory(length + 2, -9);
        for (std::size_t i = 0; i < length; ++i) memory[i + 1] = static_cast<NodeId>(length - i);
        EXPECT_EQ(sorter.sort_counting_runs(memory.data() + 1, memory.data() + 1 + length), length);
        EXPECT_EQ(memory.front(), -9);
        EXPECT_EQ(memory.back(), -9);
        EXPECT_TRUE(std::is_sorted(memory.begin() + 1, memory.end() - 1));
    }
}

}  // namespace
