#pragma once

// Byte-level scanning shared by the readers: which bytes are blanks and line
// ends, where a line ends, and which line a byte is on.
//
// A line ends at LF, at CR, or at the pair CR LF (one line end). Blanks are
// space, tab, vertical tab and form feed: they separate or surround fields
// but never end a line.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace zyrt::io {

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

inline bool is_line_end(char c) { return c == '\n' || c == '\r'; }

// Blank or line end: what may stand between the content of two lines.
inline bool is_space(char c) { return is_blank(c) || is_line_end(c); }

inline const char* skip_spaces(const char* p, const char* end) {
    while (p != end && is_space(*p)) ++p;
    return p;
}

inline const char* skip_blanks(const char* p, const char* end) {
    while (p != end && is_blank(*p)) ++p;
    return p;
}

inline const char* trim_blanks_back(const char* begin, const char* end) {
    while (end != begin && is_blank(end[-1])) --end;
    return end;
}

// The first occurrence of c in [p, end), or end, byte by byte: faster than
// memchr over the few bytes of a field.
inline const char* find_char(const char* p, const char* end, char c) {
    while (p != end && *p != c) ++p;
    return p;
}

// The first occurrence of c in [p, end), or end, for long ranges.
inline const char* find_byte(const char* p, const char* end, char c) {
    const void* found = std::memchr(p, c, static_cast<std::size_t>(end - p));
    return found ? static_cast<const char*>(found) : end;
}

// The first line end (LF or CR) at or after p, or end. Eight bytes at a time:
// as fast on short lines as on long ones, and never reading a byte twice.
inline const char* find_line_end(const char* p, const char* end) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t lf = word ^ (ones * '\n');
        const std::uint64_t cr = word ^ (ones * '\r');
        // The lowest byte flagged is exactly the first zero byte (higher flags may be false).
        const std::uint64_t found = ((lf - ones) & ~lf & highs) | ((cr - ones) & ~cr & highs);
        if (found != 0) return p + __builtin_ctzll(found) / 8;
    }
#endif
    while (p != end && !is_line_end(*p)) ++p;
    return p;
}

// Just past the line end at p (CR LF counts as one).
inline const char* after_line_end(const char* p, const char* end) {
    if (p == end) return p;
    if (*p == '\r' && p + 1 != end && p[1] == '\n') return p + 2;
    return p + 1;
}

// The number of the line (from 1) that holds data[offset].
inline std::uint64_t line_number_at(std::string_view data, std::size_t offset) {
    std::uint64_t line = 1;
    const char* p = data.data();
    const char* const data_end = p + data.size();
    const char* const stop = p + std::min(offset, data.size());
    for (; p != stop; ++p) {
        if (*p == '\n') {
            ++line;
        } else if (*p == '\r') {
            if (p + 1 == data_end || p[1] != '\n') ++line;  // a CR LF counts at its LF
        }
    }
    return line;
}

// The whole line around data[offset], without its line end.
inline std::string_view line_around(std::string_view data, std::size_t offset) {
    std::size_t begin = offset;
    while (begin != 0 && !is_line_end(data[begin - 1])) --begin;
    std::size_t end = offset;
    while (end != data.size() && !is_line_end(data[end])) ++end;
    return data.substr(begin, end - begin);
}

}  // namespace zyrt::io
