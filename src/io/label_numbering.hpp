#pragma once

// Dense ids 0, 1, 2, ... for an array of 64- or 32-bit integer labels, in order of
// first appearance, on several threads: the same ids as numbering the labels
// one by one in order. Each thread numbers a block of its own; the blocks'
// lists of labels then go, in block order, through one numbering, and each
// block's ids are translated on its own thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "read_graph.hpp"

namespace zyrt::io {

struct NumberedLabels {
    IdArray ids;                      // ids.data[i]: the id of labels[i]
    std::vector<std::int64_t> labels;  // labels[id]: the label with that id
};

// Labels a block of the work takes at least, so that sharing it pays.
constexpr std::size_t kLabelsPerBlock = std::size_t{1} << 20;

// Throws ReadError when more than max_nodes distinct labels occur. Fewer
// labels per block than kLabelsPerBlock are for tests, so that small inputs
// take the shared path too. 32-bit labels are read as they are (a caller's
// int32 array needs no 64-bit copy) and numbered as their 64-bit values.
NumberedLabels number_by_first_appearance(const std::int64_t* labels, std::size_t count, unsigned threads,
                                          std::uint64_t max_nodes, std::size_t min_labels_per_block = kLabelsPerBlock);
NumberedLabels number_by_first_appearance(const std::int32_t* labels, std::size_t count, unsigned threads,
                                          std::uint64_t max_nodes, std::size_t min_labels_per_block = kLabelsPerBlock);

}  // namespace zyrt::io
