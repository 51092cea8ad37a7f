#pragma once

// SimilarityMap: one node's edge similarities, neighbour id -> double, found
// by hashing the id into a small open-addressing index.
//
// The keys are fixed when the map is made: the distinct ids of the node's
// sorted adjacency list. Entries are stored in that ascending order, so code
// that walks the adjacency list can read each similarity in step with it
// (advance one entry whenever the id changes) instead of searching for it.
// Nothing can be added or removed later; only values change, while the model
// is being built.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zyrt {

class SimilarityMap {
public:
    using Key = std::int32_t;
    using Entry = std::pair<Key, double>;
    using const_iterator = const Entry*;
    using iterator = Entry*;

    SimilarityMap() = default;

    // One entry per distinct id of sorted_ids (ascending, repeats allowed),
    // each with the value 0.0.
    explicit SimilarityMap(const std::vector<Key>& sorted_ids) {
        if (sorted_ids.empty()) return;
        std::size_t distinct = 1;
        for (std::size_t i = 1; i < sorted_ids.size(); ++i) distinct += sorted_ids[i] != sorted_ids[i - 1];
        entries_.reserve(distinct);
        for (std::size_t i = 0; i < sorted_ids.size(); ++i)
            if (i == 0 || sorted_ids[i] != sorted_ids[i - 1]) entries_.emplace_back(sorted_ids[i], 0.0);
        build_index();
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Entries in ascending key order.
    const_iterator begin() const { return entries_.data(); }
    const_iterator end() const { return entries_.data() + entries_.size(); }
    iterator begin() { return entries_.data(); }
    iterator end() { return entries_.data() + entries_.size(); }

    const_iterator find(Key key) const { return begin() + position_of(key); }
    iterator find(Key key) { return entries_.data() + position_of(key); }

private:
    // A slot holds an entry's position plus one; 0 marks an empty slot.
    using Slot = std::uint32_t;

    // Fibonacci hashing spreads runs of consecutive ids over the index.
    std::size_t home_slot(Key key) const {
        return static_cast<std::size_t>((static_cast<std::uint32_t>(key) * 0x9E3779B1u) >> shift_);
    }

    // The position of key's entry, or size() when the key is absent.
    std::size_t position_of(Key key) const {
        if (entries_.empty()) return 0;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = home_slot(key);; at = (at + 1) & mask) {
            const Slot slot = slots_[at];
            if (slot == 0) return entries_.size();
            if (entries_[slot - 1].first == key) return slot - 1;
        }
    }

    // At most three quarters of the slots are used, so every probe sequence
    // reaches an empty slot and stays short.
    void build_index() {
        std::size_t slot_count = 2;
        unsigned bits = 1;
        while (slot_count * 3 < entries_.size() * 4) {
            slot_count *= 2;
            ++bits;
        }
        shift_ = 32 - bits;
        slots_.assign(slot_count, 0);
        const std::size_t mask = slot_count - 1;
        for (std::size_t position = 0; position < entries_.size(); ++position) {
            std::size_t at = home_slot(entries_[position].first);
            while (slots_[at] != 0) at = (at + 1) & mask;
            slots_[at] = static_cast<Slot>(position + 1);
        }
    }

    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
    unsigned shift_ = 31;
};

}  // namespace zyrt
