#pragma once

// The fields of one line of an edge list, for the three ways of separating
// them:
// - blanks: fields are runs of anything but blanks;
// - tabs: fields lie between tabs, and blanks around a field are not part of
//   it, so a space belongs to the label ("Jon Snow<TAB>Arya Stark"); runs of
//   tabs separate like one tab (empty fields are dropped);
// - comma: CSV. Fields lie between commas, blanks around a field are not part
//   of it, and a field may be quoted ("Smith, J"; "" stands for a quote
//   inside). A quote inside an unquoted field is an ordinary character. A
//   quoted field ends on its line: a line end cannot be quoted. Empty fields
//   keep their place.

#include <string>
#include <string_view>

#include "text_scan.hpp"

namespace zyrt::io {

enum class Separator { blanks, tabs, comma };

// The separator a line is read with: a comma if it has one, else a tab if it
// has one, else blanks.
inline Separator separator_of(std::string_view line) {
    if (line.find(',') != std::string_view::npos) return Separator::comma;
    if (line.find('\t') != std::string_view::npos) return Separator::tabs;
    return Separator::blanks;
}

struct Field {
    const char* begin = nullptr;
    const char* end = nullptr;
    bool has_doubled_quotes = false;  // a quoted field holding "" (each read as one quote)

    bool empty() const { return begin == end; }
    std::string_view raw() const { return {begin, static_cast<std::size_t>(end - begin)}; }
};

// The field's text: raw, or with each doubled quote made one.
std::string_view field_text(const Field& field, std::string& scratch);

enum class FieldsStatus { ok, unterminated_quote, text_after_quote };

// Calls visit(field) for every field of the line [begin, end) (no line end in
// it) in order, until visit returns false.
template <typename Visit>
FieldsStatus for_each_field(const char* begin, const char* end, Separator separator, Visit&& visit) {
    const char* p = begin;
    switch (separator) {
        case Separator::blanks:
            while (true) {
                p = skip_blanks(p, end);
                if (p == end) return FieldsStatus::ok;
                const char* const start = p;
                while (p != end && !is_blank(*p)) ++p;
                if (!visit(Field{start, p})) return FieldsStatus::ok;
            }
        case Separator::tabs:
            while (p != end) {
                const char* const tab = find_char(p, end, '\t');
                const char* const start = skip_blanks(p, tab);
                const char* const stop = trim_blanks_back(start, tab);
                if (start != stop && !visit(Field{start, stop})) return FieldsStatus::ok;
                p = tab == end ? end : tab + 1;
            }
            return FieldsStatus::ok;
        case Separator::comma:
            while (true) {
                p = skip_blanks(p, end);
                Field field;
                if (p != end && *p == '"') {
                    field.begin = ++p;
                    while (true) {
                        p = find_char(p, end, '"');
                        if (p == end) return FieldsStatus::unterminated_quote;
                        if (p + 1 != end && p[1] == '"') {
                            field.has_doubled_quotes = true;
                            p += 2;
                            continue;
                        }
                        break;
                    }
                    field.end = p;
                    p = skip_blanks(p + 1, end);
                    if (p != end && *p != ',') return FieldsStatus::text_after_quote;
                } else {
                    const char* const comma = find_char(p, end, ',');
                    field.begin = p;
                    field.end = trim_blanks_back(p, comma);
                    p = comma;
                }
                if (!visit(field)) return FieldsStatus::ok;
                if (p == end) return FieldsStatus::ok;
                ++p;  // past the comma: a field follows, if only an empty one
            }
    }
    return FieldsStatus::ok;
}

enum class LineShape {
    labels,          // two labels (and perhaps further fields)
    empty_fields,    // nothing but empty fields, as in ",,": no edge
    too_few_labels,  // one field, or an empty first or second field
    unterminated_quote,
    text_after_quote,
};

struct SplitLine {
    LineShape shape = LineShape::labels;
    Field first;
    Field second;
    Field third;                 // the field after the second, if any (a weight); empty if none
    bool extra_columns = false;  // a non-empty field after the second
};

// The next field of a line split at blanks or tabs, from p on (advancing p
// past it), or false when there is none.
inline bool next_plain_field(const char*& p, const char* end, Separator separator, Field& field) {
    if (separator == Separator::blanks) {
        p = skip_blanks(p, end);
        if (p == end) return false;
        field.begin = p;
        while (p != end && !is_blank(*p)) ++p;
        field.end = p;
        return true;
    }
    while (p != end) {
        const char* const tab = find_char(p, end, '\t');
        field.begin = skip_blanks(p, tab);
        field.end = trim_blanks_back(field.begin, tab);
        p = tab == end ? end : tab + 1;
        if (!field.empty()) return true;
    }
    return false;
}

SplitLine split_csv_line(const char* begin, const char* end);

// The two labels of a content line (not blank, not a comment), without its line end.
inline SplitLine split_line(const char* begin, const char* end, Separator separator) {
    if (separator == Separator::comma) return split_csv_line(begin, end);
    SplitLine line;
    const char* p = begin;
    if (!next_plain_field(p, end, separator, line.first)) {
        line.shape = LineShape::empty_fields;  // (not for a line with content)
    } else if (!next_plain_field(p, end, separator, line.second)) {
        line.shape = LineShape::too_few_labels;
    } else {
        line.extra_columns = next_plain_field(p, end, separator, line.third);
    }
    return line;
}

// The messages for the shapes that are errors, as Python's csv module words
// the two quoting faults.
const char* shape_message(LineShape shape);

}  // namespace zyrt::io
