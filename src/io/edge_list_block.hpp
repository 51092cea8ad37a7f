#pragma once

// Reading one block of an edge list's lines (a block ends at a line end), with
// its labels numbered by first appearance within the block. Blocks are read
// on threads of their own; their numberings are merged as
// block_numbering.hpp says.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "block_numbering.hpp"
#include "edge_weight.hpp"
#include "fields.hpp"
#include "integer_label.hpp"
#include "malloc_array.hpp"
#include "read_error.hpp"
#include "utf8.hpp"

namespace zyrt::io {

// Why a block stopped before its end, if it did.
struct BlockStop {
    enum class Kind { none, bad_line, not_utf8, text_label };
    Kind kind = Kind::none;
    std::size_t offset = 0;      // where the line's content begins in the input
    const char* what = nullptr;  // for a bad line: what is wrong with it
};

// The common line: two integer labels of at most 18 digits, separated by
// blanks or tabs.
struct PlainIntegerLine {
    std::int64_t u = 0;
    std::int64_t v = 0;
    bool extra_columns = false;
    const char* rest = nullptr;  // where the fields after the second begin (nullptr: there are none)
    const char* end = nullptr;   // the line end
};

// An optionally signed integer of 1 to 18 digits at p (not at stop); p ends
// past its digits.
inline bool read_short_integer(const char*& p, const char* stop, std::int64_t& value) {
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    std::uint64_t magnitude = 0;
    if (!read_digits(p, stop, magnitude)) return false;
    value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

// Moves p past the separator after a label, to the next field or the line
// end; false if the label goes on there (so it is not an integer).
inline bool skip_plain_separator(const char*& p, const char* stop, Separator separator) {
    if (separator == Separator::tabs) {
        while (p != stop && *p != '\t' && is_blank(*p)) ++p;  // blanks that end the field
        if (p != stop && *p != '\t' && !is_line_end(*p)) return false;
    } else if (p != stop && !is_blank(*p) && !is_line_end(*p)) {
        return false;
    }
    p = skip_blanks(p, stop);
    return true;
}

inline bool at_line_end(const char* p, const char* stop) { return p == stop || is_line_end(*p); }

// Reads such a line starting at p (its first non-blank byte) in one pass, or
// returns false for any other line, which the general path then reads to the
// same labels or the same error.
inline bool read_plain_integer_line(const char* p, const char* stop, Separator separator, PlainIntegerLine& line) {
    if (!read_short_integer(p, stop, line.u) || !skip_plain_separator(p, stop, separator) || at_line_end(p, stop))
        return false;
    if (!read_short_integer(p, stop, line.v) || !skip_plain_separator(p, stop, separator)) return false;
    if (at_line_end(p, stop)) {
        line.extra_columns = false;
        line.end = p;
        return true;
    }
    line.rest = p;
    line.end = find_line_end(p, stop);
    if (has_non_ascii(p, line.end) && !is_valid_utf8(p, line.end)) return false;
    line.extra_columns = true;
    return true;
}

struct BlockResult {
    IdBuffer ids;                 // two per edge, numbered within the block
    WeightBuffer weights;         // one per edge, when the weights are read
    std::uint64_t edge_count = 0;
    bool has_extra_columns = false;
    BlockStop stop;
};

// Reads the lines in data[begin, end) into result, numbering their labels
// with numbering, until the end or the first line that stops it. Past
// max_edges edges in the block, lines are still checked but no longer
// numbered or kept (the input will be refused anyway). With weights, each
// line's third field is read as its edge's weight.
template <typename Numbering>
void read_block(std::string_view data, std::size_t begin, std::size_t end, Separator separator, std::uint64_t max_edges,
                bool weights, Numbering& numbering, BlockResult& result) {
    const char* const stop = data.data() + end;
    const char* p = data.data() + begin;
    auto stop_at = [&](BlockStop::Kind kind, const char* what) {
        result.stop = {kind, static_cast<std::size_t>(p - data.data()), what};
    };
    double weight = 0;  // the line's, once read_weight has read it
    // Keeps the weight read (fault: what is wrong with it instead); false,
    // having stopped, when there is none.
    auto keep_weight = [&](const char* fault) {
        if (fault != nullptr) {
            stop_at(BlockStop::Kind::bad_line, fault);
            return false;
        }
        if (result.edge_count <= max_edges) result.weights.push_back(weight);
        return true;
    };
    while (true) {
        p = skip_spaces(p, stop);
        if (p == stop) return numbering.flush(result.ids);
        if (*p == '#' || *p == '%') {
            p = find_line_end(p, stop);
            continue;
        }
        if constexpr (Numbering::reads_plain_integers) {
            PlainIntegerLine plain;
            if (separator != Separator::comma && read_plain_integer_line(p, stop, separator, plain)) {
                result.has_extra_columns = result.has_extra_columns || plain.extra_columns;
                ++result.edge_count;
                if (weights && !keep_weight(read_weight(plain.rest, plain.end, separator, weight))) return;
                if (result.edge_count <= max_edges) numbering.add(plain.u, plain.v, result.ids);
                p = plain.end;
                continue;
            }
        }
        const char* const line_end = find_line_end(p, stop);
        if (has_non_ascii(p, line_end) && !is_valid_utf8(p, line_end))
            return stop_at(BlockStop::Kind::not_utf8, nullptr);
        const SplitLine line = split_line(p, line_end, separator);
        if (line.shape == LineShape::empty_fields) {
            p = line_end;
            continue;
        }
        if (line.shape != LineShape::labels) return stop_at(BlockStop::Kind::bad_line, shape_message(line.shape));
        result.has_extra_columns = result.has_extra_columns || line.extra_columns;
        ++result.edge_count;
        if (weights && !keep_weight(read_weight(true, line.third, weight))) return;
        if (result.edge_count <= max_edges && !numbering.add(line.first, line.second, result.ids))
            return stop_at(BlockStop::Kind::text_label, nullptr);
        p = line_end;
    }
}

}  // namespace zyrt::io
