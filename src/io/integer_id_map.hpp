#pragma once

// IntegerIdMap: dense ids 0, 1, 2, ... for 64-bit integer labels, in order of
// first insertion.
//
// Invariants:
// - labels_[id] is the label with that id; ids are never reused or changed.
// - A label in [0, table_limit) is found through table_: table_[label] is its
//   id, or absent_ (table_ grows on demand, never past table_limit entries).
// - Every other label is in slots_, an open-addressing table with linear
//   probing whose capacity is a power of two at least twice its count; a
//   label's first slot is the top bits of its hash, fast or keyed (see
//   label_hashing.hpp, which keeps the lookups linear whatever the labels).
// The direct table is what makes the common case fast (labels that are small
// non-negative numbers, as node ids in files usually are); the hash table
// takes the rest without the direct table's memory.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "label_hashing.hpp"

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
    // Labels of any integer type that int64 holds, read as they are.
    template <typename Label, typename Out>
    void ids_of(const Label* labels, std::size_t count, Out&& out) {
        constexpr std::size_t ahead = 16;
        for (std::size_t i = 0; i < count; ++i) {
            if (i + ahead < count) prefetch(labels[i + ahead]);
            out(id_of(labels[i]));
        }
    }

    std::size_t size() const { return labels_.size(); }
    const std::vector<std::int64_t>& labels() const { return labels_; }
    std::vector<std::int64_t> take_labels() { return std::move(labels_); }

    // The slots visited so far, by lookups and by placing labels again.
    std::uint64_t slot_visits() const { return slot_visits_; }
    bool keyed() const { return hash_.keyed(); }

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
            __builtin_prefetch(&slots_[slot_of(label)]);
#else
        (void)label;
#endif
    }

    std::size_t slot_of(std::int64_t label) const { return static_cast<std::size_t>(hash_(label) >> shift_); }

    std::uint32_t id_in_slots(std::int64_t label) {
        if (2 * (slot_count_ + 1) > slots_.size()) place_again(slots_.empty() ? 64 : slots_.size() * 2);
        budget_.count_lookup();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = slot_of(label);; i = (i + 1) & mask) {
            ++slot_visits_;
            Slot& slot = slots_[i];
            if (slot.id == absent_) {
                slot = {label, add(label)};
                ++slot_count_;
                return slot.id;
            }
            if (slot.label == label) return slot.id;
            if (!budget_.count_visit()) return id_under_a_new_key(label);
        }
    }

    // Out of line, so that the lookup above stays small enough to inline.
    ZYRT_NOINLINE std::uint32_t id_under_a_new_key(std::int64_t label) {
        take_random_key();
        return id_in_slots(label);
    }

    void take_random_key() {
        hash_.take_random_key();
        budget_.restart();
        place_again(slots_.size());
    }

    // Every label placed again in a table of this capacity, under a random
    // key if they collide under the hash in use.
    void place_again(std::size_t capacity) {
        const std::vector<Slot> old = std::move(slots_);
        shift_ = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
        while (!placed(old, capacity)) hash_.take_random_key();
    }

    // False, leaving the table unfinished, when placing costs more visits
    // than lookups may.
    bool placed(const std::vector<Slot>& old, std::size_t capacity) {
        slots_.assign(capacity, Slot{0, absent_});
        const std::size_t mask = capacity - 1;
        ProbeBudget budget;
        for (const Slot& slot : old) {
            if (slot.id == absent_) continue;
            budget.count_lookup();
            std::size_t i = slot_of(slot.label);
            for (++slot_visits_; slots_[i].id != absent_; ++slot_visits_) {
                if (!budget.count_visit()) return false;
                i = (i + 1) & mask;
            }
            slots_[i] = slot;
        }
        return true;
    }

    std::uint64_t table_limit_;
    std::vector<std::uint32_t> table_;
    std::vector<Slot> slots_;
    std::size_t slot_count_ = 0;
    unsigned shift_ = 64;
    LabelHash hash_;
    ProbeBudget budget_;
    std::uint64_t slot_visits_ = 0;
    std::vector<std::int64_t> labels_;
};

}  // namespace zyrt::io
