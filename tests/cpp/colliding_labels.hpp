#pragma once

// Labels chosen to collide under the label tables' fast hashes (see
// label_hashing.hpp), as an attacker who read the code would choose them.

#include <cstdint>
#include <string>

namespace zyrt::io::testing {

// k times the inverse of the fast integer hash's multiplier (modulo 2^64)
// hashes to k: labels for k = 1, 2, 3, ... share the top bits of their hash,
// which pick the slot, in any table of fewer than 2^40 slots.
inline std::int64_t colliding_integer(std::uint64_t k) {
    const std::uint64_t m = 0x9E3779B97F4A7C15ULL;
    std::uint64_t inverse = m;  // Newton's iteration: each step doubles the correct low bits
    for (int i = 0; i < 6; ++i) inverse *= 2 - m * inverse;
    return static_cast<std::int64_t>(k * inverse);
}

// One of 2^pairs texts of 16 * pairs bytes with one full fast hash:
// flipping the top bit of a word passes through the hash's multiplication
// unchanged (it adds 2^63), and its shift adds bit 34, so flipping bits 63
// and 34 of the next word cancels both. Bit p of choice says whether the
// p-th pair of words is flipped.
inline std::string colliding_text(unsigned pairs, std::uint32_t choice) {
    std::string text;
    for (unsigned p = 0; p < pairs; ++p) {
        std::uint64_t first = 0x6867666564636261ULL + p, second = 0x706F6E6D6C6B6A69ULL;
        if ((choice >> p) & 1) {
            first ^= std::uint64_t{1} << 63;
            second ^= (std::uint64_t{1} << 63) | (std::uint64_t{1} << 34);
        }
        for (const std::uint64_t word : {first, second})
            for (int i = 0; i < 8; ++i) text.push_back(static_cast<char>(word >> (8 * i)));
    }
    return text;
}

}  // namespace zyrt::io::testing
