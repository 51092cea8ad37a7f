#pragma once

// The Matrix Market reader: the coordinate form of an adjacency matrix, as
//   %%MatrixMarket matrix coordinate (pattern|integer|real) (general|symmetric)
//   % comments
//   rows columns entries
//   row column [value]     (one line per entry, numbered from 1)
//
// Node i + 1 of the matrix gets id i (label i + 1), so isolated nodes are kept.
// The size line is never an edge; rows must equal columns and the entries
// must number as many as it says. Values are not used (reported as weights)
// unless the weights are asked for: each edge then has its entry's value, a
// number (decimal_number.hpp), and a general matrix read as symmetric must
// give an entry and its mirror the same value.
// A symmetric matrix's entries are one edge each. A general matrix whose
// pattern is symmetric gives each pair once, from its entry on or above the
// diagonal; one whose pattern is not gives an undirected edge for every entry,
// and says so. Edges keep the order of their entries.

#include <string_view>

#include "read_graph.hpp"

namespace zyrt::io {

// Whether data starts (after any byte order mark) with the Matrix Market banner.
bool is_matrix_market(std::string_view data);

// Throws ReadError for input that is not such a matrix. weights: read the
// values as the edges' weights (a pattern matrix has none to read).
ReadGraph read_matrix_market(std::string_view data, const ReadLimits& limits, bool weights = false);

}  // namespace zyrt::io
