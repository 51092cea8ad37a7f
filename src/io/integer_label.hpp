#pragma once

// Integer labels: an optional sign and decimal digits (any number of leading
// zeros, so "007" is 7) whose value fits in a signed 64-bit integer.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace zyrt::io {

inline bool parse_integer_label(const char* p, const char* end, std::int64_t& value) {
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end) return false;
    std::uint64_t magnitude = 0;
    if (end - p <= 18) {  // 18 digits always fit: no overflow check needed
        for (; p != end; ++p) {
            const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
            if (digit > 9) return false;
            magnitude = magnitude * 10 + digit;
        }
    } else {
        // Magnitudes up to 2^63 (the most negative value's) fit here without wrapping.
        const std::uint64_t limit = negative ? (std::uint64_t{1} << 63) : (std::uint64_t{1} << 63) - 1;
        for (; p != end; ++p) {
            const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
            if (digit > 9) return false;
            if (magnitude > (limit - digit) / 10) return false;
            magnitude = magnitude * 10 + digit;
        }
    }
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// How many of the eight bytes of word (the first at the lowest address) are
// decimal digits before the first that is not.
inline unsigned leading_digits(std::uint64_t word) {
    constexpr std::uint64_t high_nibbles = 0xF0F0F0F0F0F0F0F0ULL;
    constexpr std::uint64_t threes = 0x3030303030303030ULL;
    // A byte is a digit when it and the byte 6 above it both lie in 0x30..0x3F.
    // (A carry from a byte that is not a digit only reaches bytes after it.)
    const std::uint64_t not_digit =
        ((word & high_nibbles) ^ threes) | (((word + 0x0606060606060606ULL) & high_nibbles) ^ threes);
    return not_digit == 0 ? 8 : static_cast<unsigned>(__builtin_ctzll(not_digit)) / 8;
}

// The value of the first count (1 to 8) bytes of word, all digits.
inline std::uint64_t digits_value(std::uint64_t word, unsigned count) {
    std::uint64_t value = (word - 0x3030303030303030ULL) << (8 * (8 - count));  // as if led by zeros
    value = value * 10 + (value >> 8);
    return (((value & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
            (((value >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
           32;
}
#endif

// Reads the decimal digits at p, advancing p past them, into value: false
// when there are none or more than 18 (which may not fit; p is then anywhere
// among them). Eight digits at a time where eight bytes remain.
inline bool read_digits(const char*& p, const char* stop, std::uint64_t& value) {
    static constexpr std::uint64_t powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    value = 0;
    unsigned total = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    while (stop - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const unsigned count = leading_digits(word);
        if (count == 0) return total != 0 && total <= 18;
        value = value * powers[count] + digits_value(word, count);
        p += count;
        total += count;
        if (count < 8 || total > 18) return total <= 18;
    }
#endif
    for (; p != stop && static_cast<unsigned char>(*p - '0') <= 9; ++p) {
        if (++total > 18) return false;
        value = value * 10 + static_cast<unsigned>(*p - '0');
    }
    return total != 0;
}

inline bool parse_integer_label(std::string_view text, std::int64_t& value) {
    return parse_integer_label(text.data(), text.data() + text.size(), value);
}

}  // namespace zyrt::io
