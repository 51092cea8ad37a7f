#pragma once

// TextIdMap: dense ids 0, 1, 2, ... for text labels (byte strings), in order
// of first insertion.
//
// Invariants:
// - labels_[id] holds the label with that id; ids are never reused or changed.
// - slots_ is an open-addressing table with linear probing whose capacity is a
//   power of two at least twice the number of labels; each used slot holds an
//   id and the upper half of its label's hash, which settles most mismatches
//   before the bytes are compared.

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
    std::uint32_t id_of(std::string_view label) {
        if (2 * (labels_.size() + 1) > slots_.size()) rehash();
        const std::uint64_t h = hash_bytes(label);
        const auto tag = static_cast<std::uint32_t>(h >> 32);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.id == absent_) {
                if (labels_.size() >= absent_) throw std::length_error("more distinct labels than 32-bit ids can number");
                slot = {static_cast<std::uint32_t>(labels_.size()), tag};
                labels_.push_back(label);
                return slot.id;
            }
            if (slot.tag == tag && labels_[slot.id] == label) return slot.id;
        }
    }

    std::size_t size() const { return labels_.size(); }
    const TextLabels& labels() const { return labels_; }
    TextLabels take_labels() { return std::move(labels_); }

private:
    struct Slot {
        std::uint32_t id;  // absent_ for an empty slot
        std::uint32_t tag;
    };

    void rehash() {
        const std::size_t capacity = slots_.empty() ? 64 : slots_.size() * 2;
        slots_.assign(capacity, Slot{absent_, 0});
        const std::size_t mask = capacity - 1;
        for (std::uint32_t id = 0; id < labels_.size(); ++id) {
            const std::uint64_t h = hash_bytes(labels_[id]);
            std::size_t i = static_cast<std::size_t>(h) & mask;
            while (slots_[i].id != absent_) i = (i + 1) & mask;
            slots_[i] = {id, static_cast<std::uint32_t>(h >> 32)};
        }
    }

    TextLabels labels_;
    std::vector<Slot> slots_;
};

}  // namespace zyrt::io
