#pragma once

// Integer labels: an optional sign and decimal digits (any number of leading
// zeros, so "007" is 7) whose value fits in a signed 64-bit integer.

#include <cstdint>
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

inline bool parse_integer_label(std::string_view text, std::int64_t& value) {
    return parse_integer_label(text.data(), text.data() + text.size(), value);
}

}  // namespace zyrt::io
