#pragma once

// The layout of an edge list: where its edges begin, how its fields are
// separated, and whether its first line is a header. Decided from the first
// two lines with content (not blank, not a comment).

#include <cstddef>
#include <optional>
#include <string_view>

#include "fields.hpp"
#include "read_graph.hpp"

namespace zyrt::io {

struct EdgeListLayout {
    Separator separator = Separator::blanks;  // the data's: that of its first line
    std::size_t data_begin = 0;               // offset of the first line read for edges
    std::optional<Span> header;               // the first line, skipped as a header
    std::optional<Span> possible_header;      // the first line, read as an edge though it may be a header
};

// header: true or false says whether the first line with content is a header.
// Unset, it is one when it holds no number and either its first two fields are
// column names such as "source target" or "from,to", or the next line holds a
// number in its first as many fields; when neither line holds a number, the
// first line stays an edge, reported as a possible header.
// Returns nothing when no line has content. Throws ReadError for a line it
// reads that is not UTF-8 or whose quotes are broken.
std::optional<EdgeListLayout> find_layout(std::string_view data, std::size_t start, std::optional<bool> header);

// Whether text is a number in decimal notation: [+-]?(d+.?d*|.d+)([eE][+-]?d+)?
bool looks_like_number(std::string_view text);

}  // namespace zyrt::io
