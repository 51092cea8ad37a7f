// The similarity of every distinct pair, counted once, as a code into every
// entry of the pair in both lists; then each code renumbered into its final
// one and each node's strength, the sum of its similarities. The order of
// the floating-point operations fixes the strengths bit for bit.

#include "similarity_pass.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>

#include "multiset_intersection.hpp"
#include "prefetch.hpp"
#include "shared_blocks.hpp"
#include "similarity_codes.hpp"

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
// codes where the pair's entry in that list will be written (and its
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
                                              const SimilarityCode* codes, std::uint64_t near, NodeId node,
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
        const SimilarityCode* const row = codes + lists.first_entry(static_cast<std::size_t>(ahead));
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

// Node u's turn: the pairs it takes (takes_pair), each pair's provisional
// code written into u's entry, front to back, and into v's entry towards u.
// So every entry is written by exactly one node's turn, and nodes may take
// their turns on any thread in any order.
void fill_pairs_of(NodeId node, const AdjacencyLists& lists, const NodeDegrees& degrees, const DenseListBits& dense,
                   std::uint64_t near, ListMarks& marks, SimilarityCoder& coder, SimilarityCode* codes) {
    const NeighborList list = lists[static_cast<std::size_t>(node)];
    const std::uint64_t base = lists.first_entry(static_cast<std::size_t>(node));
    SimilarityCode* const row = codes + base;
    const std::uint64_t degree = degrees.of(node);
    const CopyByte* const copies = degrees.repeats(node) ? lists.copy_bytes().data() + base : nullptr;
    marks.mark(list, copies);
    for (std::size_t at = 0; at < list.size(); ++at) {
        prefetch_pair_ahead(lists, degrees, codes, near, node, base + at);
        const NodeId v = list[at];
        if (!takes_pair(lists, node, v)) continue;
        const PairCount count = count_pair(lists, node, v, degrees, dense, marks);
        // 64-bit: two 32-bit degrees can add up past the 32-bit range.
        const SimilarityCode code = coder.code_of(static_cast<std::uint64_t>(count.common), degree + degrees.of(v));
        row[at] = code;
        if (v != node) codes[lists.first_entry(static_cast<std::size_t>(v)) + count.position_of_u] = code;
    }
    marks.unmark(list, copies);
}

// The units of work of nodes [first, end): each node and each entry one.
std::size_t units_of(const AdjacencyLists& lists, std::size_t first, std::size_t end) {
    return static_cast<std::size_t>(lists.first_entry(end) - lists.first_entry(first)) + (end - first);
}

// Node u's row of provisional codes made final, and u's strength: the sum
// of its row's similarities, left to right, each entry once per copy.
double finish_row(const AdjacencyLists& lists, const SimilarityRanks& ranks, SimilarityCode* codes, std::size_t u) {
    SimilarityCode* const row = codes + lists.first_entry(u);
    const double* const values = ranks.similarities().data();
    const std::size_t length = lists.length(u);
    double sum = 0.0;
    if (!lists.has_copies()) {
        for (std::size_t i = 0; i < length; ++i) {
            row[i] = ranks[row[i]];
            sum = sum + values[row[i]];
        }
        return sum;
    }
    const ListCopies copies = lists.copies_of_list(u);
    for (std::size_t i = 0; i < length; ++i) {
        row[i] = ranks[row[i]];
        const double similarity = values[row[i]];
        for (CopyCount copy = 0; copy < copies[i]; ++copy) sum = sum + similarity;
    }
    return sum;
}

}  // namespace

std::vector<double> fill_similarities(const AdjacencyLists& lists, UnsetVector<SimilarityCode>& codes,
                                      std::vector<double>& strength, Crew& crew, BuildPacer& pacer,
                                      std::size_t block_size) {
    const std::size_t nodes = lists.size();
    const NodeDegrees degrees(lists, crew, block_size);
    const DenseListBits dense(lists);
    const std::uint64_t near = near_ids(lists);
    const NodeBlocks blocks(lists.offsets(), block_size);
    SimilarityCode* const provisional = codes.data();
    const DenseSimilarityRange range = DenseSimilarityRange::for_entries(lists.entry_count());
    std::atomic<std::uint64_t> next_code{range.size()};
    std::unique_ptr<SimilarityRanks> ranks;
    {
        std::vector<ListMarks> marks(crew.size(), ListMarks(nodes));
        std::vector<SimilarityCoder> coders(crew.size(), SimilarityCoder(range, next_code));
        pacer.begin_phase(BuildPhase::kSimilarities, blocks.units());
        share_node_blocks(crew, blocks, pacer, [&](std::size_t first, std::size_t end, unsigned member) {
            for (std::size_t u = first; u < end; ++u)
                fill_pairs_of(static_cast<NodeId>(u), lists, degrees, dense, near, marks[member], coders[member],
                              provisional);
            return units_of(lists, first, end);
        });
        pacer.end_phase();
        ranks = std::make_unique<SimilarityRanks>(coders, range, next_code.load(std::memory_order_relaxed));
    }

    pacer.begin_phase(BuildPhase::kStrengths, blocks.units());
    share_node_blocks(crew, blocks, pacer, [&](std::size_t first, std::size_t end, unsigned) {
        for (std::size_t u = first; u < end; ++u) strength[u] = finish_row(lists, *ranks, provisional, u);
        return units_of(lists, first, end);
    });
    pacer.end_phase();
    return ranks->take_similarities();
}

}  // namespace zyrt
