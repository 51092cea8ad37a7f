#pragma once

// How the tables that number labels hash them, so that their work stays
// linear in the labels whatever the labels are.
//
// A table starts with a fast hash that has no key: labels can be chosen in
// advance to collide under it, which would make every lookup walk all the
// labels before it. So a table counts the slots its lookups visit, and once
// they visit more than a few per lookup on average (ProbeBudget), it takes
// SipHash-1-3 under a random key instead and places its labels again. Labels
// that collide under a key nobody knows cannot be chosen. Ids never depend
// on the hash: they follow the order in which labels first came.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>

#if defined(__GNUC__)
#define ZYRT_NOINLINE __attribute__((noinline))
#else
#define ZYRT_NOINLINE
#endif

namespace zyrt::io {

// The fast hash of an integer label: Fibonacci hashing, whose top bits
// spread labels that are close (the slot is taken from them).
inline std::uint64_t fast_integer_hash(std::int64_t label) {
    return static_cast<std::uint64_t>(label) * 0x9E3779B97F4A7C15ULL;
}

// The fast hash of a text label, eight bytes at a time, every input bit
// reaching every output bit (the slot is taken from the low bits).
inline std::uint64_t fast_text_hash(std::string_view text) {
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

struct HashKey {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
};

// A key nobody can know in advance: from the system's random source, or from
// the clock and an address where that source cannot be had.
inline HashKey random_hash_key() {
    try {
        std::random_device source;
        const auto word = [&] { return (std::uint64_t{source()} << 32) ^ source(); };
        return {word(), word()};
    } catch (...) {
        const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        HashKey key;
        return {now * 0x9E3779B97F4A7C15ULL, reinterpret_cast<std::uintptr_t>(&key) ^ (now >> 17)};
    }
}

// SipHash with c compression and d finalisation rounds (SipHash-1-3 is used;
// SipHash-2-4, its original form, is what the published test vectors check).
template <int c, int d>
std::uint64_t siphash(const HashKey& key, const void* data, std::size_t size) {
    std::uint64_t v0 = 0x736F6D6570736575ULL ^ key.k0;
    std::uint64_t v1 = 0x646F72616E646F6DULL ^ key.k1;
    std::uint64_t v2 = 0x6C7967656E657261ULL ^ key.k0;
    std::uint64_t v3 = 0x7465646279746573ULL ^ key.k1;
    const auto rotate = [](std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); };
    const auto rounds = [&](int count) {
        for (int r = 0; r < count; ++r) {
            v0 += v1;
            v1 = rotate(v1, 13) ^ v0;
            v0 = rotate(v0, 32);
            v2 += v3;
            v3 = rotate(v3, 16) ^ v2;
            v0 += v3;
            v3 = rotate(v3, 21) ^ v0;
            v2 += v1;
            v1 = rotate(v1, 17) ^ v2;
            v2 = rotate(v2, 32);
        }
    };
    const auto take = [&](std::uint64_t word) {
        v3 ^= word;
        rounds(c);
        v0 ^= word;
    };
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t left = size;
    for (; left >= 8; bytes += 8, left -= 8) {
        std::uint64_t word = 0;
        for (int i = 0; i < 8; ++i) word |= std::uint64_t{bytes[i]} << (8 * i);
        take(word);
    }
    std::uint64_t last = static_cast<std::uint64_t>(size) << 56;
    for (std::size_t i = 0; i < left; ++i) last |= std::uint64_t{bytes[i]} << (8 * i);
    take(last);
    v2 ^= 0xFF;
    rounds(d);
    return v0 ^ v1 ^ v2 ^ v3;
}

inline std::uint64_t keyed_hash(const HashKey& key, std::string_view text) {
    return siphash<1, 3>(key, text.data(), text.size());
}

inline std::uint64_t keyed_hash(const HashKey& key, std::int64_t label) {
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(label) >> (8 * i));
    return siphash<1, 3>(key, bytes, 8);
}

// The hash a table of labels uses: the fast one, until the table takes a
// random key (and another one, should that key ever fail it too).
class LabelHash {
public:
    std::uint64_t operator()(std::int64_t label) const {
        return keys_taken_ > 0 ? keyed_hash(key_, label) : fast_integer_hash(label);
    }
    std::uint64_t operator()(std::string_view label) const {
        return keys_taken_ > 0 ? keyed_hash(key_, label) : fast_text_hash(label);
    }

    void take_random_key() {
        key_ = random_hash_key();
        ++keys_taken_;
    }
    bool keyed() const { return keys_taken_ > 0; }
    // Changes whenever the hash does, for hashes taken ahead of their use.
    std::uint32_t version() const { return keys_taken_; }

private:
    HashKey key_;
    std::uint32_t keys_taken_ = 0;
};

// What a table's lookups may spend on visiting slots beyond their first:
// a few slots a lookup, and some slack for a table's first lookups. A table
// whose hash spreads its labels spends less than one a lookup on average
// (it is at most half full). Lookups beyond the allowance mean the labels
// collide under the hash: the table then takes a random key.
class ProbeBudget {
public:
    static constexpr std::uint64_t kSlotsPerLookup = 4;
    static constexpr std::uint64_t kSlack = 64;

    void count_lookup() { allowance_ += kSlotsPerLookup; }
    // Counts a visit to a slot beyond a lookup's first; false once the
    // visits exceed the allowance.
    bool count_visit() { return ++spent_ <= allowance_; }
    // After a new key: the count starts again.
    void restart() { *this = ProbeBudget(); }

private:
    std::uint64_t allowance_ = kSlack;
    std::uint64_t spent_ = 0;
};

}  // namespace zyrt::io
