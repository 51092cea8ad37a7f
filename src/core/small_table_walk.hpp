#pragma once

// SmallTableWalk: the walk order of a new IntHashMap after a few distinct
// keys have been inserted, found without the map. It follows the map's rules
// step for step (the same bucket counts, links, slots and rebuilds; see
// int_hash_map.hpp) on small fixed arrays, for up to kMaxKeys keys, so that a
// vote table's tie-break costs a few dozen steps instead of a map's
// allocations and divisions by a variable count.
//
// With one or two keys no simulation is needed: two keys always walk the
// later one first (it either opens the list or goes to the front of the first
// key's run).

#include <cstddef>
#include <cstdint>

namespace zyrt {

class SmallTableWalk {
public:
    using Key = std::int32_t;
    // A table grows on its 1st, 3rd, 6th, 12th and 24th key, to 2, 5, 11, 23
    // and 47 buckets; 23 keys leave it at 23 buckets.
    static constexpr std::size_t kMaxKeys = 23;

    // keys: distinct, in the order of their insertion into a new table;
    // count <= kMaxKeys.
    SmallTableWalk(const Key* keys, std::size_t count) : keys_(keys) {
        for (std::size_t added = 0; added < count; ++added) insert(static_cast<Link>(added));
    }

    // The index (into keys) of the first entry of the walk, and of the entry
    // after the one at index at; kEnd after the last.
    static constexpr std::uint8_t kEnd = 0xFF;
    std::uint8_t front() const { return front_; }
    std::uint8_t next(std::uint8_t at) const { return next_[at]; }

    // The first key of the walk for which pick(key) holds; -1 when none does.
    template <typename Pick>
    static Key first_picked(const Key* keys, std::size_t count, Pick pick) {
        if (count <= 2) {
            for (std::size_t i = count; i-- > 0;)
                if (pick(keys[i])) return keys[i];
            return -1;
        }
        const SmallTableWalk walk(keys, count);
        for (std::uint8_t at = walk.front(); at != kEnd; at = walk.next(at))
            if (pick(keys[at])) return keys[at];
        return -1;
    }

private:
    using Link = std::uint8_t;
    static constexpr Link kNone = kEnd;   // no entry; also an empty slot
    static constexpr Link kAnchor = 0xFE;  // a slot that refers to the front anchor

    // The divisor is a constant in each branch, so no division instruction runs.
    static std::uint32_t bucket_of(Key key, std::uint32_t bucket_count) {
        const auto hash = static_cast<std::uint64_t>(static_cast<std::int64_t>(key));
        switch (bucket_count) {
            case 2: return static_cast<std::uint32_t>(hash % 2);
            case 5: return static_cast<std::uint32_t>(hash % 5);
            case 11: return static_cast<std::uint32_t>(hash % 11);
            default: return static_cast<std::uint32_t>(hash % 23);
        }
    }
    std::uint32_t bucket(Link entry) const { return bucket_of(keys_[entry], bucket_count_); }

    Link next_of(Link predecessor) const { return predecessor == kAnchor ? front_ : next_[predecessor]; }
    void set_next(Link predecessor, Link entry) {
        if (predecessor == kAnchor)
            front_ = entry;
        else
            next_[predecessor] = entry;
    }

    void insert(Link added) {
        // Below 2^24 entries the single-precision growth test is size + 1 > bucket_count.
        if (bucket_count_ == 0 || added + 1u > bucket_count_) rebuild(bucket_count_ == 0 ? 2 : 2 * bucket_count_ + 1);
        const std::uint32_t b = bucket(added);
        const Link predecessor = slots_[b];
        if (predecessor == kNone) {
            next_[added] = front_;
            if (front_ != kNone) slots_[bucket(front_)] = added;
            front_ = added;
            slots_[b] = kAnchor;
        } else {
            next_[added] = next_of(predecessor);
            set_next(predecessor, added);
        }
    }

    // 2 * count + 1 is prime for 2, 5 and 11, so it is the next count.
    void rebuild(std::uint32_t new_count) {
        for (std::uint32_t b = 0; b < new_count; ++b) slots_[b] = kNone;
        bucket_count_ = new_count;
        if (front_ == kNone) return;
        Link current = front_;
        std::uint32_t current_bucket = bucket(current);
        slots_[current_bucket] = kAnchor;
        for (Link following = next_[current]; following != kNone; following = next_[current]) {
            const std::uint32_t b = bucket(following);
            if (b == current_bucket) {
                current = following;
            } else if (slots_[b] == kNone) {
                slots_[b] = current;
                current = following;
                current_bucket = b;
            } else {
                next_[current] = next_[following];
                const Link predecessor = slots_[b];
                next_[following] = next_of(predecessor);
                set_next(predecessor, following);
            }
        }
    }

    const Key* keys_;
    Link next_[kMaxKeys] = {};
    Link slots_[kMaxKeys] = {};
    Link front_ = kNone;
    std::uint32_t bucket_count_ = 0;
};

}  // namespace zyrt
