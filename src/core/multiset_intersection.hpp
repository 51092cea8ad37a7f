#pragma once

// Size of the multiset intersection of two ascending id lists: an id counts
// as often as the smaller of its two counts. This is the common-neighbour
// count of an edge. Every way below gives exactly the count of a plain merge
// walk over the two lists; they differ only in what they cost.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "adjacency.hpp"

namespace zyrt {

// Both lists walked side by side, without a branch on the ids.
inline std::int32_t merged_intersection_size(NeighborList a, NeighborList b) {
    std::int32_t count = 0;
    const NodeId* x = a.begin();
    const NodeId* y = b.begin();
    while (x != a.end() && y != b.end()) {
        const NodeId p = *x;
        const NodeId q = *y;
        count += p == q;
        x += p <= q;
        y += p >= q;
    }
    return count;
}

// With list A marked as bits (bit x of bits_of_a set when A holds x; A
// holds no id twice): an id of B counts once, at its first copy, when its bit
// is set. Every id of B is looked up on its own, with no chain of
// data-dependent steps as in a merge walk.
inline std::int32_t bit_marked_intersection_size(const std::vector<std::uint64_t>& bits_of_a, NeighborList b) {
    std::int32_t count = 0;
    NodeId previous = -1;
    for (const NodeId x : b) {
        const auto id = static_cast<std::uint64_t>(x);
        const auto in_a = static_cast<std::int32_t>((bits_of_a[id / 64] >> (id % 64)) & 1u);
        count += x != previous ? in_a : 0;
        previous = x;
    }
    return count;
}

// For a short list against a long one (a hub's): each id of the short list
// finds its place in the rest of the long list by doubling steps and a binary
// search, so the cost follows the short list, times the log of the gap, and
// not the hub's whole list for each of its edges.
inline std::int32_t galloping_intersection_size(NeighborList small, NeighborList large) {
    std::int32_t count = 0;
    std::size_t j = 0;  // every id of large before j is below the current id
    for (const std::int32_t x : small) {
        std::size_t probe = j;
        std::size_t step = 1;
        while (probe < large.size() && large[probe] < x) {
            j = probe + 1;
            probe += step;
            step *= 2;
        }
        const NodeId* search_end = large.begin() + std::min(probe, large.size());
        j = static_cast<std::size_t>(std::lower_bound(large.begin() + j, search_end, x) - large.begin());
        if (j == large.size()) break;
        if (large[j] == x) {
            ++count;
            ++j;
        }
    }
    return count;
}

// The number of bits set in both x[i] and y[i], over i < count. The
// processor's population count instruction is used where it has one: the
// portable builtin would call a library routine for every word.
inline std::int64_t common_bit_count_portable(const std::uint64_t* x, const std::uint64_t* y, std::size_t count) {
    std::int64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total += __builtin_popcountll(x[i] & y[i]);
    return total;
}

#if defined(__x86_64__)
#define ZYRT_HAS_POPCNT_VERSION 1
__attribute__((target("popcnt"))) inline std::int64_t common_bit_count_popcnt(const std::uint64_t* x,
                                                                              const std::uint64_t* y,
                                                                              std::size_t count) {
    std::int64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total += __builtin_popcountll(x[i] & y[i]);
    return total;
}
#endif

// Dense lists as bitsets: in a list without repeated ids the intersection is
// the number of ids in both, so one AND and a population count handle 64 ids
// at a time. A list gets a bitset when it is long, holds no repeated id and
// its bitset takes at most a quarter of a word per entry; words are aligned
// to multiples of 64 ids, so two bitsets meet word for word.
class DenseListBits {
public:
    static constexpr std::size_t kMinLength = 64;
    static constexpr std::size_t kEntriesPerWord = 4;

    explicit DenseListBits(const AdjacencyLists& lists) {
        for (std::size_t u = 0; u < lists.size(); ++u) {
            if (dense(lists[u])) {
                build(lists);
                return;
            }
        }
    }

    bool has(NodeId u) const { return !index_.empty() && index_[u] != kNone; }

    // |A ∩ B| for two lists that both have bitsets.
    std::int32_t intersection_size(NodeId u, NodeId v) const {
        const Bits& a = bits_[index_[u]];
        const Bits& b = bits_[index_[v]];
        const std::uint64_t first = std::max(a.first_word, b.first_word);
        const std::uint64_t end = std::min(a.first_word + a.word_count, b.first_word + b.word_count);
        if (first >= end) return 0;
        const std::uint64_t* x = words_.data() + a.start + (first - a.first_word);
        const std::uint64_t* y = words_.data() + b.start + (first - b.first_word);
        const auto words = static_cast<std::size_t>(end - first);
#ifdef ZYRT_HAS_POPCNT_VERSION
        if (has_popcnt_) return static_cast<std::int32_t>(common_bit_count_popcnt(x, y, words));
#endif
        return static_cast<std::int32_t>(common_bit_count_portable(x, y, words));
    }

    std::size_t bytes() const {
        return index_.capacity() * sizeof(std::uint32_t) + bits_.capacity() * sizeof(Bits) +
               words_.capacity() * sizeof(std::uint64_t);
    }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    struct Bits {
        std::uint64_t start;       // in words_
        std::uint64_t first_word;  // id / 64 of its first word
        std::uint64_t word_count;
    };

    static std::uint64_t word_count_of(NeighborList list) {
        return static_cast<std::uint64_t>(list[list.size() - 1]) / 64 - static_cast<std::uint64_t>(list[0]) / 64 + 1;
    }

    static bool dense(NeighborList list) {
        if (list.size() < kMinLength) return false;
        if (word_count_of(list) * kEntriesPerWord > list.size()) return false;
        for (std::size_t i = 1; i < list.size(); ++i)
            if (list[i] == list[i - 1]) return false;
        return true;
    }

    void build(const AdjacencyLists& lists) {
        index_.assign(lists.size(), kNone);
        std::uint64_t total = 0;
        for (std::size_t u = 0; u < lists.size(); ++u) {
            const NeighborList list = lists[u];
            if (!dense(list)) continue;
            index_[u] = static_cast<std::uint32_t>(bits_.size());
            bits_.push_back(Bits{total, static_cast<std::uint64_t>(list[0]) / 64, word_count_of(list)});
            total += bits_.back().word_count;
        }
        words_.assign(total, 0);
        for (std::size_t u = 0; u < lists.size(); ++u) {
            if (index_[u] == kNone) continue;
            const Bits& b = bits_[index_[u]];
            for (const NodeId id : lists[u]) {
                const std::uint64_t at = static_cast<std::uint64_t>(id) / 64 - b.first_word;
                words_[b.start + at] |= std::uint64_t{1} << (static_cast<std::uint64_t>(id) % 64);
            }
        }
    }

#ifdef ZYRT_HAS_POPCNT_VERSION
    bool has_popcnt_ = __builtin_cpu_supports("popcnt");
#endif
    std::vector<std::uint32_t> index_;  // per node: its entry in bits_, or kNone; empty when no list is dense
    std::vector<Bits> bits_;
    std::vector<std::uint64_t> words_;
};

}  // namespace zyrt
