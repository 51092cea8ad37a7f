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

// The pair of u and v is taken at the end whose list is longer (at the
// smaller id between lists of one length): that list is marked once for all
// its pairs, and each pair walks the shorter list, so a pair costs what the
// shorter list's distinct entries cost.
inline bool takes_pair(const AdjacencyLists& lists, NodeId u, NodeId v) {
    const std::size_t u_length = lists.length(static_cast<std::size_t>(u));
    const std::size_t v_length = lists.length(static_cast<std::size_t>(v));
    return u_length > v_length || (u_length == v_length && u <= v);
}

// The ids of the list taken now, as bits, and those of its ids that have
// several copies. The bits of all nodes take one bit per node, so they stay
// in a near cache where a count per node would not.
class ListMarks {
public:
    explicit ListMarks(std::size_t nodes) : bits_(nodes / 64 + 1, 0), copied_bits_(nodes / 64 + 1, 0) {}

    // copies: the list's, or nullptr when each of its entries has one.
    void mark(NeighborList list, const CopyByte* copies) {
        for (const NodeId id : list) bits_[static_cast<std::size_t>(id) / 64] |= bit(id);
        if (copies == nullptr) return;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (copies[i] > 1) copied_bits_[static_cast<std::size_t>(list[i]) / 64] |= bit(list[i]);
    }
    void unmark(NeighborList list, const CopyByte* copies) {
        for (const NodeId id : list) bits_[static_cast<std::size_t>(id) / 64] = 0;
        if (copies == nullptr) return;
        for (const NodeId id : list) copied_bits_[static_cast<std::size_t>(id) / 64] = 0;
    }
    const std::vector<std::uint64_t>& bits() const { return bits_; }
    const std::vector<std::uint64_t>& copied_bits() const { return copied_bits_; }

private:
    static std::uint64_t bit(NodeId id) { return std::uint64_t{1} << (static_cast<std::uint64_t>(id) % 64); }
    std::vector<std::uint64_t> bits_;
    std::vector<std::uint64_t> copied_bits_;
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

// Entries are visited in list order, node after node, the skipped ones too;
// the list of the entry kListAhead entries on is requested early, with the
// similarities where the pair's entry in that list will be written (and its
// copies, where both lists' are read), its offsets and degree before that.
constexpr std::size_t kOffsetsAhead = 16;
constexpr std::size_t kListAhead = 8;

// Except the lists of nodes whose ids are near the current node's: they lie
// within about kNearEntries entries of its own list, where the pass, which
// walks the lists in order, has just been or is about to go, and asking
// whether their pairs are taken would cost more than waiting for them (as on
// a grid, where every neighbour is near).
constexpr std::uint64_t kNearEntries = std::uint64_t{1} << 14;

// The distance in ids below which a node counts as near: kNearEntries
// entries at the lists' mean length.
std::uint64_t near_ids(const AdjacencyLists& lists) {
    if (lists.entry_count() == 0) return 0;
    return kNearEntries * lists.size() / lists.entry_count();
}

ZYRT_PREFETCH_INLINE void prefetch_pair_ahead(const AdjacencyLists& lists, const NodeDegrees& degrees,
                                              const double* similarities, std::uint64_t near, NodeId node,
                                              std::size_t entry) {
    const UnsetVector<NodeId>& ids = lists.ids();
    if (entry + kOffsetsAhead < ids.size()) {
        const auto ahead = static_cast<std::size_t>(ids[entry + kOffsetsAhead]);
        prefetch_object(lists.offsets()[ahead + 1]);
        if (lists.has_copies()) prefetch_object(degrees.data()[ahead]);
    }
    if (entry + kListAhead < ids.size()) {
        // An entry of a later node stands, near enough, for one of this node.
        const NodeId ahead = ids[entry + kListAhead];
        const std::int64_t distance = static_cast<std::int64_t>(ahead) - node;
        if (static_cast<std::uint64_t>(distance < 0 ? -distance : distance) < near) return;
        if (!takes_pair(lists, node, ahead)) return;
        const NeighborList list = lists[static_cast<std::size_t>(ahead)];
        prefetch_head(list.begin(), list.end());
        const double* const row = similarities + lists.first_entry(static_cast<std::size_t>(ahead));
        prefetch_head(row, row + list.size());
        if (degrees.repeats(node) && degrees.repeats(ahead)) {
            const CopyByte* const copies =
                lists.copy_bytes().data() + lists.first_entry(static_cast<std::size_t>(ahead));
            prefetch_head(copies, copies + list.size());
        }
    }
}

// The common-neighbour count of node u's list (marked) and node v's, which
// is not longer, and the position of u in v's list.
struct PairCount {
    std::int32_t common;
    std::size_t position_of_u;
};

PairCount count_pair(const AdjacencyLists& lists, NodeId u, NodeId v, const NodeDegrees& degrees,
                     const DenseListBits& dense, const ListMarks& marks) {
    const NeighborList other = lists[static_cast<std::size_t>(v)];
    if (!(degrees.repeats(u) && degrees.repeats(v))) {
        // Shared ids count once each.
        if (dense.has(u) && dense.has(v)) return {dense.intersection_size(u, v), position_in_list(other, u)};
        const MarkedCount count = bit_marked_intersection_and_rank(marks.bits(), other, u);
        return {count.shared, count.below};
    }
    return {bit_marked_intersection_size(marks.bits(), marks.copied_bits(), lists[static_cast<std::size_t>(u)],
                                         lists.copies_of_list(static_cast<std::size_t>(u)), other,
                                         lists.copies_of_list(static_cast<std::size_t>(v))),
            position_in_list(other, u)};
}

// Node u's turn: the pairs it takes (takes_pair), each written into u's
// entry, front to back, and into v's entry towards u. So every entry is
// written by exactly one node's turn, and nodes may take their turns on any
// thread in any order.
void fill_pairs_of(NodeId node, const AdjacencyLists& lists, const NodeDegrees& degrees, const DenseListBits& dense,
                   std::uint64_t near, ListMarks& marks, double* similarities) {
    const NeighborList list = lists[static_cast<std::size_t>(node)];
    const std::uint64_t base = lists.first_entry(static_cast<std::size_t>(node));
    double* const row = similarities + base;
    const std::uint64_t degree = degrees.of(node);
    const CopyByte* const copies = degrees.repeats(node) ? lists.copy_bytes().data() + base : nullptr;
    marks.mark(list, copies);
    for (std::size_t at = 0; at < list.size(); ++at) {
        prefetch_pair_ahead(lists, degrees, similarities, near, node, base + at);
        const NodeId v = list[at];
        if (!takes_pair(lists, node, v)) continue;
        const PairCount count = count_pair(lists, node, v, degrees, dense, marks);
        // 64-bit: two 32-bit degrees can add up past the 32-bit range.
        const auto union_count = static_cast<std::int64_t>(degree + degrees.of(v)) - count.common;
        const double s = (static_cast<double>(count.common) + 1.0) / (static_cast<double>(union_count) + 1.0);
        row[at] = s;
        if (v != node) similarities[lists.first_entry(static_cast<std::size_t>(v)) + count.position_of_u] = s;
    }
    marks.unmark(list, copies);
}

// The units of work of nodes [first, end): each node and each entry one.
std::size_t units_of(const AdjacencyLists& lists, std::size_t first, std::size_t end) {
    return static_cast<std::size_t>(lists.first_entry(end) - lists.first_entry(first)) + (end - first);
}

// Node u's strength: the sum of its row, left to right, each entry once per
// copy.
double finish_row(const AdjacencyLists& lists, double* similarities, std::size_t u) {
    double* const row = similarities + lists.first_entry(u);
    const std::size_t length = lists.length(u);
    double sum = 0.0;
    if (!lists.has_copies()) {
        for (std::size_t i = 0; i < length; ++i) sum = sum + row[i];
        return sum;
    }
    const ListCopies copies = lists.copies_of_list(u);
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
    const std::uint64_t near = near_ids(lists);
    std::vector<ListMarks> marks(crew.size(), ListMarks(nodes));
    const NodeBlocks blocks(lists.offsets(), block_size);
    double* const values = similarities.data();

    pacer.begin_phase(BuildPhase::kSimilarities, blocks.units());
    share_node_blocks(crew, blocks, pacer, [&](std::size_t first, std::size_t end, unsigned member) {
        for (std::size_t u = first; u < end; ++u)
            fill_pairs_of(static_cast<NodeId>(u), lists, degrees, dense, near, marks[member], values);
        return units_of(lists, first, end);
    });
    pacer.end_phase();

    pacer.begin_phase(BuildPhase::kStrengths, blocks.units());
    share_node_blocks(crew, blocks, pacer, [&](std::size_t first, std::size_t end, unsigned) {
        for (std::size_t u = first; u < end; ++u) strength[u] = finish_row(lists, values, u);
        return units_of(lists, first, end);
    });
    pacer.end_phase();
}

}  // namespace zyrt
