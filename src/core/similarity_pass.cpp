// The similarity of every distinct pair, computed once, into every entry of
// the pair in both lists; and each node's strength. The order of the
// floating-point operations fixes both bit for bit.

#include "similarity_pass.hpp"

#include <cstddef>
#include <cstdint>

#include "multiset_intersection.hpp"
#include "prefetch.hpp"
#include "shared_blocks.hpp"

namespace zyrt {

namespace {

// Entries are visited in list order, node after node, the skipped ones too;
// the list of the entry kListAhead entries on is requested early, with the
// similarities where the pair's entry in that list will be written, and its
// offsets before that.
constexpr std::size_t kOffsetsAhead = 16;
constexpr std::size_t kListAhead = 8;

ZYRT_PREFETCH_INLINE void prefetch_pair_ahead(const AdjacencyLists& lists, const double* similarities, NodeId node,
                                              std::size_t entry) {
    const UnsetVector<NodeId>& ids = lists.ids();
    // An entry towards a smaller id is skipped (its pair was taken at that
    // id); ids below the current node stand, near enough, for those.
    if (entry + kOffsetsAhead < ids.size()) {
        const NodeId ahead = ids[entry + kOffsetsAhead];
        if (ahead >= node) prefetch_object(lists.offsets()[static_cast<std::size_t>(ahead)]);
    }
    if (entry + kListAhead < ids.size()) {
        const NodeId ahead = ids[entry + kListAhead];
        if (ahead >= node) {
            const NeighborList list = lists[static_cast<std::size_t>(ahead)];
            prefetch_head(list.begin(), list.end());
            const double* const row = similarities + lists.first_entry(static_cast<std::size_t>(ahead));
            prefetch_head(row, row + list.size());
        }
    }
}

// The ids of the list taken now, as bits. The bits of all nodes take one bit
// per node, so they stay in a near cache where a count per node would not.
class ListMarks {
public:
    explicit ListMarks(std::size_t nodes) : bits_(nodes / 64 + 1, 0) {}

    void mark(NeighborList list) {
        for (const NodeId id : list) bits_[static_cast<std::size_t>(id) / 64] |= bit(id);
    }
    void unmark(NeighborList list) {
        for (const NodeId id : list) bits_[static_cast<std::size_t>(id) / 64] = 0;
    }
    const std::vector<std::uint64_t>& bits() const { return bits_; }

private:
    static std::uint64_t bit(NodeId id) { return std::uint64_t{1} << (static_cast<std::uint64_t>(id) % 64); }
    std::vector<std::uint64_t> bits_;
};

// Every node's degree (the sum of its entries' copies) and whether some
// entry of its list has several copies; without copies, its list's length.
class NodeDegrees {
public:
    NodeDegrees(const AdjacencyLists& lists, Crew& crew, std::size_t block_size) : lists_(lists) {
        if (!lists.has_copies()) return;
        degrees_.resize(lists.size());
        Unpaced unpaced;
        share_blocks(crew, lists.size(), block_size, unpaced, [&](std::size_t begin, std::size_t end, unsigned) {
            for (std::size_t u = begin; u < end; ++u) degrees_[u] = static_cast<std::uint32_t>(lists.degree(u));
            return std::size_t{0};
        });
    }

    std::uint64_t of(NodeId u) const {
        return degrees_.empty() ? lists_.length(static_cast<std::size_t>(u)) : degrees_[static_cast<std::size_t>(u)];
    }
    bool repeats(NodeId u) const {
        return !degrees_.empty() && degrees_[static_cast<std::size_t>(u)] != lists_.length(static_cast<std::size_t>(u));
    }
    const std::uint32_t* data() const { return degrees_.data(); }

private:
    const AdjacencyLists& lists_;
    UnsetVector<std::uint32_t> degrees_;  // empty without copies
};

// The common-neighbour count of node u's list (marked) and node v's.
std::int32_t common_neighbours(const AdjacencyLists& lists, NodeId u, NodeId v, const NodeDegrees& degrees,
                               const DenseListBits& dense, const ListMarks& marks) {
    // Beyond this ratio of lengths, finding u's few ids in v's long list costs
    // less than reading all of v's list.
    constexpr std::size_t kLongerRatio = 32;
    const NeighborList list = lists[static_cast<std::size_t>(u)];
    const NeighborList other = lists[static_cast<std::size_t>(v)];
    if (!(degrees.repeats(u) && degrees.repeats(v))) {
        // Shared ids count once each.
        if (dense.has(u) && dense.has(v)) return dense.intersection_size(u, v);
        if (other.size() > kLongerRatio * list.size())
            return galloping_intersection_size(list, OneCopyEach{}, other, OneCopyEach{});
        return bit_marked_intersection_size(marks.bits(), other);
    }
    const CopyCount* const copies_u = lists.copies().data() + lists.first_entry(static_cast<std::size_t>(u));
    const CopyCount* const copies_v = lists.copies().data() + lists.first_entry(static_cast<std::size_t>(v));
    if (other.size() > kLongerRatio * list.size())
        return galloping_intersection_size(list, CountedCopies{copies_u}, other, CountedCopies{copies_v});
    return bit_marked_intersection_size(marks.bits(), list, copies_u, other, copies_v);
}

// A pair is taken at its smaller end u: u's entries towards v >= u are
// written front to back, and u's entry in v's list, found by its position
// there, at the same time. So every entry is written by exactly one node's
// turn, and nodes may take their turns on any thread in any order.
void fill_pairs_of(NodeId node, const AdjacencyLists& lists, const NodeDegrees& degrees, const DenseListBits& dense,
                   ListMarks& marks, double* similarities) {
    const NeighborList list = lists[static_cast<std::size_t>(node)];
    const std::uint64_t base = lists.first_entry(static_cast<std::size_t>(node));
    double* const row = similarities + base;
    const std::uint64_t degree = degrees.of(node);
    marks.mark(list);
    for (std::size_t at = 0; at < list.size(); ++at) {
        prefetch_pair_ahead(lists, similarities, node, base + at);
        const NodeId v = list[at];
        if (v < node) continue;
        const std::int32_t common = common_neighbours(lists, node, v, degrees, dense, marks);
        // 64-bit: two 32-bit degrees can add up past the 32-bit range.
        const auto union_count = static_cast<std::int64_t>(degree + degrees.of(v)) - common;
        const double s = (static_cast<double>(common) + 1.0) / (static_cast<double>(union_count) + 1.0);
        row[at] = s;
        if (v > node) {
            const NeighborList other = lists[static_cast<std::size_t>(v)];
            similarities[lists.first_entry(static_cast<std::size_t>(v)) + position_in_list(other, node)] = s;
        }
    }
    marks.unmark(list);
}

// The units of work of nodes [first, end): each node and each entry one.
std::size_t units_of(const AdjacencyLists& lists, std::size_t first, std::size_t end) {
    return static_cast<std::size_t>(lists.first_entry(end) - lists.first_entry(first)) + (end - first);
}

// The sum of u's row, left to right, each entry once per copy.
double strength_of(const AdjacencyLists& lists, const double* similarities, std::size_t u) {
    const double* const row = similarities + lists.first_entry(u);
    const std::size_t length = lists.length(u);
    double sum = 0.0;
    if (!lists.has_copies()) {
        for (std::size_t i = 0; i < length; ++i) sum = sum + row[i];
        return sum;
    }
    const CopyCount* const copies = lists.copies().data() + lists.first_entry(u);
    for (std::size_t i = 0; i < length; ++i)
        for (CopyCount copy = 0; copy < copies[i]; ++copy) sum = sum + row[i];
    return sum;
}

}  // namespace

void fill_similarities(const AdjacencyLists& lists, UnsetVector<double>& similarities, std::vector<double>& strength,
                       Crew& crew, BuildPacer& pacer, std::size_t block_size) {
    const std::size_t nodes = lists.size();
    const NodeDegrees degrees(lists, crew, block_size);
    const DenseListBits dense(lists);
    std::vector<ListMarks> marks(crew.size(), ListMarks(nodes));
    const NodeBlocks blocks(lists.offsets(), block_size);
    double* const values = similarities.data();

    if (crew.size() == 1) {
        // Nodes in ascending order: when u is taken, every entry of its list
        // towards a smaller id is filled already, so its strength is summed
        // at once, while its row is near.
        pacer.begin_phase(BuildPhase::kSimilarities + BuildPhase::kStrengths, blocks.units());
        share_node_blocks(crew, blocks, pacer, [&](std::size_t first, std::size_t end, unsigned) {
            for (std::size_t u = first; u < end; ++u) {
                fill_pairs_of(static_cast<NodeId>(u), lists, degrees, dense, marks[0], values);
                strength[u] = strength_of(lists, values, u);
            }
            return units_of(lists, first, end);
        });
        pacer.end_phase();
        return;
    }

    pacer.begin_phase(BuildPhase::kSimilarities, blocks.units());
    share_node_blocks(crew, blocks, pacer, [&](std::size_t first, std::size_t end, unsigned member) {
        for (std::size_t u = first; u < end; ++u)
            fill_pairs_of(static_cast<NodeId>(u), lists, degrees, dense, marks[member], values);
        return units_of(lists, first, end);
    });
    pacer.end_phase();

    pacer.begin_phase(BuildPhase::kStrengths, blocks.units());
    share_node_blocks(crew, blocks, pacer, [&](std::size_t first, std::size_t end, unsigned) {
        for (std::size_t u = first; u < end; ++u) strength[u] = strength_of(lists, values, u);
        return units_of(lists, first, end);
    });
    pacer.end_phase();
}

}  // namespace zyrt
