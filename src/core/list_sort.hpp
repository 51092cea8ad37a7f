#pragma once

// Neighbour lists sorted in place, each with its number of runs (of one id
// each), which construction needs to know whether and where pairs repeat.
// The sorted list is the same whichever way it is sorted; the way is chosen
// by the list's length, for speed alone:
//  - A list that is sorted already (as lists filled in id order come) is
//    only counted.
//  - A list of up to kInsertionSorted ids is sorted by insertion: few
//    moves, and few branches to mispredict.
//  - Most lists are short (a few to a few dozen ids), and a comparison sort
//    spends their time on mispredicted branches. A list of up to kRankSorted
//    ids is sorted by rank: each id goes to the place given by the number of
//    ids below it, counted without a branch over the whole list. Copies of
//    one id land on one place, the first of their run; the places left over
//    are the run's other places, filled from the place before, and the places
//    written are the runs.
//  - A longer list of up to kRadixSorted ids is sorted by its ids' bytes,
//    lowest first, through a scratch array of the sorter's own (16 KiB: a
//    larger one stays resident beside the model and adds to the peak).
//  - A longer one (or one longer than the sorter was made for) goes to
//    std::sort.
// Ids are node ids: 0 or more.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "adjacency.hpp"
#include "default_init_allocator.hpp"

namespace zyrt {

constexpr std::size_t kInsertionSorted = 8;
constexpr std::size_t kRankSorted = 64;
constexpr std::size_t kRadixSorted = std::size_t{1} << 12;

// The number of runs of one id in a sorted list.
inline std::uint64_t runs_in(const NodeId* begin, const NodeId* end) {
    if (begin == end) return 0;  // begin + 1 only within a list (an empty one may have no storage at all)
    std::uint64_t runs = 1;
    for (const NodeId* at = begin + 1; at < end; ++at) runs += at[0] != at[-1];
    return runs;
}

// Sorts ids [begin, end) by insertion.
inline void insertion_sort(NodeId* begin, NodeId* end) {
    if (begin == end) return;
    for (NodeId* next = begin + 1; next < end; ++next) {
        const NodeId id = *next;
        NodeId* place = next;
        for (; place > begin && place[-1] > id; --place) *place = place[-1];
        *place = id;
    }
}

// Sorts ids [begin, end), of at most kRankSorted ids, by rank; returns its runs.
inline std::uint64_t rank_sort_short_list(NodeId* begin, NodeId* end) {
    constexpr std::size_t kLanes = 4;  // the counting loop runs over whole vectors of this many ids
    constexpr NodeId kAboveAll = std::numeric_limits<NodeId>::max();  // below no id
    constexpr NodeId kUnwritten = -1;  // below every id
    const auto length = static_cast<std::size_t>(end - begin);
    const std::size_t counted = (length + kLanes - 1) / kLanes * kLanes;
    alignas(16) NodeId given[kRankSorted];
    NodeId placed[kRankSorted];
    if (length != 0) std::memcpy(given, begin, length * sizeof(NodeId));
    for (std::size_t j = length; j < counted; ++j) given[j] = kAboveAll;
    for (std::size_t j = 0; j < length; ++j) placed[j] = kUnwritten;
    for (std::size_t i = 0; i < length; ++i) {
        const NodeId id = given[i];
        std::uint32_t below = 0;
        for (std::size_t j = 0; j < counted; ++j) below += given[j] < id;
        placed[below] = id;
    }
    // A place left unwritten continues the run before it: the running
    // maximum, since the written places ascend.
    std::uint64_t runs = 0;
    NodeId last = kUnwritten;
    for (std::size_t j = 0; j < length; ++j) {
        runs += placed[j] != kUnwritten;
        last = std::max(last, placed[j]);
        begin[j] = last;
    }
    return runs;
}

// Sorts ids [begin, end) by their bytes, lowest first, through scratch (room
// for as many ids). A byte that every id shares is skipped.
inline void radix_sort(NodeId* begin, NodeId* end, NodeId* scratch) {
    constexpr unsigned kBits = 8;
    constexpr std::size_t kDigits = std::size_t{1} << kBits;
    constexpr unsigned kPasses = 32 / kBits;
    const auto length = static_cast<std::size_t>(end - begin);
    if (length == 0) return;
    const auto digit = [](NodeId id, unsigned pass) {
        return (static_cast<std::uint32_t>(id) >> (pass * kBits)) & (kDigits - 1);
    };
    std::uint32_t counts[kPasses][kDigits] = {};
    for (const NodeId* at = begin; at < end; ++at)
        for (unsigned pass = 0; pass < kPasses; ++pass) ++counts[pass][digit(*at, pass)];
    NodeId* from = begin;
    NodeId* to = scratch;
    for (unsigned pass = 0; pass < kPasses; ++pass) {
        std::uint32_t* const place = counts[pass];
        if (place[digit(from[0], pass)] == length) continue;
        std::uint32_t start = 0;
        for (std::size_t d = 0; d < kDigits; ++d) start += std::exchange(place[d], start);
        for (std::size_t i = 0; i < length; ++i) to[place[digit(from[i], pass)]++] = from[i];
        std::swap(from, to);
    }
    if (from != begin) std::memcpy(begin, from, length * sizeof(NodeId));
}

// Sorts lists one after another, on one thread, with scratch room for
// lists of up to `longest` ids (made by the thread that makes the sorter:
// one that shares the sorting would otherwise keep its own heap for it).
class ListSorter {
public:
    explicit ListSorter(std::size_t longest) : scratch_(std::min(longest, kRadixSorted)) {}

    // Sorts ids [begin, end) ascending; returns the number of runs of one id.
    std::uint64_t sort_counting_runs(NodeId* begin, NodeId* end) {
        const auto length = static_cast<std::size_t>(end - begin);
        if (std::is_sorted(begin, end)) return runs_in(begin, end);
        if (length <= kInsertionSorted) {
            insertion_sort(begin, end);
        } else if (length <= kRankSorted) {
            return rank_sort_short_list(begin, end);
        } else if (length <= scratch_.size()) {
            radix_sort(begin, end, scratch_.data());
        } else {
            std::sort(begin, end);
        }
        return runs_in(begin, end);
    }

private:
    UnsetVector<NodeId> scratch_;
};

}  // namespace zyrt
