#pragma once

// IntHashMap: a chained hash map with signed 32-bit keys whose walk order is
// part of the system's results (vote ties and the order of the returned dict),
// so every rule below is fixed, not an implementation detail.
//
// Invariants, between any two calls:
//  - Keys are unique. All entries lie on one singly linked list that starts at
//    the front anchor; the walk follows that list.
//  - The entries of one bucket form one contiguous run of the list. The slot of
//    a non-empty bucket holds the predecessor of its run's first entry (the
//    front anchor or an entry); the slot of an empty bucket is empty.
//  - hash(key) is the key sign-extended to 64 bits, read unsigned; its bucket
//    is hash % bucket_count.
//  - bucket_count is 0 in a created table (no array), 2 after the first
//    insert, and on each growth the smallest prime >= 2 * bucket_count + 1. It
//    never shrinks. An insert grows the table when
//    float(size + 1) > float(bucket_count) * max_load_factor, in single
//    precision: above 2^24 entries the rounding decides, and it must.
//  - A new key whose bucket is empty opens the whole list; otherwise it goes to
//    the front of its bucket's run. A rebuild keeps the walk order, except that
//    an entry whose bucket appeared earlier in the walk, but not directly
//    before it, moves to the front of that bucket's run.
//  - Find, find-or-insert of a present key and value writes never move an
//    entry. An insert that cannot get memory leaves the table as it was.
//
// Entries live in one pool vector and link by index. clear() returns the table
// to its created state (bucket_count 0) while keeping that memory, so a table
// reused for many short lives walks exactly like a new one each time.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

namespace zyrt {

// Smallest prime not less than x (x >= 2).
inline std::uint64_t smallest_prime_at_least(std::uint64_t x) {
    if (x <= 2) return 2;
    for (std::uint64_t candidate = x | 1u;; candidate += 2) {
        bool prime = true;
        for (std::uint64_t d = 3; d <= candidate / d; d += 2) {
            if (candidate % d == 0) {
                prime = false;
                break;
            }
        }
        if (prime) return candidate;
    }
}

template <typename Value>
class IntHashMap {
public:
    using Key = std::int32_t;

    IntHashMap() = default;

    std::uint64_t size() const { return entries_.size(); }
    std::uint64_t bucket_count() const { return bucket_count_; }
    float max_load_factor() const { return max_load_factor_; }

    // The bucket that key falls in; only meaningful once bucket_count() > 0.
    std::size_t bucket(Key key) const { return bucket_of(hash_of(key)); }

    // The value stored under key, or nullptr. Never changes the table.
    const Value* find(Key key) const {
        const Link at = locate(key, hash_of(key));
        return at == kNone ? nullptr : &entries_[at].value;
    }
    Value* find(Key key) {
        const Link at = locate(key, hash_of(key));
        return at == kNone ? nullptr : &entries_[at].value;
    }

    // The value stored under key; an absent key is inserted with a zero value.
    Value& find_or_insert(Key key) {
        const std::uint64_t hash = hash_of(key);
        const Link found = locate(key, hash);
        if (found != kNone) return entries_[found].value;

        // Obtain all memory first, so that a failure changes nothing.
        if (entries_.size() >= kMaxEntries) throw std::bad_alloc();
        if (entries_.size() == entries_.capacity()) entries_.reserve(grown_pool_capacity());
        if (needs_growth()) rebuild(next_bucket_count());

        const Link added = static_cast<Link>(entries_.size());
        entries_.push_back(Entry{kNone, hash, key, Value{}});
        link_new_entry(added);
        return entries_[added].value;
    }

    // Back to the created state (no buckets, no entries), keeping the memory.
    void clear() {
        entries_.clear();
        buckets_.clear();
        bucket_count_ = 0;
        front_ = kNone;
    }

    // Room for this many entries without reallocating the pool. Changes
    // neither bucket_count nor the walk.
    void reserve_entries(std::size_t count) { entries_.reserve(count); }

    // Room for this many keys, pool and bucket arrays included, so that
    // filling the table (again, after clear()) with up to that many keys
    // allocates nothing. Changes neither bucket_count nor the walk.
    void reserve_keys(std::size_t count) {
        entries_.reserve(count);
        std::uint64_t buckets = 2;
        while (static_cast<float>(count) > static_cast<float>(buckets) * max_load_factor_)
            buckets = smallest_prime_at_least(2 * buckets + 1);
        buckets_.reserve(static_cast<std::size_t>(buckets));
    }

    // Walk, from the front anchor to the end of the list, as (key, value) pairs.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::pair<Key, Value>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        const_iterator(const IntHashMap* map, std::uint32_t at) : map_(map), at_(at) {}
        value_type operator*() const {
            const auto& entry = map_->entries_[at_];
            return {entry.key, entry.value};
        }
        const_iterator& operator++() {
            at_ = map_->entries_[at_].next;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }
        bool operator!=(const const_iterator& other) const { return at_ != other.at_; }

    private:
        const IntHashMap* map_;
        std::uint32_t at_;
    };

    const_iterator begin() const { return const_iterator(this, front_); }
    const_iterator end() const { return const_iterator(this, kNone); }

private:
    // An entry index, or one of the two markers below.
    using Link = std::uint32_t;
    static constexpr Link kNone = 0xFFFFFFFFu;    // no entry; also an empty slot
    static constexpr Link kAnchor = 0xFFFFFFFEu;  // a slot that refers to the front anchor
    static constexpr std::size_t kMaxEntries = kAnchor;
    static constexpr std::uint64_t kMaxBucketCount = std::uint64_t{1} << 61;

    struct Entry {
        Link next;
        std::uint64_t hash;
        Key key;
        Value value;
    };

    static std::uint64_t hash_of(Key key) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(key)); }

    std::size_t bucket_of(std::uint64_t hash) const {
        return static_cast<std::size_t>(hash < bucket_count_ ? hash : hash % bucket_count_);
    }

    Link next_of(Link predecessor) const { return predecessor == kAnchor ? front_ : entries_[predecessor].next; }

    void set_next(Link predecessor, Link entry) {
        if (predecessor == kAnchor)
            front_ = entry;
        else
            entries_[predecessor].next = entry;
    }

    Link locate(Key key, std::uint64_t hash) const {
        if (bucket_count_ == 0) return kNone;
        const std::size_t bucket = bucket_of(hash);
        const Link predecessor = buckets_[bucket];
        if (predecessor == kNone) return kNone;
        for (Link at = next_of(predecessor); at != kNone; at = entries_[at].next) {
            const Entry& entry = entries_[at];
            if (entry.key == key) return at;
            if (bucket_of(entry.hash) != bucket) return kNone;
        }
        return kNone;
    }

    bool needs_growth() const {
        if (bucket_count_ == 0) return true;
        const float wanted = static_cast<float>(entries_.size() + 1);
        const float allowed = static_cast<float>(bucket_count_) * max_load_factor_;
        return wanted > allowed;
    }

    std::uint64_t next_bucket_count() const {
        return bucket_count_ == 0 ? 2 : smallest_prime_at_least(2 * bucket_count_ + 1);
    }

    std::size_t grown_pool_capacity() const {
        const std::size_t doubled = entries_.capacity() < 4 ? 4 : 2 * entries_.capacity();
        return doubled < kMaxEntries ? doubled : kMaxEntries;
    }

    void rebuild(std::uint64_t new_count) {
        if (new_count >= kMaxBucketCount) throw std::bad_alloc();
        const auto count = static_cast<std::size_t>(new_count);
        if (count > buckets_.capacity()) {
            std::vector<Link> fresh(count, kNone);  // the old array goes only once this exists
            buckets_.swap(fresh);
        } else {
            buckets_.assign(count, kNone);
        }
        bucket_count_ = new_count;

        if (front_ == kNone) return;
        Link current = front_;
        std::size_t current_bucket = bucket_of(entries_[current].hash);
        buckets_[current_bucket] = kAnchor;
        for (Link following = entries_[current].next; following != kNone; following = entries_[current].next) {
            const std::size_t bucket = bucket_of(entries_[following].hash);
            if (bucket == current_bucket) {
                current = following;
            } else if (buckets_[bucket] == kNone) {
                buckets_[bucket] = current;
                current = following;
                current_bucket = bucket;
            } else {
                // Its bucket's run is already behind us: move it to that run's front.
                entries_[current].next = entries_[following].next;
                const Link predecessor = buckets_[bucket];
                entries_[following].next = next_of(predecessor);
                set_next(predecessor, following);
            }
        }
    }

    void link_new_entry(Link added) {
        Entry& entry = entries_[added];
        const std::size_t bucket = bucket_of(entry.hash);
        const Link predecessor = buckets_[bucket];
        if (predecessor == kNone) {
            entry.next = front_;
            if (front_ != kNone) buckets_[bucket_of(entries_[front_].hash)] = added;
            front_ = added;
            buckets_[bucket] = kAnchor;
        } else {
            entry.next = next_of(predecessor);
            set_next(predecessor, added);
        }
    }

    std::vector<Link> buckets_;
    std::uint64_t bucket_count_ = 0;
    Link front_ = kNone;
    std::vector<Entry> entries_;  // size() is the table's size
    float max_load_factor_ = 1.0f;
};

}  // namespace zyrt
