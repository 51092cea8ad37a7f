#pragma once

// The edge list reader: one edge a line, given by its two node labels.
//
// Lines end at LF, CR or CR LF. Blank lines, and lines whose first non-blank
// character is '#' or '%' (comments, which may hold any bytes), are skipped;
// every other line must be UTF-8 and hold two labels, separated as fields.hpp
// describes, with the separator of the first data line. Further columns are
// ignored (and reported), unless the weights are asked for: the third field
// of every line is then its edge's weight, a number (decimal_number.hpp). Labels are integers when every label in the
// input is one that fits in 64 bits ("007" and "7" are then one node), text otherwise. Nodes get dense ids by first
// appearance: u1, v1, u2, v2, ...
//
// Reading on several threads gives exactly what one thread gives: the same
// ids, flags and first error (in input order).

#include <cstddef>
#include <optional>
#include <string_view>

#include "read_graph.hpp"

namespace zyrt::io {

struct EdgeListOptions {
    std::optional<bool> header;  // whether the first line is a header; unset: guessed
    bool weights = false;        // read each edge's weight from its third field
    unsigned threads = 1;
    std::size_t min_block_bytes = std::size_t{1} << 20;  // smaller inputs are not split further
    ReadLimits limits;
};

// Throws ReadError for input that is not an edge list or has no edges.
ReadGraph read_edge_list(std::string_view data, const EdgeListOptions& options);

}  // namespace zyrt::io
