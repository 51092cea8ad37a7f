/*
 * Decides how an edge list is laid out from its first two content lines after offset start.
 * content_lines collects them, passing over comment lines, and fields_of splits each line with the
 * separator found in that line. find_layout then sets the header flag when the caller left it
 * unset: it looks for numbers with looks_like_number and for known column names with
 * names_the_ends. Lines are split only when the header is being guessed. A header line that the
 * caller declared is still checked as UTF-8.
 */
#include "edge_list_layout.hpp"

#include <array>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "utf8.hpp"

namespace zyrt::io {

namespace {

struct ContentLine {
    const char* begin;  // after any leading blanks
    const char* end;    // at the line end
};

// The first `wanted` lines with content from start on.
std::vector<ContentLine> content_lines(std::string_view data, std::size_t start, std::size_t wanted) {
    std::vector<ContentLine> lines;
    const char* const end = data.data() + data.size();
    const char* p = data.data() + start;
    // Comment lines are passed over without being counted, so wanted counts content lines only;
    // fewer come back when the data ends first.
    while (lines.size() < wanted) {
        p = skip_spaces(p, end);
        if (p == end) break;
        const char* const line_end = find_line_end(p, end);
        if (*p != '#' && *p != '%') lines.push_back({p, line_end});
        p = line_end;
    }
    return lines;
}

Separator separator_of_line(const ContentLine& line) {
    return separator_of(std::string_view(line.begin, static_cast<std::size_t>(line.end - line.begin)));
}

void check_utf8(std::string_view data, const ContentLine& line) {
    if (has_non_ascii(line.begin, line.end) && !is_valid_utf8(line.begin, line.end))
        throw not_utf8_line(data, static_cast<std::size_t>(line.begin - data.data()));
}

// Returns owned strings: field_text may return a view into scratch, which the next field
// overwrites.
std::vector<std::string> fields_of(std::string_view data, const ContentLine& line) {
    check_utf8(data, line);
    std::vector<std::string> fields;
    std::string scratch;
    const FieldsStatus status = for_each_field(line.begin, line.end, separator_of_line(line), [&](const Field& field) {
        fields.emplace_back(field_text(field, scratch));
        return true;
    });
    // Only the two quoting faults are not ok; each maps to its LineShape so the message matches
    // the one split_csv_line reports.
    if (status != FieldsStatus::ok) {
        const LineShape shape =
            status == FieldsStatus::unterminated_quote ? LineShape::unterminated_quote : LineShape::text_after_quote;
        throw line_error(data, static_cast<std::size_t>(line.begin - data.data()), shape_message(shape));
    }
    return fields;
}

// Looks at no more than count fields, so a trailing weight column cannot count as a number unless
// the first line has that many fields.
bool any_number(const std::vector<std::string>& fields, std::size_t count) {
    for (std::size_t i = 0; i < fields.size() && i < count; ++i)
        if (looks_like_number(fields[i])) return true;
    return false;
}

std::string lower_case(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Column names that mark a header even above text labels.
bool names_the_ends(const std::vector<std::string>& fields) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> names{{
        {"source", "target"},
        {"source", "destination"},
        {"src", "dst"},
        {"from", "to"},
        {"node1", "node2"},
        {"node_1", "node_2"},
    }};
    if (fields.size() < 2) return false;
    // Compared in lower case, so "Source,Target" and "FROM to" both match; fields after the second
    // are not looked at.
    const std::string first = lower_case(fields[0]);
    const std::string second = lower_case(fields[1]);
    for (const auto& [u, v] : names)
        if (first == u && second == v) return true;
    return false;
}

Span span_of(std::string_view data, const ContentLine& line) {
    return {static_cast<std::size_t>(line.begin - data.data()), static_cast<std::size_t>(line.end - data.data())};
}

}  // namespace

bool looks_like_number(std::string_view text) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - from;
    };
    // Example: "-.5" gives mantissa 1 and returns true, "." gives mantissa 0 and returns false,
    // and "1e" has no exponent digits and returns false; "" returns false.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == text.size();
}

std::optional<EdgeListLayout> find_layout(std::string_view data, std::size_t start, std::optional<bool> header) {
    const std::vector<ContentLine> lines = content_lines(data, start, 2);
    if (lines.empty()) return std::nullopt;
    const ContentLine& first = lines[0];
    const ContentLine* const second = lines.size() == 2 ? &lines[1] : nullptr;

    bool possible_header = false;
    if (!header) {
        const std::vector<std::string> first_fields = fields_of(data, first);
        // Example: with first line "a b" and second line "x y 3", the count is 2, so the 3 is
        // ignored and the second line has no number.
        const bool second_has_number = second && any_number(fields_of(data, *second), first_fields.size());
        // A number in the first line makes it data, even when its other fields are column names.
        if (any_number(first_fields, first_fields.size())) {
            header = false;
        } else if (names_the_ends(first_fields) || second_has_number) {
            header = true;
        } else {
            header = false;
            // With one content line there is nothing to compare against, so no possible header is
            // reported.
            possible_header = second != nullptr;
        }
    }

    EdgeListLayout layout;
    if (*header) {
        // Here fields_of may not have run on this line, so UTF-8 is checked explicitly.
        check_utf8(data, first);  // shown to people as text
        layout.header = span_of(data, first);
        layout.data_begin = static_cast<std::size_t>(first.end - data.data());
        // Taken from the first data line, since the header's separator may differ; with no data
        // line, blanks.
        layout.separator = second ? separator_of_line(*second) : Separator::blanks;
    } else {
        if (possible_header) layout.possible_header = span_of(data, first);
        layout.data_begin = static_cast<std::size_t>(first.begin - data.data());
        layout.separator = separator_of_line(first);
    }
    return layout;
}

}  // namespace zyrt::io
