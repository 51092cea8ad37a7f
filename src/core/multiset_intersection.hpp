#pragma once

// Size of the multiset intersection of two neighbour lists: an id counts as
// often as the smaller of its two counts. This is the common-neighbour count
// of an edge. Lists come as ascending distinct ids, each with its copies
// (adjacency.hpp), so every way below costs what the distinct entries cost,
// whatever the copies. Where at most one of the two lists has an id with
// more than one copy, the count is the number of ids the two share, and the
// copies need not be read. One list is marked as bits and the other walked,
// or both are dense bitsets.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "adjacency.hpp"

namespace zyrt {

// With list A marked as bits (bit x of bits_of_a set when A holds x): the
// number of ids of B that A holds, and the number of ids of B below `bound`
// (where B holds bound, its position there: the walk that counts finds it
// too, with no search of B). Every id of B is looked up on its own, with no
// chain of data-dependent steps as in a merge walk.
struct MarkedCount {
    std::int32_t shared;
    std::size_t below;
};

inline MarkedCount bit_marked_intersection_and_rank(const std::vector<std::uint64_t>& bits_of_a, NeighborList b,
                                                    NodeId bound) {
    std::int32_t count = 0;
    std::size_t below = 0;
    for (const NodeId x : b) {
        const auto id = static_cast<std::uint64_t>(x);
        count += static_cast<std::int32_t>((bits_of_a[id / 64] >> (id % 64)) & 1u);
        below += static_cast<std::size_t>(x < bound);
    }
    return {count, below};
}

// The same for two lists that both have ids with several copies, with A's
// ids that have several copies marked too (in copied_bits_of_a): every
// shared id counts once, and one that has several copies in both lists the
// smaller number of copies, A's found by a search of A. Only that rarer case
// branches.
inline std::int32_t bit_marked_intersection_size(const std::vector<std::uint64_t>& bits_of_a,
                                                 const std::vector<std::uint64_t>& copied_bits_of_a, NeighborList a,
                                                 ListCopies copies_a, NeighborList b, ListCopies copies_b) {
    std::int32_t count = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
        const auto id = static_cast<std::uint64_t>(b[j]);
        count += static_cast<std::int32_t>((bits_of_a[id / 64] >> (id % 64)) & 1u);
        // Both tests are taken, without a branch between them.
        const auto copied_in_a = static_cast<unsigned>((copied_bits_of_a[id / 64] >> (id % 64)) & 1u);
        if ((static_cast<unsigned>(copies_b.several(j)) & copied_in_a) != 0)
            count += static_cast<std::int32_t>(std::min(copies_b[j], copies_a[position_in_list(a, b[j])])) - 1;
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

// Dense lists as bitsets: one AND and a population count count 64 shared ids
// at a time, which is the intersection wherever at most one of the two lists
// has ids with several copies. A list gets a bitset when it is long, holds no
// id twice and its bitset takes at most a quarter of a word per entry; words
// are aligned to multiples of 64 ids, so two bitsets meet word for word.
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

    // The number of ids shared by two lists that both have bitsets.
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
