#pragma once

// Going through the lines of a text one at a time, blank ones included, for
// formats in which a line's position matters (a METIS graph's vertex lines).

#include <string>
#include <string_view>
#include <vector>

#include "fields.hpp"
#include "text_scan.hpp"

namespace zyrt::io {

class LineCursor {
public:
    LineCursor(std::string_view data, std::size_t start) : p_(data.data() + start), end_(data.data() + data.size()) {}

    // The next line (without its line end), or false at the end of the text.
    bool next(std::string_view& line) {
        if (p_ == end_) return false;
        const char* const line_end = find_line_end(p_, end_);
        line = std::string_view(p_, static_cast<std::size_t>(line_end - p_));
        p_ = after_line_end(line_end, end_);
        return true;
    }

private:
    const char* p_;
    const char* end_;
};

inline bool is_blank_line(std::string_view line) {
    return skip_blanks(line.data(), line.data() + line.size()) == line.data() + line.size();
}

// A comment line of the numeric formats: '%' first after any blanks.
inline bool is_percent_comment(std::string_view line) {
    const char* const p = skip_blanks(line.data(), line.data() + line.size());
    return p != line.data() + line.size() && *p == '%';
}

// The line's fields, separated by blanks.
inline void blank_separated(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    for_each_field(line.data(), line.data() + line.size(), Separator::blanks, [&](const Field& field) {
        fields.push_back(field.raw());
        return true;
    });
}

}  // namespace zyrt::io
