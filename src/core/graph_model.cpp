// Construction of the graph model. The order of every step and of every
// floating-point operation below fixes the model bit for bit, on any number
// of threads: they share only work whose result does not depend on who does
// it or when (each list entry, similarity and strength is written once, from
// inputs complete before its phase began), and the threshold's sums run on
// the calling thread in input order.
//
// An edge array may be changed by another thread while the model is built
// (a caller's array, read in place without the interpreter lock). Each pass
// over the edges therefore checks every id it indexes with, never writes past
// a list's end, and checks that what it reads adds up with what the passes
// before it read; where it does not, the calling thread throws. The model
// built is then the model of the edges as the passes read them, or nothing.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

#include "checkpoint.hpp"
#include "crew.hpp"
#include "edge_refusal.hpp"
#include "list_sort.hpp"
#include "memory_budget.hpp"
#include "prefetch.hpp"
#include "repeated_ends.hpp"
#include "shared_blocks.hpp"
#include "similarity_pass.hpp"
#include "zyrt_core.hpp"

namespace zyrt {

struct ZYRT_Core::Draft {
    std::int32_t node_count = 0;
    std::int32_t edge_count = 0;
    AdjacencyLists neighbors;
    UnsetVector<double> similarities;  // aligned with the entries of neighbors
    std::vector<double> strength;
    double similarity_threshold = 0.0;
};

namespace {

// The two kinds of edge list, read alike: edge i is (first(i), second(i)).
class PairVector {
public:
    explicit PairVector(const std::vector<Edge>& edges) : edges_(edges) {}
    std::size_t size() const { return edges_.size(); }
    NodeId first(std::size_t i) const { return edges_[i].first; }
    NodeId second(std::size_t i) const { return edges_[i].second; }

private:
    const std::vector<Edge>& edges_;
};

class StridedPairs {
public:
    explicit StridedPairs(const EdgeArray& edges) : edges_(edges) {}
    std::size_t size() const { return edges_.count; }
    NodeId first(std::size_t i) const { return edges_.first[i * edges_.stride]; }
    NodeId second(std::size_t i) const { return edges_.second[i * edges_.stride]; }

private:
    EdgeArray edges_;
};

// Raised by any thread that finds the edges other than an earlier pass found
// them; the calling thread throws once the threads have finished the pass.
class ChangedEdges {
public:
    void raise() { seen_.store(true, std::memory_order_relaxed); }
    void throw_if_raised() const {
        if (seen_.load(std::memory_order_relaxed)) refuse();
    }
    [[noreturn]] static void refuse() {
        throw std::invalid_argument("the edge array changed while the graph was being built");
    }

private:
    std::atomic<bool> seen_{false};
};

// Refused before anything is built.
template <typename Edges>
void check_sizes(NodeId n, const Edges& edges) {
    // Thrown by hand: the standard library words its own length errors differently.
    if (n < 0) throw std::length_error("vector");
    if (edges.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("vector");  // edge_count could not hold the count
}

[[noreturn]] void refuse_edge(std::size_t i, NodeId u, NodeId v, NodeId n) {
    throw std::invalid_argument(edge_refusal(std::to_string(i), std::to_string(u), std::to_string(v), n));
}

// The first edge (in input order) with an endpoint outside 0 .. n - 1 is
// refused, before the model's memory is allocated.
template <typename Edges>
void check_endpoints(NodeId n, const Edges& edges, Crew& crew, BuildPacer& pacer, std::size_t block_size) {
    pacer.begin_phase(BuildPhase::kEndpointCheck, edges.size());
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::atomic<std::size_t> first_refused{kNone};
    share_blocks(crew, edges.size(), block_size, pacer, [&](std::size_t begin, std::size_t end, unsigned) {
        // A block after an edge already refused needs no look.
        if (begin > first_refused.load(std::memory_order_relaxed)) return end - begin;
        for (std::size_t i = begin; i < end; ++i) {
            const NodeId u = edges.first(i);
            const NodeId v = edges.second(i);
            if (u >= 0 && u < n && v >= 0 && v < n) continue;
            std::size_t known = first_refused.load(std::memory_order_relaxed);
            while (i < known && !first_refused.compare_exchange_weak(known, i, std::memory_order_relaxed)) {
            }
            break;
        }
        return end - begin;
    });
    const std::size_t refused = first_refused.load(std::memory_order_relaxed);
    if (refused != kNone) {
        const NodeId u = edges.first(refused);
        const NodeId v = edges.second(refused);
        // Read again for the message: in range now, it was changed meanwhile.
        if (u >= 0 && u < n && v >= 0 && v < n) ChangedEdges::refuse();
        refuse_edge(refused, u, v, n);
    }
    pacer.end_phase();
}

// The ends land all over the lists, and each write would wait for its line:
// the place of the edge kPlaceAhead edges on is requested for writing, its
// cursor kCursorAhead edges on. (Ids out of range are left for the fill to
// refuse.)
constexpr std::size_t kCursorAhead = 32;
constexpr std::size_t kPlaceAhead = 16;

// Whether consecutive edges mostly join nodes near the last edge's (as a
// grid or a ring given in order does): their places are then in cache
// already, and asking for them ahead only costs time. Judged on runs of
// consecutive edges spread over the input.
template <typename Edges>
bool edges_follow_each_other(const Edges& edges) {
    constexpr std::size_t kRuns = 64;
    constexpr std::size_t kRunLength = 16;
    constexpr std::int64_t kNear = 64;
    std::size_t pairs = 0;
    std::size_t near = 0;
    for (std::size_t run = 0; run < kRuns; ++run) {
        const std::size_t start = edges.size() / kRuns * run;
        for (std::size_t i = start + 1; i < std::min(start + kRunLength, edges.size()); ++i) {
            const std::int64_t first_step = std::int64_t{edges.first(i)} - edges.first(i - 1);
            const std::int64_t second_step = std::int64_t{edges.second(i)} - edges.second(i - 1);
            ++pairs;
            near += std::abs(first_step) <= kNear && std::abs(second_step) <= kNear;
        }
    }
    return near * 10 >= pairs * 9;
}

// cursor_of(u) is a reference to node u's cursor, place_of(u) where its next
// end goes.
template <typename Edges, typename CursorOf, typename PlaceOf>
ZYRT_PREFETCH_INLINE void prefetch_places_ahead(const Edges& edges, std::size_t i, std::size_t nodes,
                                                CursorOf cursor_of, PlaceOf place_of) {
    if (i + kCursorAhead < edges.size()) {
        const auto u = static_cast<std::size_t>(edges.first(i + kCursorAhead));
        const auto v = static_cast<std::size_t>(edges.second(i + kCursorAhead));
        if (u < nodes) prefetch_object(cursor_of(u));
        if (v < nodes) prefetch_object(cursor_of(v));
    }
    if (i + kPlaceAhead < edges.size()) {
        const auto u = static_cast<std::size_t>(edges.first(i + kPlaceAhead));
        const auto v = static_cast<std::size_t>(edges.second(i + kPlaceAhead));
        if (u < nodes) prefetch_for_writing(place_of(u));
        if (v < nodes) prefetch_for_writing(place_of(v));
    }
}

// Every edge end at its node, on the calling thread: the ends are counted
// per node, and node u's list filled through offsets[u + 1], which therefore
// ends up at the list's end, the next list's start: no cursor array beside
// the offsets. A list is written no further than the next list's cursor
// (which starts at this list's end and only grows), and afterwards every
// list must end where its count said.
template <typename Edges>
UnsetVector<NodeId> fill_lists_in_order(std::size_t nodes, const Edges& edges, std::vector<std::uint64_t>& offsets,
                                        BuildPacer& pacer, std::size_t block_size) {
    pacer.begin_phase(BuildPhase::kDegreeCount, edges.size());
    // A node's count stays below 2^32: there are fewer than 2^31 edges.
    std::vector<std::uint32_t> counts(nodes, 0);
    on_caller_in_blocks(edges.size(), block_size, pacer, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            // A negative id becomes a huge one.
            const auto u = static_cast<std::size_t>(edges.first(i));
            const auto v = static_cast<std::size_t>(edges.second(i));
            if (u >= nodes || v >= nodes) ChangedEdges::refuse();
            ++counts[u];
            ++counts[v];
        }
    });
    for (std::size_t u = 0; u + 2 <= nodes; ++u) offsets[u + 2] = offsets[u + 1] + counts[u];
    pacer.end_phase();

    pacer.begin_phase(BuildPhase::kListFill, edges.size());
    UnsetVector<NodeId> ids(2 * edges.size());
    const auto put = [&](std::size_t at, NodeId id) {
        const std::uint64_t room_end = at + 2 <= nodes ? offsets[at + 2] : ids.size();
        if (offsets[at + 1] >= room_end) ChangedEdges::refuse();
        ids[offsets[at + 1]++] = id;
    };
    const bool ask_ahead = !edges_follow_each_other(edges);
    on_caller_in_blocks(edges.size(), block_size, pacer, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            if (ask_ahead)
                prefetch_places_ahead(
                    edges, i, nodes, [&](std::size_t u) -> const std::uint64_t& { return offsets[u + 1]; },
                    [&](std::size_t u) { return ids.data() + offsets[u + 1]; });
            const NodeId u = edges.first(i);
            const NodeId v = edges.second(i);
            if (static_cast<std::size_t>(u) >= nodes || static_cast<std::size_t>(v) >= nodes) ChangedEdges::refuse();
            put(static_cast<std::size_t>(u), v);
            put(static_cast<std::size_t>(v), u);
        }
    });
    std::uint64_t list_end = 0;
    for (std::size_t u = 0; u < nodes; ++u) {
        list_end += counts[u];
        if (offsets[u + 1] != list_end) ChangedEdges::refuse();
    }
    pacer.end_phase();
    return ids;
}

// Every edge end at its node, the edge list cut into parts that count their
// ends apart, one part per member: part p counts its ends per node in
// places[p]; each node's list then has room for the ends of part 0, then of
// part 1, and so on, so that every part fills its ends in place, and each
// list comes out in input order, as on one thread. A part writes no further
// than its room's end (room_ends[p]); with every edge's two ends written,
// every room is then exactly full.
template <typename Edges>
UnsetVector<NodeId> fill_lists_in_parts(std::size_t nodes, const Edges& edges, unsigned parts,
                                        std::vector<std::uint64_t>& offsets, Crew& crew, BuildPacer& pacer,
                                        std::size_t block_size, ChangedEdges& changed) {
    // A node's count of one part stays below 2^32: there are fewer than 2^31 edges.
    UnsetVector<std::uint32_t> places(std::size_t{parts} * nodes);
    UnsetVector<std::uint32_t> room_ends(std::size_t{parts} * nodes);
    pacer.begin_phase(BuildPhase::kDegreeCount, edges.size());
    share_blocks(crew, places.size(), block_size, pacer, [&](std::size_t begin, std::size_t end, unsigned) {
        std::fill(places.data() + begin, places.data() + end, 0u);
        return std::size_t{0};
    });
    share_parts(crew, parts, edges.size(), block_size, pacer, [&](unsigned part, std::size_t begin, std::size_t end) {
        std::uint32_t* const count = places.data() + std::size_t{part} * nodes;
        for (std::size_t i = begin; i < end; ++i) {
            const auto u = static_cast<std::size_t>(edges.first(i));
            const auto v = static_cast<std::size_t>(edges.second(i));
            if (u >= nodes || v >= nodes) {
                changed.raise();
                return;
            }
            ++count[u];
            ++count[v];
        }
    });
    changed.throw_if_raised();
    // Each part's count becomes the part's room in the list: its first
    // place, and the end.
    share_blocks(crew, nodes, block_size, pacer, [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t u = begin; u < end; ++u) {
            std::uint64_t length = 0;
            for (std::size_t part = 0; part < parts; ++part) {
                std::uint32_t& place = places[part * nodes + u];
                const std::uint32_t of_part = place;
                place = static_cast<std::uint32_t>(length);
                length += of_part;
                room_ends[part * nodes + u] = static_cast<std::uint32_t>(length);
            }
            offsets[u + 1] = length;
        }
        return std::size_t{0};
    });
    for (std::size_t u = 1; u <= nodes; ++u) offsets[u] += offsets[u - 1];
    pacer.end_phase();

    pacer.begin_phase(BuildPhase::kListFill, edges.size());
    UnsetVector<NodeId> ids(2 * edges.size());
    const bool ask_ahead = !edges_follow_each_other(edges);
    share_parts(crew, parts, edges.size(), block_size, pacer, [&](unsigned part, std::size_t begin, std::size_t end) {
        std::uint32_t* const place = places.data() + std::size_t{part} * nodes;
        const std::uint32_t* const room_end = room_ends.data() + std::size_t{part} * nodes;
        const auto put = [&](std::size_t at, NodeId id) {
            if (place[at] >= room_end[at]) return false;
            ids[offsets[at] + place[at]++] = id;
            return true;
        };
        for (std::size_t i = begin; i < end; ++i) {
            if (ask_ahead)
                prefetch_places_ahead(
                    edges, i, nodes, [&](std::size_t u) -> const std::uint32_t& { return place[u]; },
                    [&](std::size_t u) { return ids.data() + offsets[u] + std::min(place[u], room_end[u]); });
            const NodeId u = edges.first(i);
            const NodeId v = edges.second(i);
            if (static_cast<std::size_t>(u) >= nodes || static_cast<std::size_t>(v) >= nodes ||
                !put(static_cast<std::size_t>(u), v) || !put(static_cast<std::size_t>(v), u)) {
                changed.raise();
                return;
            }
        }
    });
    changed.throw_if_raised();
    pacer.end_phase();
    return ids;
}

// Every edge end at its node: each list sorted, and where some pair repeats,
// its ends towards one neighbour one entry with their number of copies.
template <typename Edges>
AdjacencyLists sorted_adjacency(NodeId n, const Edges& edges, Crew& crew, BuildPacer& pacer, std::size_t block_size,
                                ChangedEdges& changed) {
    const auto nodes = static_cast<std::size_t>(n);
    std::vector<std::uint64_t> offsets(nodes + 1, 0);
    // Each part's places and room ends take 8 bytes per node: no more parts
    // than keep them within 8 bytes per edge.
    const std::size_t parts_that_fit = nodes == 0 ? 1 : edges.size() / nodes;
    const auto parts =
        static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(crew.size(), parts_that_fit)));
    UnsetVector<NodeId> ids = parts == 1
                                  ? fill_lists_in_order(nodes, edges, offsets, pacer, block_size)
                                  : fill_lists_in_parts(nodes, edges, parts, offsets, crew, pacer, block_size, changed);

    // A degree is a 32-bit count. More ends at one node (reachable only
    // through over 2^30 self-loops on it) cannot be counted, so such a list
    // is refused like one whose length edge_count cannot hold.
    std::uint64_t longest = 0;
    for (std::size_t u = 0; u < nodes; ++u) longest = std::max(longest, offsets[u + 1] - offsets[u]);
    if (longest > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("vector");

    // Each list sorted, and its runs of one neighbour counted (in runs[u + 1]):
    // fewer runs than ends where some pair repeats.
    const NodeBlocks blocks(offsets, block_size);
    std::vector<std::uint64_t> runs(nodes + 1, 0);
    std::vector<ListSorter> sorters(crew.size(), ListSorter(static_cast<std::size_t>(longest)));
    std::atomic<bool> repeats{false};
    pacer.begin_phase(BuildPhase::kListSort, blocks.units());
    share_node_blocks(crew, blocks, pacer, [&](std::size_t first, std::size_t end, unsigned member) {
        bool repeats_seen = false;
        for (std::size_t u = first; u < end; ++u) {
            runs[u + 1] = sorters[member].sort_counting_runs(ids.data() + offsets[u], ids.data() + offsets[u + 1]);
            repeats_seen = repeats_seen || runs[u + 1] != offsets[u + 1] - offsets[u];
        }
        if (repeats_seen) repeats.store(true, std::memory_order_relaxed);
        return static_cast<std::size_t>(offsets[end] - offsets[first]) + (end - first);
    });
    pacer.end_phase();

    pacer.begin_phase(BuildPhase::kListRuns, 1);
    AdjacencyLists lists = repeats.load(std::memory_order_relaxed)
                               ? entries_of_runs(std::move(offsets), std::move(ids), std::move(runs), crew, block_size)
                               : AdjacencyLists(std::move(offsets), std::move(ids));
    pacer.end_phase();
    return lists;
}

// The list searched for an edge: the shorter of its two ends'.
inline NodeId searched_end(const AdjacencyLists& lists, NodeId u, NodeId v) {
    return lists.length(static_cast<std::size_t>(v)) < lists.length(static_cast<std::size_t>(u)) ? v : u;
}

// The entry of edge (u, v): u's entry towards v, or v's towards u. False
// when an id is out of range or the edge is in neither list: the edges were
// changed since the lists were filled.
bool find_entry_of_edge(const AdjacencyLists& lists, NodeId u, NodeId v, std::uint64_t& entry) {
    if (static_cast<std::size_t>(u) >= lists.size() || static_cast<std::size_t>(v) >= lists.size()) return false;
    const NodeId at = searched_end(lists, u, v);
    const NodeId other = at == u ? v : u;
    const auto node = static_cast<std::size_t>(at);
    const NeighborList list = lists[node];
    const std::size_t position = position_in_list(list, other);
    if (position == list.size() || list[position] != other) return false;
    entry = lists.first_entry(node) + position;
    return true;
}

// The edges' similarities are read in blocks: first every edge's entry is
// found, each list requested kListAhead edges early and its offsets
// kOffsetsAhead edges early; then the similarities are read at those
// entries, each requested kValueAhead edges early. Each stage thereby waits
// for one kind of read only.
constexpr std::size_t kEdgeBlock = 512;
constexpr std::size_t kEdgeOffsetsAhead = 24;
constexpr std::size_t kEdgeListAhead = 12;
constexpr std::size_t kValueAhead = 16;

template <typename Edges>
ZYRT_PREFETCH_INLINE void prefetch_edge_ahead(const Edges& edges, const AdjacencyLists& lists, std::size_t i) {
    // Ids out of range are left for the search to refuse.
    if (i + kEdgeOffsetsAhead < edges.size()) {
        const auto u = static_cast<std::size_t>(edges.first(i + kEdgeOffsetsAhead));
        const auto v = static_cast<std::size_t>(edges.second(i + kEdgeOffsetsAhead));
        if (u < lists.size()) prefetch_object(lists.offsets()[u]);
        if (v < lists.size()) prefetch_object(lists.offsets()[v]);
    }
    if (i + kEdgeListAhead < edges.size()) {
        const NodeId u = edges.first(i + kEdgeListAhead);
        const NodeId v = edges.second(i + kEdgeListAhead);
        if (static_cast<std::size_t>(u) >= lists.size() || static_cast<std::size_t>(v) >= lists.size()) return;
        const auto node = static_cast<std::size_t>(searched_end(lists, u, v));
        prefetch_head(lists[node].begin(), lists[node].end());
    }
}

// The two sums of the threshold, each left to right over the edges in
// input order.
struct SimilaritySums {
    double sum = 0.0;
    double sum_of_squares = 0.0;

    void add(double x) {
        sum = sum + x;
        const double square = x * x;
        sum_of_squares = sum_of_squares + square;
    }
};

// On the calling thread: each block's entries are found, then summed.
template <typename Edges>
SimilaritySums sums_in_order(const Edges& edges, const AdjacencyLists& lists, const double* similarities,
                             BuildPacer& pacer) {
    SimilaritySums sums;
    std::uint64_t entries[kEdgeBlock];
    on_caller_in_blocks(edges.size(), kEdgeBlock, pacer, [&](std::size_t begin, std::size_t end) {
        const std::size_t count = end - begin;
        for (std::size_t j = 0; j < count; ++j) {
            prefetch_edge_ahead(edges, lists, begin + j);
            if (!find_entry_of_edge(lists, edges.first(begin + j), edges.second(begin + j), entries[j]))
                ChangedEdges::refuse();
        }
        for (std::size_t j = 0; j < count; ++j) {
            if (j + kValueAhead < count) prefetch_object(similarities[entries[j + kValueAhead]]);
            sums.add(similarities[entries[j]]);
        }
    });
    return sums;
}

// The similarities of edges [begin, end) into out, found as sums_in_order
// finds them; false, with out unfinished, where the edges were changed.
template <typename Edges>
bool read_similarities(const Edges& edges, const AdjacencyLists& lists, const double* similarities, std::size_t begin,
                       std::size_t end, double* out) {
    std::uint64_t entries[kEdgeBlock];
    for (std::size_t block = begin; block < end; block += kEdgeBlock) {
        const std::size_t count = std::min(kEdgeBlock, end - block);
        for (std::size_t j = 0; j < count; ++j) {
            prefetch_edge_ahead(edges, lists, block + j);
            if (!find_entry_of_edge(lists, edges.first(block + j), edges.second(block + j), entries[j])) return false;
        }
        for (std::size_t j = 0; j < count; ++j) {
            if (j + kValueAhead < count) prefetch_object(similarities[entries[j + kValueAhead]]);
            out[block - begin + j] = similarities[entries[j]];
        }
    }
    return true;
}

// Shared: the edges go in windows; all members read the similarities of a
// window into a buffer, and the calling thread sums each window in order,
// while the others read the next one (two buffers take turns).
template <typename Edges>
SimilaritySums sums_shared(const Edges& edges, const AdjacencyLists& lists, const double* similarities, Crew& crew,
                           BuildPacer& pacer, ChangedEdges& changed) {
    constexpr std::size_t kBlocksPerMember = 8;
    const std::size_t window = std::size_t{crew.size()} * kBlocksPerMember * kEdgeBlock;
    const std::size_t windows = (edges.size() - 1) / window + 1;
    std::vector<double> buffers(2 * window);
    std::atomic<std::size_t> next_block[2] = {{0}, {0}};
    SimilaritySums sums;

    auto task = [&](unsigned member) {
        for (std::size_t w = 0; w <= windows; ++w) {
            if (member == 0 && w > 0) {
                // Window w - 1, read before the last sync, is summed now.
                const std::size_t first = (w - 1) * window;
                const std::size_t count = std::min(window, edges.size() - first);
                const double* const values = buffers.data() + (w - 1) % 2 * window;
                for (std::size_t j = 0; j < count; ++j) sums.add(values[j]);
                // That window's counter serves window w + 1, after the next sync.
                next_block[(w + 1) % 2].store(0, std::memory_order_relaxed);
                pacer.pace();
            }
            if (w < windows) {
                const std::size_t first = w * window;
                const std::size_t end = std::min(edges.size(), first + window);
                double* const values = buffers.data() + w % 2 * window;
                for (;;) {
                    const std::size_t block = next_block[w % 2].fetch_add(1, std::memory_order_relaxed);
                    const std::size_t begin = first + block * kEdgeBlock;
                    if (begin >= end) break;
                    crew.jitter(member).maybe_pause();
                    const std::size_t block_end = std::min(end, begin + kEdgeBlock);
                    if (!read_similarities(edges, lists, similarities, begin, block_end, values + (begin - first)))
                        changed.raise();
                    pacer.add(block_end - begin);
                }
            }
            if (!crew.sync(member)) return;
        }
    };
    crew.run(task);
    changed.throw_if_raised();
    return sums;
}

// Mean of the edge similarities, in input order, plus a share of their
// spread that shrinks as the spread grows relative to the mean.
template <typename Edges>
double threshold_of(const Edges& edges, const AdjacencyLists& lists, const UnsetVector<double>& similarities,
                    Crew& crew, BuildPacer& pacer, ChangedEdges& changed) {
    if (edges.size() == 0) return 0.0;
    pacer.begin_phase(BuildPhase::kThreshold, edges.size());
    const SimilaritySums sums = crew.size() == 1 ? sums_in_order(edges, lists, similarities.data(), pacer)
                                                 : sums_shared(edges, lists, similarities.data(), crew, pacer, changed);
    pacer.end_phase();
    const double count = static_cast<double>(edges.size());
    const double mean = sums.sum / count;
    const double mean_square = mean * mean;
    double variance = sums.sum_of_squares / count - mean_square;
    if (!(variance > 0.0)) variance = 0.0;  // rounding can make it slightly negative
    const double deviation = std::sqrt(variance);
    const double cv = deviation / mean;
    const double e = std::exp(-cv);
    const double share = (1.0 - e) * deviation;
    return share + mean;
}

}  // namespace

template <typename Edges>
ZYRT_Core::Draft ZYRT_Core::build(NodeId n, const Edges& edges, const BuildCheckpoint& checkpoint,
                                  const Parallelism& parallelism) {
    check_sizes(n, edges);
    const std::size_t block_size = std::max<std::size_t>(1, parallelism.block_size);
    BuildPacer pacer(checkpoint);
    try {
        check_memory_for_model(static_cast<std::uint64_t>(n), edges.size());
    } catch (const NotEnoughMemory&) {
        // Refused before threads start for it, which take memory of their
        // own (under an address-space limit, a thread that starts with no
        // room left for its exception state ends the process). An endpoint
        // out of range is still the error reported first.
        Crew alone(1);
        check_endpoints(n, edges, alone, pacer, block_size);
        throw;
    }
    Crew crew(threads_for(edges.size(), parallelism));
    check_endpoints(n, edges, crew, pacer, block_size);

    Draft model;
    model.node_count = n;
    model.edge_count = static_cast<std::int32_t>(edges.size());
    ChangedEdges changed;
    model.neighbors = sorted_adjacency(n, edges, crew, pacer, block_size, changed);

    // Room for every edge end's similarity, which spread_copies needs.
    model.similarities.reserve(2 * edges.size());
    model.similarities.resize(model.neighbors.entry_count());
    model.strength.resize(static_cast<std::size_t>(n), 0.0);
    fill_similarities(model.neighbors, model.similarities, model.strength, crew, pacer, block_size);

    model.similarity_threshold = threshold_of(edges, model.neighbors, model.similarities, crew, pacer, changed);
    // Detection reads each copy as an entry of its own: the copies served
    // the similarity pass, where every common-neighbour count costs the
    // distinct entries; a turn of propagation then reads just the ids and
    // similarities of its list, as in a graph without repeated pairs.
    spread_copies(model.neighbors, model.similarities, crew, block_size);
    return model;
}

ZYRT_Core::ZYRT_Core(NodeId n, const std::vector<Edge>& edges)
    : ZYRT_Core(build(n, PairVector(edges), nullptr, Parallelism{})) {}

ZYRT_Core::ZYRT_Core(NodeId n, const EdgeArray& edges, const BuildCheckpoint& checkpoint,
                     const Parallelism& parallelism)
    : ZYRT_Core(build(n, StridedPairs(edges), checkpoint, parallelism)) {}

ZYRT_Core::ZYRT_Core(Draft&& draft)
    : node_count(draft.node_count),
      edge_count(draft.edge_count),
      neighbors(std::move(draft.neighbors)),
      degree(neighbors),
      similarity(neighbors, std::move(draft.similarities)),
      strength(std::move(draft.strength)),
      similarity_threshold(draft.similarity_threshold) {}

std::size_t ZYRT_Core::model_bytes() const {
    return neighbors.bytes() + similarity.bytes() + strength.capacity() * sizeof(double);
}

}  // namespace zyrt
