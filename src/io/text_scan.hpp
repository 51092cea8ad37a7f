#pragma once

// Byte-level scanning shared by the readers: which bytes are blanks and line
// ends, where a line ends, and which line a byte is on.
//
// A line ends at LF, at CR, or at the pair CR LF (one line end). Blanks are
// space, tab, vertical tab and form feed: they separate or surround fields
// but never end a line.

#include <algorithm>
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

// The first occurrence of c in [p, end), or end.
inline const char* find_byte(const char* p, const char* end, char c) {
    const void* found = std::memchr(p, c, static_cast<std::size_t>(end - p));
    return found ? static_cast<const char*>(found) : end;
}

// Finds line ends going forward through one range. It remembers the next LF and
// the next CR it has seen, so every byte is searched at most once for each
// even when one of the two never comes (a file of CR line ends, or of LF).
class LineEndFinder {
public:
    explicit LineEndFinder(const char* end) : end_(end) {}

    // The first line end at or after p, or end. p must not go backwards: the
    // remembered positions stay right because no LF (CR) lies between the last
    // search's start and the LF (CR) it found.
    const char* next(const char* p) {
        if (next_lf_ == nullptr || next_lf_ < p) next_lf_ = find_byte(p, end_, '\n');
        if (next_cr_ == nullptr || next_cr_ < p) next_cr_ = find_byte(p, end_, '\r');
        return std::min(next_lf_, next_cr_);
    }

private:
    const char* end_;
    const char* next_lf_ = nullptr;  // nullptr: not searched yet
    const char* next_cr_ = nullptr;
};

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
