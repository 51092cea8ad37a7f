#pragma once

// The METIS graph reader:
//   % comments
//   n m [fmt [ncon]]
//   one line per vertex 1 .. n: [size] [ncon weights] neighbour [weight] ...
//
// fmt's last three digits say whether vertex sizes, vertex weights and edge
// weights are given; ncon is the number of weights per vertex (1 by default).
// A blank line is a vertex without neighbours; lines missing at the end are
// too. Vertex v gets id v - 1 (label v), so isolated vertices are kept. Each
// edge is listed from both ends and read once, from its smaller end, in the
// order of the lists; both ends must list it equally often, and m must be the
// number of edges. Weights and sizes are not used (reported as weights),
// unless the edge weights are asked for: each edge then has its weight, a
// number (decimal_number.hpp), which both its ends must give it.

#include <string_view>

#include "read_graph.hpp"

namespace zyrt::io {

// Throws ReadError for input that is not such a graph. weights: read the edge
// weights, where the format line says the lists hold them.
ReadGraph read_metis(std::string_view data, const ReadLimits& limits, bool weights = false);

}  // namespace zyrt::io
