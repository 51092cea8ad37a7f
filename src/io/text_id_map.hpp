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
//   lookup reads one slot and the bytes of the label it finds there. The
//   hash is fast or keyed (see label_hashing.hpp, which keeps the lookups
//   linear whatever the labels).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "label_hashing.hpp"
#include "text_labels.hpp"

namespace zyrt::io {

class TextIdMap {
public:
    static constexpr std::uint32_t absent_ = std::numeric_limits<std::uint32_t>::max();

    // The label's id, giving it the next one if it is new.
    std::uint32_t id_of(std::string_view label) {
        reserve_one();
        return id_of(label, hash_(label));
    }

    // The ids of labels[0 .. count), given to out one by one in order. Faster
    // than id_of one label at a time: the slot of a label a little further on
    // is fetched early, and the bytes of the label in the slot of one nearer.
    template <typename Out>
    void ids_of(const std::string_view* labels, std::size_t count, Out&& out) {
        constexpr std::size_t ahead = 8;
        hashes_.resize(count);
        std::uint32_t hashes_version = hash_.version();
        for (std::size_t i = 0; i < count && i < 2 * ahead; ++i) hashes_[i] = hash_(labels[i]);
        for (std::size_t i = 0; i < count; ++i) {
            reserve_one();
            if (hash_.version() != hashes_version) {  // the hashes taken ahead are under another key
                for (std::size_t j = i; j < count && j < i + 2 * ahead; ++j) hashes_[j] = hash_(labels[j]);
                hashes_version = hash_.version();
            }
            if (i + 2 * ahead < count) {
                hashes_[i + 2 * ahead] = hash_(labels[i + 2 * ahead]);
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

    // The slots visited so far, by lookups and by placing labels again.
    std::uint64_t slot_visits() const { return slot_visits_; }
    bool keyed() const { return hash_.keyed(); }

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
        if (2 * (labels_.size() + 1) > slots_.size()) place_again(slots_.empty() ? 64 : slots_.size() * 2);
    }

    // With room for one more label, and the label's hash under the key in use.
    std::uint32_t id_of(std::string_view label, std::uint64_t hash) {
        budget_.count_lookup();
        const std::size_t mask = slots_.size() - 1;
        const std::uint64_t tag = tag_of(hash);
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            ++slot_visits_;
            Slot& slot = slots_[i];
            if (slot.id == absent_) return add(slot, label, tag);
            if ((slot.offset_and_tag & ~offset_mask) == tag && slot.length == label.size() &&
                std::memcmp(stored_bytes(slot), label.data(), label.size()) == 0)
                return slot.id;
            if (!budget_.count_visit()) return id_under_a_new_key(label);
        }
    }

    // Out of line, so that the lookup above stays small enough to inline.
    ZYRT_NOINLINE std::uint32_t id_under_a_new_key(std::string_view label) {
        take_random_key();
        return id_of(label, hash_(label));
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

    void take_random_key() {
        hash_.take_random_key();
        budget_.restart();
        place_again(slots_.size());
    }

    // Every label placed again in a table of this capacity, under a random
    // key if they collide under the hash in use.
    void place_again(std::size_t capacity) {
        while (!placed(capacity)) hash_.take_random_key();
    }

    // False, leaving the table unfinished, when placing costs more visits
    // than lookups may.
    bool placed(std::size_t capacity) {
        slots_.assign(capacity, Slot{0, 0, absent_});
        const std::size_t mask = capacity - 1;
        ProbeBudget budget;
        for (std::uint32_t id = 0; id < labels_.size(); ++id) {
            budget.count_lookup();
            const std::string_view label = labels_[id];
            const std::uint64_t hash = hash_(label);
            std::size_t i = hash & mask;
            for (++slot_visits_; slots_[i].id != absent_; ++slot_visits_) {
                if (!budget.count_visit()) return false;
                i = (i + 1) & mask;
            }
            slots_[i] = {labels_.offsets[id] | tag_of(hash), static_cast<std::uint32_t>(label.size()), id};
        }
        return true;
    }

    TextLabels labels_;
    std::vector<Slot> slots_;
    std::vector<std::uint64_t> hashes_;  // of a batch given to ids_of
    LabelHash hash_;
    ProbeBudget budget_;
    std::uint64_t slot_visits_ = 0;
};

}  // namespace zyrt::io
