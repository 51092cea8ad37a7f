#pragma once

// IntegerIdMap: dense ids 0, 1, 2, ... for 64-bit integer labels, in order of
// first insertion.
//
// Invariants:
// - labels_[id] is the label with that id; ids are never reused or changed.
// - A label in [0, table_limit) is found through table_: table_[label] is its
//   id, or absent_ (table_ grows on demand, never past table_limit entries).
// - Every other label is in slots_, an open-addressing table with linear
//   probing whose capacity is a power of two at least twice its count.
// The direct table is what makes the common case fast (labels that are small
// non-negative numbers, as node ids in files usually are); the hash table
// takes the rest without the direct table's memory.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace zyrt::io {

class IntegerIdMap {
public:
    static constexpr std::uint32_t absent_ = std::numeric_limits<std::uint32_t>::max();

    explicit IntegerIdMap(std::uint64_t table_limit) : table_limit_(table_limit) {}

    // The label's id, giving it the next one if it is new.
    std::uint32_t id_of(std::int64_t label) {
        if (label >= 0 && static_cast<std::uint64_t>(label) < table_.size()) {
            std::uint32_t& id = table_[static_cast<std::size_t>(label)];
            if (id == absent_) id = add(label);
            return id;
        }
        return id_elsewhere(label);
    }

    // The ids of labels[0 .. count), given to out one by one in order. Faster
    // than id_of one label at a time: the lookups of the labels a little
    // further on are started early, so that their cache misses overlap.
    template <typename Out>
    void ids_of(const std::int64_t* labels, std::size_t count, Out&& out) {
        constexpr std::size_t ahead = 16;
        for (std::size_t i = 0; i < count; ++i) {
            if (i + ahead < count) prefetch(labels[i + ahead]);
            out(id_of(labels[i]));
        }
    }

    std::size_t size() const { return labels_.size(); }
    const std::vector<std::int64_t>& labels() const { return labels_; }
    std::vector<std::int64_t> take_labels() { return std::move(labels_); }

private:
    struct Slot {
        std::int64_t label;
        std::uint32_t id;  // absent_ for an empty slot
    };

    // A label not in the direct table as it is: in it once grown, or in the slots.
    std::uint32_t id_elsewhere(std::int64_t label) {
        if (label >= 0 && static_cast<std::uint64_t>(label) < table_limit_) {
            grow_table(static_cast<std::size_t>(label));
            return id_of(label);
        }
        return id_in_slots(label);
    }

    std::uint32_t add(std::int64_t label) {
        if (labels_.size() >= absent_) throw std::length_error("more distinct labels than 32-bit ids can number");
        labels_.push_back(label);
        return static_cast<std::uint32_t>(labels_.size() - 1);
    }

    void grow_table(std::size_t index) {
        std::size_t size = table_.empty() ? 1024 : table_.size() * 2;
        if (size <= index) size = index + 1;
        if (size > table_limit_) size = static_cast<std::size_t>(table_limit_);
        table_.resize(size, absent_);
    }

    void prefetch(std::int64_t label) const {
#if defined(__GNUC__)
        if (label >= 0 && static_cast<std::uint64_t>(label) < table_.size())
            __builtin_prefetch(&table_[static_cast<std::size_t>(label)]);
        else if (!slots_.empty())
            __builtin_prefetch(&slots_[hash(label, shift_)]);
#else
        (void)label;
#endif
    }

    static std::size_t hash(std::int64_t label, unsigned shift) {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(label) * 0x9E3779B97F4A7C15ULL) >> shift);
    }

    std::uint32_t id_in_slots(std::int64_t label) {
        if (2 * (slot_count_ + 1) > slots_.size()) rehash();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash(label, shift_);; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.id == absent_) {
                slot = {label, add(label)};
                ++slot_count_;
                return slot.id;
            }
            if (slot.label == label) return slot.id;
        }
    }

    void rehash() {
        std::vector<Slot> old = std::move(slots_);
        const std::size_t capacity = old.empty() ? 64 : old.size() * 2;
        slots_.assign(capacity, Slot{0, absent_});
        shift_ = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
        const std::size_t mask = capacity - 1;
        for (const Slot& slot : old) {
            if (slot.id == absent_) continue;
            std::size_t i = hash(slot.label, shift_);
            while (slots_[i].id != absent_) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::uint64_t table_limit_;
    std::vector<std::uint32_t> table_;
    std::vector<Slot> slots_;
    std::size_t slot_count_ = 0;
    unsigned shift_ = 64;
    std::vector<std::int64_t> labels_;
};

}  // namespace zyrt::io
