#pragma once

// TextIdMap: dense ids 0, 1, 2, ... for text labels (byte strings), in order
// of first insertion.
//
// Invariants:
// - labels_[id] holds the label with that id; ids are never reused or changed.
// - slots_ is an open-addressing table with linear probing whose capacity is a
//   power of two at least twice the number of labels. A used slot holds its
//   label's id, length and offset in labels_.bytes, and 16 bits of its hash
//   (which settle most mismatches before the bytes are compared), so that a
//   lookup reads one slot and the bytes of the label it finds there.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "text_labels.hpp"

namespace zyrt::io {

// A 64-bit hash of a byte string, eight bytes at a time.
inline std::uint64_t hash_bytes(std::string_view text) {
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ULL;
    std::uint64_t h = text.size() * multiplier;
    const char* p = text.data();
    std::size_t left = text.size();
    for (; left >= 8; p += 8, left -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * multiplier;
        h ^= h >> 29;
    }
    if (left > 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, left);
        h = (h ^ word) * multiplier;
    }
    // The finaliser of MurmurHash3, so that every input bit reaches the top bits.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}

class TextIdMap {
public:
    static constexpr std::uint32_t absent_ = std::numeric_limits<std::uint32_t>::max();

    // The label's id, giving it the next one if it is new.
    std::uint32_t id_of(std::string_view label) { return id_of(label, hash_bytes(label)); }

    // The ids of labels[0 .. count), given to out one by one in order. Faster
    // than id_of one label at a time: the slot of a label a little further on
    // is fetched early, and the bytes of the label in the slot of one nearer.
    template <typename Out>
    void ids_of(const std::string_view* labels, std::size_t count, Out&& out) {
        constexpr std::size_t ahead = 8;
        hashes_.resize(count);
        for (std::size_t i = 0; i < count && i < 2 * ahead; ++i) hashes_[i] = hash_bytes(labels[i]);
        for (std::size_t i = 0; i < count; ++i) {
            reserve_one();
            if (i + 2 * ahead < count) {
                hashes_[i + 2 * ahead] = hash_bytes(labels[i + 2 * ahead]);
                prefetch(&slots_[hashes_[i + 2 * ahead] & (slots_.size() - 1)]);
            }
            if (i + ahead < count) {
                const Slot& home = slots_[hashes_[i + ahead] & (slots_.size() - 1)];
                if (home.id != absent_) prefetch(stored_bytes(home));
            }
            out(id_of(labels[i], hashes_[i]));
        }
    }

    std::size_t size() const { return labels_.size(); }
    const TextLabels& labels() const { return labels_; }
    TextLabels take_labels() { return std::move(labels_); }

private:
    static constexpr std::uint64_t offset_mask = (std::uint64_t{1} << 48) - 1;

    struct Slot {
        std::uint64_t offset_and_tag;  // offset in the lower 48 bits, hash bits in the upper 16
        std::uint32_t length;
        std::uint32_t id;  // absent_ for an empty slot
    };

    static std::uint64_t tag_of(std::uint64_t hash) { return hash & ~offset_mask; }
    const char* stored_bytes(const Slot& slot) const {
        return labels_.bytes.data() + (slot.offset_and_tag & offset_mask);
    }

    static void prefetch(const void* address) {
#if defined(__GNUC__)
        __builtin_prefetch(address);
#else
        (void)address;
#endif
    }

    void reserve_one() {
        if (2 * (labels_.size() + 1) > slots_.size()) rehash();
    }

    std::uint32_t id_of(std::string_view label, std::uint64_t hash) {
        reserve_one();
        const std::size_t mask = slots_.size() - 1;
        const std::uint64_t tag = tag_of(hash);
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.id == absent_) return add(slot, label, tag);
            if ((slot.offset_and_tag & ~offset_mask) == tag && slot.length == label.size() &&
                std::memcmp(stored_bytes(slot), label.data(), label.size()) == 0)
                return slot.id;
        }
    }

    std::uint32_t add(Slot& slot, std::string_view label, std::uint64_t tag) {
        if (labels_.size() >= absent_ || label.size() > std::numeric_limits<std::uint32_t>::max() ||
            labels_.bytes.size() > offset_mask)
            throw std::length_error("more labels than this table can number");
        slot = {labels_.bytes.size() | tag, static_cast<std::uint32_t>(label.size()),
                static_cast<std::uint32_t>(labels_.size())};
        labels_.push_back(label);
        return slot.id;
    }

    void rehash() {
        const std::size_t capacity = slots_.empty() ? 64 : slots_.size() * 2;
        slots_.assign(capacity, Slot{0, 0, absent_});
        const std::size_t mask = capacity - 1;
        for (std::uint32_t id = 0; id < labels_.size(); ++id) {
            const std::string_view label = labels_[id];
            const std::uint64_t hash = hash_bytes(label);
            std::size_t i = hash & mask;
            while (slots_[i].id != absent_) i = (i + 1) & mask;
            slots_[i] = {labels_.offsets[id] | tag_of(hash), static_cast<std::uint32_t>(label.size()), id};
        }
    }

    TextLabels labels_;
    std::vector<Slot> slots_;
    std::vector<std::uint64_t> hashes_;  // of a batch given to ids_of
};

}  // namespace zyrt::io
