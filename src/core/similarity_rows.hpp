#pragma once

// The edges' similarities as the model keeps them: each distinct similarity
// once, as a double, and for every adjacency entry a 4-byte code naming it.
// An edge's similarity follows from the number of neighbours its ends share
// and the sum of their degrees, and graphs repeat few such combinations (4 on
// a grid, a few hundred thousand in a graph of millions of edges), so a code
// costs 4 bytes an entry where a double would cost 8.
//
// The similarity of an edge whose ends share `common` neighbours and have
// `degree_sum` edge ends together is (common + 1) / (degree_sum - common + 1),
// the double nearest to that fraction: the counts are integers below 2^33,
// exact in a double, so every step before the one division is exact, and the
// division rounds once. similarity_of is the one place that computes it.
//
// SimilarityRows holds the codes, aligned with the entries of its
// AdjacencyLists (which must outlive it and stay in place), and the
// similarities by code; every code is below the number of similarities. It
// reads a node's similarities by position in its list or by neighbour id (a
// search of the sorted list).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "adjacency.hpp"

namespace zyrt {

// An entry's similarity, by its place among the distinct similarities.
using SimilarityCode = std::uint32_t;

// common and degree_sum are counts, common at most degree_sum.
inline double similarity_of(std::uint64_t common, std::uint64_t degree_sum) {
    const double union_count = static_cast<double>(degree_sum - common);
    return (static_cast<double>(common) + 1.0) / (union_count + 1.0);
}

// One node's similarities: by position in its list, or by neighbour id.
class SimilarityRow {
public:
    SimilarityRow(NeighborList ids, const SimilarityCode* codes, const double* values)
        : ids_(ids), codes_(codes), values_(values) {}

    std::size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    // The similarity of the list's entry at this position.
    double at(std::size_t position) const { return values_[codes_[position]]; }
    // The similarity towards neighbour v, or nothing when v is not in the list.
    std::optional<double> find(NodeId v) const {
        const std::size_t position = position_in_list(ids_, v);
        if (position == ids_.size() || ids_[position] != v) return std::nullopt;
        return at(position);
    }
    // The similarity towards neighbour v, which must be in the list.
    double operator[](NodeId v) const { return *find(v); }

private:
    NeighborList ids_;
    const SimilarityCode* codes_;
    const double* values_;
};

class SimilarityRows {
public:
    // codes holds one code per entry of lists, each below values.size().
    SimilarityRows(const AdjacencyLists& lists, UnsetVector<SimilarityCode> codes, std::vector<double> values)
        : lists_(&lists), codes_(std::move(codes)), values_(std::move(values)) {}

    std::size_t size() const { return lists_->size(); }
    SimilarityRow operator[](std::size_t u) const {
        return {(*lists_)[u], codes_.data() + lists_->first_entry(u), values_.data()};
    }
    // Aligned with the adjacency's entries.
    const UnsetVector<SimilarityCode>& codes() const { return codes_; }
    // The distinct similarities, by code.
    const std::vector<double>& values() const { return values_; }
    std::size_t bytes() const {
        return codes_.capacity() * sizeof(SimilarityCode) + values_.capacity() * sizeof(double);
    }

private:
    const AdjacencyLists* lists_;
    UnsetVector<SimilarityCode> codes_;
    std::vector<double> values_;
};

}  // namespace zyrt
