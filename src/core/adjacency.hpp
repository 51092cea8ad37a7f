#pragma once

// The graph model's adjacency in compressed form, and read-only views of it.
//
// AdjacencyLists holds every node's neighbour list in one array, each
// neighbour once, with the number of times it occurs among the node's edge
// ends (a pair given k times, or a self-loop's two ends, make k or 2 copies):
//  - offsets has node_count + 1 entries, offsets[0] == 0, never decreasing;
//    node u's list is ids[offsets[u] .. offsets[u + 1]), its entries.
//  - Each list strictly ascends: one entry per distinct neighbour.
//  - copies_of(i) (at least 1) is the number of copies of entry i. It is
//    kept in one byte per entry, copy_bytes()[i], up to kManyCopies - 1;
//    from kManyCopies on, the byte holds kManyCopies and the number is in a
//    table of such entries, ordered by entry. When every entry has one copy
//    (no list repeats an id), neither is held.
//  - A node's degree, its number of edge ends, is the sum of its entries'
//    copies. Everything computed from the list as a multiset walks the
//    entries in order and repeats each entry's step once per copy, so it
//    gives what a walk over every copy would.
//  - An entry's position in ids is the entry's index in every array aligned
//    with the adjacency, such as the similarity of each entry.
//
// SimilarityRows holds one double per entry, aligned with the lists it was
// made for, and reads it by position or by neighbour id (a search of the
// sorted list). DegreeView reads each node's degree. Both refer to their
// AdjacencyLists, which must outlive them and stay in place.
//
// Lists with copies serve construction, where every common-neighbour count
// costs the distinct entries; a built model's lists have none (each copy is
// an entry of its own again), so that detection reads just ids and
// similarities.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "default_init_allocator.hpp"

namespace zyrt {

using NodeId = std::int32_t;

// A read-only run of consecutive elements.
template <typename T>
class Span {
public:
    Span() = default;
    Span(const T* begin, const T* end) : begin_(begin), end_(end) {}

    const T* begin() const { return begin_; }
    const T* end() const { return end_; }
    const T* data() const { return begin_; }
    std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
    bool empty() const { return begin_ == end_; }
    const T& operator[](std::size_t i) const { return begin_[i]; }
    const T& front() const { return *begin_; }

private:
    const T* begin_ = nullptr;
    const T* end_ = nullptr;
};

using NeighborList = Span<NodeId>;

// The number of entries of an ascending list below v: the position of v's
// first copy when the list holds it. Short lists are counted through and long
// ones halved without branches, since searched ids come in no order and a
// branch on them would be mispredicted half the time.
inline std::size_t position_in_list(NeighborList list, NodeId v) {
    constexpr std::size_t kCountedThrough = 32;
    if (list.size() <= kCountedThrough) {
        std::size_t below = 0;
        for (const NodeId id : list) below += id < v;
        return below;
    }
    const NodeId* base = list.begin();
    std::size_t length = list.size();
    while (length > 1) {
        const std::size_t half = length / 2;
        base += base[half - 1] < v ? half : 0;
        length -= half;
    }
    return static_cast<std::size_t>(base - list.begin()) + (*base < v ? 1 : 0);
}

using CopyCount = std::uint32_t;
using CopyByte = std::uint8_t;
constexpr CopyByte kManyCopies = 255;

// An entry with at least kManyCopies copies, and their number.
struct ManyCopies {
    std::uint64_t entry;
    CopyCount copies;
};

// The copies of one list's entries, by position in the list.
class ListCopies {
public:
    ListCopies(const CopyByte* bytes, const std::vector<ManyCopies>& many, std::uint64_t first_entry)
        : bytes_(bytes), many_(&many), first_entry_(first_entry) {}

    const CopyByte* bytes() const { return bytes_; }
    bool several(std::size_t position) const { return bytes_[position] > 1; }
    CopyCount operator[](std::size_t position) const {
        const CopyByte byte = bytes_[position];
        return byte < kManyCopies ? byte : many(first_entry_ + position);
    }

private:
    CopyCount many(std::uint64_t entry) const {
        const auto at = std::lower_bound(many_->begin(), many_->end(), entry,
                                         [](const ManyCopies& known, std::uint64_t e) { return known.entry < e; });
        return at->copies;
    }

    const CopyByte* bytes_;
    const std::vector<ManyCopies>* many_;
    std::uint64_t first_entry_;
};

class AdjacencyLists {
public:
    AdjacencyLists() : offsets_(1, 0) {}
    // Lists in which every entry has one copy.
    AdjacencyLists(std::vector<std::uint64_t> offsets, UnsetVector<NodeId> ids)
        : offsets_(std::move(offsets)), ids_(std::move(ids)) {}

    // Lists whose entries may have several copies: one byte each in copies
    // and the table many of those with kManyCopies or more (see above).
    AdjacencyLists(std::vector<std::uint64_t> offsets, UnsetVector<NodeId> ids, UnsetVector<CopyByte> copies,
                   std::vector<ManyCopies> many)
        : offsets_(std::move(offsets)),
          ids_(std::move(ids)),
          copies_(std::move(copies)),
          many_copies_(std::move(many)) {}

    // The arrays, moved out, for lists to be remade from them in place.
    struct Arrays {
        std::vector<std::uint64_t> offsets;
        UnsetVector<NodeId> ids;
        UnsetVector<CopyByte> copies;
        std::vector<ManyCopies> many;
    };
    Arrays release() && { return {std::move(offsets_), std::move(ids_), std::move(copies_), std::move(many_copies_)}; }

    // The number of lists (nodes).
    std::size_t size() const { return offsets_.size() - 1; }
    NeighborList operator[](std::size_t u) const { return {ids_.data() + offsets_[u], ids_.data() + offsets_[u + 1]}; }
    std::uint64_t first_entry(std::size_t u) const { return offsets_[u]; }
    std::uint64_t end_entry(std::size_t u) const { return offsets_[u + 1]; }
    std::size_t length(std::size_t u) const { return static_cast<std::size_t>(offsets_[u + 1] - offsets_[u]); }
    std::size_t entry_count() const { return ids_.size(); }

    const std::vector<std::uint64_t>& offsets() const { return offsets_; }
    const UnsetVector<NodeId>& ids() const { return ids_; }

    // Whether some entry has more than one copy; if not, no copies are held.
    bool has_copies() const { return !copies_.empty(); }
    const UnsetVector<CopyByte>& copy_bytes() const { return copies_; }
    // Node u's copies; only where has_copies().
    ListCopies copies_of_list(std::size_t u) const { return {copies_.data() + offsets_[u], many_copies_, offsets_[u]}; }
    CopyCount copies_of(std::uint64_t entry) const {
        if (copies_.empty()) return 1;
        return ListCopies(copies_.data(), many_copies_, 0)[static_cast<std::size_t>(entry)];
    }

    // The number of edge ends at u: the sum of its entries' copies.
    std::uint64_t degree(std::size_t u) const {
        if (copies_.empty()) return length(u);
        std::uint64_t sum = 0;
        const ListCopies copies = copies_of_list(u);
        for (std::size_t i = 0; i < length(u); ++i) sum += copies[i];
        return sum;
    }

    // Heap bytes held.
    std::size_t bytes() const {
        return offsets_.capacity() * sizeof(std::uint64_t) + ids_.capacity() * sizeof(NodeId) +
               copies_.capacity() * sizeof(CopyByte) + many_copies_.capacity() * sizeof(ManyCopies);
    }

private:
    std::vector<std::uint64_t> offsets_;
    UnsetVector<NodeId> ids_;
    UnsetVector<CopyByte> copies_;
    std::vector<ManyCopies> many_copies_;
};

// Every node's degree, as a 32-bit count (construction refuses larger ones).
class DegreeView {
public:
    explicit DegreeView(const AdjacencyLists& lists) : lists_(&lists) {}
    std::size_t size() const { return lists_->size(); }
    std::int32_t operator[](std::size_t u) const { return static_cast<std::int32_t>(lists_->degree(u)); }

private:
    const AdjacencyLists* lists_;
};

// One node's similarities: by position in its list, or by neighbour id.
class SimilarityRow {
public:
    SimilarityRow(NeighborList ids, const double* values) : ids_(ids), values_(values) {}

    std::size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    // The similarity of the list's entry at this position.
    double at(std::size_t position) const { return values_[position]; }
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
    const double* values_;
};

class SimilarityRows {
public:
    // values holds one similarity per entry of lists.
    SimilarityRows(const AdjacencyLists& lists, UnsetVector<double> values)
        : lists_(&lists), values_(std::move(values)) {}

    std::size_t size() const { return lists_->size(); }
    SimilarityRow operator[](std::size_t u) const { return {(*lists_)[u], values_.data() + lists_->first_entry(u)}; }
    // Aligned with the adjacency's entries.
    const UnsetVector<double>& values() const { return values_; }
    std::size_t bytes() const { return values_.capacity() * sizeof(double); }

private:
    const AdjacencyLists* lists_;
    UnsetVector<double> values_;
};

}  // namespace zyrt
