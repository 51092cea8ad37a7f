#pragma once

// What the readers return: edges as dense node ids, the label behind each id,
// and what the caller may want to tell the user about the input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "malloc_array.hpp"
#include "read_error.hpp"
#include "text_labels.hpp"

namespace zyrt::io {

// Offsets of a line in the input.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

enum class LabelKind { integer, text };

struct ReadGraph {
    IdArray edges;  // two ids per edge: u0, v0, u1, v1, ...
    LabelKind label_kind = LabelKind::integer;
    std::vector<std::int64_t> integer_labels;  // the label of each id, when they are integers
    TextLabels text_labels;                    // or when they are text
    bool has_extra_columns = false;            // columns after the two labels, or weights: unused
    std::optional<Span> header;                // a first line skipped as a header
    std::optional<Span> possible_header;       // a first line read as an edge that may be a header
    bool asymmetric = false;                   // a matrix whose pattern is not symmetric, read as undirected
    // The value read as each edge's weight, in the order of the edges, when
    // weights were asked for and the input holds them; not yet judged as
    // weights (the caller does that, for every format alike).
    std::optional<WeightArray> weights;

    std::size_t edge_count() const { return edges.size / 2; }
    std::size_t node_count() const {
        return label_kind == LabelKind::integer ? integer_labels.size() : text_labels.size();
    }
};

// The detector numbers nodes and counts edges with signed 32-bit integers.
struct ReadLimits {
    std::uint64_t max_nodes = 2147483647;
    std::uint64_t max_edges = 2147483647;
};

inline void check_edge_limit(std::uint64_t edges, const ReadLimits& limits) {
    if (edges > limits.max_edges)
        throw ReadError(ReadError::Kind::too_large, std::to_string(edges) +
                                                        " edges is more than the detector's limit of " +
                                                        std::to_string(limits.max_edges));
}

// Some formats declare a node count, and their nodes without edges take no
// bytes at all (a Matrix Market size line, Pajek's *Vertices n), so the count
// alone could make a file of a few bytes fill gigabytes of tables. A count is
// believed as far as the input's length can justify it: up to
// kNodesAnyInputMayDeclare, and beyond that one node a byte.
constexpr std::uint64_t kNodesAnyInputMayDeclare = std::uint64_t{1} << 20;

inline std::uint64_t justified_nodes(std::size_t input_bytes) {
    return std::max<std::uint64_t>(kNodesAnyInputMayDeclare, input_bytes);
}

// Throws ReadError when line `line` of an input of input_bytes bytes declares
// more nodes than its length justifies; nodes_word names them ("rows",
// "vertices").
inline void check_declared_nodes(std::uint64_t nodes, std::size_t input_bytes, std::uint64_t line,
                                 const char* nodes_word) {
    if (nodes <= justified_nodes(input_bytes)) return;
    throw ReadError(ReadError::Kind::too_large,
                    "declares " + std::to_string(nodes) + " " + nodes_word + ", more than a file of " +
                        std::to_string(input_bytes) + " bytes can justify (" +
                        std::to_string(kNodesAnyInputMayDeclare) + ", or one a byte of a larger file)",
                    true, line);
}

// nodes_word: "distinct nodes" for labels numbered as they come, "nodes" for a declared count.
inline void check_node_limit(std::uint64_t nodes, const ReadLimits& limits, const char* nodes_word) {
    if (nodes > limits.max_nodes)
        throw ReadError(ReadError::Kind::too_large, std::to_string(nodes) + " " + nodes_word +
                                                        " is more than the detector's limit of " +
                                                        std::to_string(limits.max_nodes));
}

}  // namespace zyrt::io
