#pragma once

// The codes of the similarity pass's (common, degree sum) pairs, made on any
// number of threads, and then renumbered into the pairs' ranks.
//
// Each member of the crew codes the pairs it counts with a SimilarityCoder
// of its own and writes the provisional code into both of the pair's
// entries. A pair within a small dense range (few common neighbours and a
// small degree sum, as most pairs of most graphs have) is its own code, its
// place in the range, and is marked in a bitmap. Any other pair gets a code
// from the coder's hash table, out of a run of codes that the coder takes
// from a counter all coders share: no two coders give one code to different
// pairs (though two may give one pair different codes).
//
// SimilarityRanks then sorts the distinct pairs that the coders met and maps
// each provisional code to its pair's rank among them, the pair's final code,
// which therefore does not depend on the threads or on who coded what; and
// gives the similarities by final code.
//
// Bounds: a coder holds a bitmap of the dense range (at most 32 KiB) and a
// hash table of at most 48 bytes per pair it met outside the range (12 a
// slot, at least a quarter of the slots full). The provisional codes number
// at most the dense range, the pairs coded and one run per coder, which
// stays below 2^32, and SimilarityRanks' map takes 4 bytes for each; its
// sort 16 bytes per pair a coder met.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "similarity_rows.hpp"

namespace zyrt {

// The dense range: common below commons and degree sum below sums. Made no
// larger than a quarter of the entries (so that small graphs hold no large
// bitmaps or maps).
struct DenseSimilarityRange {
    std::uint64_t commons = 0;
    std::uint64_t sums = 0;

    static DenseSimilarityRange for_entries(std::uint64_t entries);
    std::uint64_t size() const { return commons * sums; }
};

class SimilarityCoder {
public:
    // next_code: shared by all coders, starting at range.size().
    SimilarityCoder(const DenseSimilarityRange& range, std::atomic<std::uint64_t>& next_code);

    SimilarityCode code_of(std::uint64_t common, std::uint64_t degree_sum) {
        if (common < range_.commons && degree_sum < range_.sums) {
            const std::uint64_t place = degree_sum * range_.commons + common;
            dense_seen_[place / 64] |= std::uint64_t{1} << (place % 64);
            return static_cast<SimilarityCode>(place);
        }
        return hashed_code_of(degree_sum << 32 | common);
    }

    // The pairs met, each with its provisional code (dense ones last known
    // by their bits), in no particular order, added to pairs.
    struct CodedPair {
        std::uint64_t key;  // degree_sum << 32 | common: ordered by degree sum, then common
        SimilarityCode code;
    };
    void append_hashed(std::vector<CodedPair>& pairs) const;
    std::size_t hashed_count() const { return hashed_count_; }
    const std::vector<std::uint64_t>& dense_seen() const { return dense_seen_; }
    std::size_t bytes() const;

private:
    // No key has every bit set: a degree sum stays below 2^32 - 1.
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

    SimilarityCode hashed_code_of(std::uint64_t key);
    std::size_t home_of(std::uint64_t key) const {
        // The product's top bits, which every bit of the key moves.
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> (64 - bits_));
    }
    void grow();

    DenseSimilarityRange range_;
    std::atomic<std::uint64_t>* next_code_;
    std::vector<std::uint64_t> dense_seen_;
    unsigned bits_ = 0;
    std::vector<std::uint64_t> keys_;  // the hash table's slots, kEmpty where free
    std::vector<SimilarityCode> codes_;
    std::size_t hashed_count_ = 0;
    std::uint64_t run_next_ = 0;  // the coder's run of codes: [run_next_, run_end_)
    std::uint64_t run_end_ = 0;
};

class SimilarityRanks {
public:
    // Every pair that the coders met; code_count is the shared counter's end.
    SimilarityRanks(const std::vector<SimilarityCoder>& coders, const DenseSimilarityRange& range,
                    std::uint64_t code_count);

    SimilarityCode operator[](SimilarityCode provisional) const { return rank_of_code_[provisional]; }
    // The similarity of each distinct pair, by rank.
    const std::vector<double>& similarities() const { return similarities_; }
    std::vector<double> take_similarities() { return std::move(similarities_); }

private:
    std::vector<SimilarityCode> rank_of_code_;
    std::vector<double> similarities_;
};

}  // namespace zyrt
