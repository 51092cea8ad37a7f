#pragma once

// Reading one block of an edge list's lines (a block ends at a line end), with
// its labels numbered by first appearance within the block. Blocks are read
// on threads of their own; edge_list_reader.cpp merges their numbering.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fields.hpp"
#include "id_chunks.hpp"
#include "integer_id_map.hpp"
#include "integer_label.hpp"
#include "read_error.hpp"
#include "text_id_map.hpp"
#include "utf8.hpp"

namespace zyrt::io {

// Why a block stopped before its end, if it did.
struct BlockStop {
    enum class Kind { none, bad_line, text_label };
    Kind kind = Kind::none;
    std::size_t offset = 0;      // where the line's content begins in the input
    const char* what = nullptr;  // for a bad line: the message after ", line N"
    ReadError::Shown shown = ReadError::Shown::text;
};

// Labels read as integers; a label that is not one stops the block.
struct IntegerNumbering {
    IntegerIdMap ids;
    explicit IntegerNumbering(std::uint64_t table_limit) : ids(table_limit) {}

    bool add(const Field& u, const Field& v, IdChunks& out) {
        std::int64_t a = 0, b = 0;
        if (u.has_doubled_quotes || v.has_doubled_quotes || !parse_integer_label(u.begin, u.end, a) ||
            !parse_integer_label(v.begin, v.end, b))
            return false;
        out.push_back(ids.id_of(a));
        out.push_back(ids.id_of(b));
        return true;
    }
};

// Labels read as text, byte for byte (after unquoting).
struct TextNumbering {
    TextIdMap ids;
    std::string scratch;

    bool add(const Field& u, const Field& v, IdChunks& out) {
        out.push_back(ids.id_of(field_text(u, scratch)));
        out.push_back(ids.id_of(field_text(v, scratch)));
        return true;
    }
};

struct BlockResult {
    IdChunks ids;  // two per edge, numbered within the block
    std::uint64_t edge_count = 0;
    bool has_extra_columns = false;
    BlockStop stop;
};

// Reads the lines in data[begin, end) into result, numbering their labels
// with numbering, until the end or the first line that stops it. Past
// max_edges edges in the block, lines are still checked but no longer
// numbered or kept (the input will be refused anyway).
template <typename Numbering>
void read_block(std::string_view data, std::size_t begin, std::size_t end, Separator separator,
                std::uint64_t max_edges, Numbering& numbering, BlockResult& result) {
    const char* const stop = data.data() + end;
    LineEndFinder finder(stop);
    const char* p = data.data() + begin;
    auto stop_at = [&](BlockStop::Kind kind, const char* what, ReadError::Shown shown) {
        result.stop = {kind, static_cast<std::size_t>(p - data.data()), what, shown};
    };
    while (true) {
        p = skip_spaces(p, stop);
        if (p == stop) return;
        const char* const line_end = finder.next(p);
        if (*p == '#' || *p == '%') {
            p = line_end;
            continue;
        }
        if (has_non_ascii(p, line_end) && !is_valid_utf8(p, line_end))
            return stop_at(BlockStop::Kind::bad_line, " is not UTF-8 text", ReadError::Shown::bytes);
        const SplitLine line = split_line(p, line_end, separator);
        if (line.shape == LineShape::empty_fields) {
            p = line_end;
            continue;
        }
        if (line.shape != LineShape::labels)
            return stop_at(BlockStop::Kind::bad_line, shape_message(line.shape), ReadError::Shown::text);
        result.has_extra_columns = result.has_extra_columns || line.extra_columns;
        if (++result.edge_count <= max_edges && !numbering.add(line.first, line.second, result.ids))
            return stop_at(BlockStop::Kind::text_label, nullptr, ReadError::Shown::nothing);
        p = line_end;
    }
}

}  // namespace zyrt::io
