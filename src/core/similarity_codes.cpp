/*
 * Gives each pair of common-neighbour count and degree sum a code, and then a rank. A coder marks
 * pairs inside the dense range in a bitmap, where a bit's place is also its code. Keys passed to
 * hashed_code_of go into a private open-addressing table instead, and their codes come in runs
 * from a shared atomic counter, so no two coders hand out the same code. SimilarityRanks merges
 * all coders' bitmaps and hashed pairs, sorts them by key, and maps every code to its key's
 * similarity index. A key coded by several coders therefore gets one rank.
 */
#include "similarity_codes.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "memory_budget.hpp"

namespace zyrt {

namespace {

constexpr std::uint64_t kDenseCommons = 64;
constexpr std::uint64_t kMostDenseSums = 4096;  // with kDenseCommons, a bitmap of 32 KiB
constexpr unsigned kFirstBits = 8;
// The codes a coder takes from the shared counter at once.
constexpr std::uint64_t kCodeRun = 1024;

// The degree sum goes in the high half and the count in the low 32 bits, so sorting keys orders
// them by degree sum first and count second. The count must fit in 32 bits.
std::uint64_t key_of(std::uint64_t common, std::uint64_t degree_sum) { return degree_sum << 32 | common; }

}  // namespace

DenseSimilarityRange DenseSimilarityRange::for_entries(std::uint64_t entries) {
    // A quarter of the entries at most, so that the range's map of codes
    // takes at most a byte an entry.
    const std::uint64_t sums = std::min(kMostDenseSums, entries / 4 / kDenseCommons);
    // Example: 1,000,000 entries give 1,000,000 / 4 / 64 = 3906 sums. Fewer than 256 entries give
    // 0 sums and so an empty range.
    return sums == 0 ? DenseSimilarityRange{} : DenseSimilarityRange{kDenseCommons, sums};
}

SimilarityCoder::SimilarityCoder(const DenseSimilarityRange& range, std::atomic<std::uint64_t>& next_code)
    : range_(range), next_code_(&next_code), dense_seen_((range.size() + 63) / 64, 0) {}

SimilarityCode SimilarityCoder::hashed_code_of(std::uint64_t key) {
    if (keys_.empty()) {
        bits_ = kFirstBits;
        keys_.assign(std::size_t{1} << bits_, kEmpty);
        codes_.assign(keys_.size(), 0);
    }
    const std::size_t mask = keys_.size() - 1;
    std::size_t at = home_of(key);
    while (keys_[at] != key && keys_[at] != kEmpty) at = (at + 1) & mask;
    if (keys_[at] == key) return codes_[at];
    // Codes are taken kCodeRun at a time, so the shared counter is touched once per 1024 new keys.
    // Codes left over in a coder's last run stay unused, so codes are not contiguous.
    if (run_next_ == run_end_) {
        run_next_ = next_code_->fetch_add(kCodeRun, std::memory_order_relaxed);
        run_end_ = run_next_ + kCodeRun;
    }
    const auto code = static_cast<SimilarityCode>(run_next_++);
    keys_[at] = key;
    codes_[at] = code;
    ++hashed_count_;
    if (2 * hashed_count_ > keys_.size()) grow();
    return code;
}

void SimilarityCoder::grow() {
    ++bits_;
    std::vector<std::uint64_t> keys(2 * keys_.size(), kEmpty);
    std::vector<SimilarityCode> codes(keys.size(), 0);
    // The old arrays move into the locals. Keys in the table are distinct, so reinsertion only has
    // to find an empty slot.
    std::swap(keys, keys_);
    std::swap(codes, codes_);
    const std::size_t mask = keys_.size() - 1;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == kEmpty) continue;
        std::size_t at = home_of(keys[i]);
        while (keys_[at] != kEmpty) at = (at + 1) & mask;
        keys_[at] = keys[i];
        codes_[at] = codes[i];
    }
}

void SimilarityCoder::append_hashed(std::vector<CodedPair>& pairs) const {
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] != kEmpty) pairs.push_back({keys_[i], codes_[i]});
}

std::size_t SimilarityCoder::bytes() const {
    return dense_seen_.capacity() * sizeof(std::uint64_t) + keys_.capacity() * sizeof(std::uint64_t) +
           codes_.capacity() * sizeof(SimilarityCode);
}

SimilarityRanks::SimilarityRanks(const std::vector<SimilarityCoder>& coders, const DenseSimilarityRange& range,
                                 std::uint64_t code_count) {
    std::vector<std::uint64_t> dense_seen((range.size() + 63) / 64, 0);
    std::size_t hashed = 0;
    for (const SimilarityCoder& coder : coders) {
        for (std::size_t word = 0; word < dense_seen.size(); ++word) dense_seen[word] |= coder.dense_seen()[word];
        // A key hashed by several coders is counted once per coder, so this total can exceed the
        // distinct hashed keys, making the memory check an upper bound.
        hashed += coder.hashed_count();
    }
    std::size_t dense = 0;
    for (const std::uint64_t word : dense_seen) dense += static_cast<std::size_t>(__builtin_popcountll(word));
    check_memory_for("the codes of " + std::to_string(dense + hashed) + " similarities",
                     (dense + hashed) * (sizeof(SimilarityCoder::CodedPair) + sizeof(double)) +
                         code_count * sizeof(SimilarityCode));

    std::vector<SimilarityCoder::CodedPair> pairs;
    pairs.reserve(dense + hashed);
    for (std::size_t word = 0; word < dense_seen.size(); ++word) {
        // Clearing the lowest set bit each turn visits the set bits in ascending order. Example
        // with commons 64: place 130 decodes to count 130 % 64 = 2 and sum 130 / 64 = 2.
        for (std::uint64_t bits = dense_seen[word]; bits != 0; bits &= bits - 1) {
            const std::uint64_t place = word * 64 + static_cast<std::uint64_t>(__builtin_ctzll(bits));
            pairs.push_back({key_of(place % range.commons, place / range.commons), static_cast<SimilarityCode>(place)});
        }
    }
    for (const SimilarityCoder& coder : coders) coder.append_hashed(pairs);
    std::sort(pairs.begin(), pairs.end(),
              [](const SimilarityCoder::CodedPair& a, const SimilarityCoder::CodedPair& b) { return a.key < b.key; });

    rank_of_code_.resize(code_count);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // After the sort, equal keys are adjacent. Each new key appends one similarity, so a rank
        // is the key's position among distinct keys, and every code for that key gets the same
        // rank.
        if (i == 0 || pairs[i].key != pairs[i - 1].key) {
            const std::uint64_t key = pairs[i].key;
            similarities_.push_back(similarity_of(key & 0xFFFFFFFFu, key >> 32));
        }
        rank_of_code_[pairs[i].code] = static_cast<SimilarityCode>(similarities_.size() - 1);
    }
    similarities_.shrink_to_fit();
}

}  // namespace zyrt
