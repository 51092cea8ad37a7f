#pragma once

// UTF-8 as Python's strict decoder takes it: no overlong forms, no surrogates,
// nothing above U+10FFFF.

#include <cstdint>
#include <cstring>

namespace zyrt::io {

// Whether any byte in [begin, end) is outside ASCII, eight bytes at a time.
inline bool has_non_ascii(const char* begin, const char* end) {
    const char* p = begin;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ULL) return true;
    }
    for (; p != end; ++p)
        if (static_cast<unsigned char>(*p) & 0x80) return true;
    return false;
}

bool is_valid_utf8(const char* begin, const char* end);

// Decodes the code point at p (valid UTF-8, as checked above) and advances p.
// Surrogates, which the check refuses, decode too (as Python's surrogatepass
// would write them), so text from other sources cannot run past its end.
char32_t next_code_point(const char*& p, const char* end);

}  // namespace zyrt::io
