// Both directions move entries within one array. Each block of nodes first
// moves its entries within its own range, the blocks at once; the blocks'
// ranges are then shifted to their places one after another, by a plain
// copy of each block's entries (a memmove, whose regions may overlap), in
// the order in which no block overwrites entries not yet moved.

#include "repeated_ends.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "shared_blocks.hpp"

namespace zyrt {

namespace {

// The first node of each block of nodes, and the node count last.
std::vector<std::size_t> block_starts(const std::vector<std::uint64_t>& offsets, std::size_t block_size) {
    const NodeBlocks blocks(offsets, block_size);
    std::vector<std::size_t> starts(blocks.count() + 1, blocks.node_count());
    for (std::size_t k = 0; k < blocks.count(); ++k) starts[k] = blocks.first_node_at(k * block_size);
    return starts;
}

// body(first_node, end_node, block) for every block, shared by the crew.
template <typename Body>
void share_each_block(Crew& crew, const std::vector<std::size_t>& starts, Body&& body) {
    Unpaced unpaced;
    share_blocks(crew, starts.size() - 1, 1, unpaced, [&](std::size_t block, std::size_t, unsigned) {
        body(starts[block], starts[block + 1], block);
        return std::size_t{0};
    });
}

template <typename T>
void move_run(UnsetVector<T>& array, std::uint64_t from, std::uint64_t to, std::uint64_t count) {
    if (count != 0 && from != to) std::memmove(array.data() + to, array.data() + from, count * sizeof(T));
}

}  // namespace

AdjacencyLists entries_of_runs(std::vector<std::uint64_t> offsets, UnsetVector<NodeId> ids,
                               std::vector<std::uint64_t> runs, Crew& crew, std::size_t block_size) {
    const std::size_t nodes = offsets.size() - 1;
    const std::vector<std::size_t> starts = block_starts(offsets, block_size);
    const std::size_t blocks = starts.size() - 1;

    std::vector<std::uint64_t> entry_offsets = std::move(runs);
    entry_offsets[0] = 0;
    for (std::size_t u = 0; u < nodes; ++u) entry_offsets[u + 1] += entry_offsets[u];

    // Each block's entries to the front of its ends, front to back: an entry
    // goes at or before the first end of its run, where only ends already
    // read were.
    UnsetVector<CopyByte> copies(entry_offsets[nodes]);
    std::vector<std::vector<ManyCopies>> many_of_block(blocks);
    share_each_block(crew, starts, [&](std::size_t first, std::size_t end, std::size_t block) {
        const std::uint64_t shift = offsets[first] - entry_offsets[first];  // entry e is at e + shift for now
        std::uint64_t entry = entry_offsets[first];
        for (std::size_t u = first; u < end; ++u) {
            for (std::uint64_t i = offsets[u]; i < offsets[u + 1]; ++entry) {
                const NodeId id = ids[i];
                const std::uint64_t run_start = i;
                while (i < offsets[u + 1] && ids[i] == id) ++i;
                ids[entry + shift] = id;
                const auto run = static_cast<CopyCount>(i - run_start);
                copies[entry] = static_cast<CopyByte>(std::min<CopyCount>(run, kManyCopies));
                if (run >= kManyCopies) many_of_block[block].push_back({entry, run});
            }
        }
    });
    // Block after block to its place, which is at or before where its
    // entries are and after the places of the blocks before it.
    std::vector<ManyCopies> many;
    for (std::size_t block = 0; block < blocks; ++block) {
        const std::size_t first = starts[block];
        const std::size_t end = starts[block + 1];
        move_run(ids, offsets[first], entry_offsets[first], entry_offsets[end] - entry_offsets[first]);
        many.insert(many.end(), many_of_block[block].begin(), many_of_block[block].end());
    }
    ids.resize(entry_offsets[nodes]);
    return AdjacencyLists(std::move(entry_offsets), std::move(ids), std::move(copies), std::move(many));
}

void spread_copies(AdjacencyLists& lists, UnsetVector<double>& values, Crew& crew, std::size_t block_size) {
    if (!lists.has_copies()) return;
    const std::size_t nodes = lists.size();
    std::vector<std::uint64_t> offsets(nodes + 1, 0);
    Unpaced unpaced;
    share_blocks(crew, nodes, block_size, unpaced, [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t u = begin; u < end; ++u) offsets[u + 1] = lists.degree(u);
        return std::size_t{0};
    });
    for (std::size_t u = 0; u < nodes; ++u) offsets[u + 1] += offsets[u];

    AdjacencyLists::Arrays arrays = std::move(lists).release();
    const std::vector<std::uint64_t>& entry_offsets = arrays.offsets;
    const ListCopies copies(arrays.copies.data(), arrays.many, 0);

    const std::vector<std::size_t> starts = block_starts(offsets, block_size);
    const std::size_t blocks = starts.size() - 1;
    UnsetVector<NodeId>& ids = arrays.ids;
    ids.resize(offsets[nodes]);
    values.resize(offsets[nodes]);
    // Block after block, the last first, its entries to the end of its
    // ends: at or after where they are, and before the blocks after it.
    for (std::size_t block = blocks; block-- > 0;) {
        const std::size_t first = starts[block];
        const std::size_t end = starts[block + 1];
        const std::uint64_t count = entry_offsets[end] - entry_offsets[first];
        move_run(ids, entry_offsets[first], offsets[end] - count, count);
        move_run(values, entry_offsets[first], offsets[end] - count, count);
    }
    // Each block's copies front to back from there: an entry's copies go
    // at or before where the entry is, and end at or before where the next
    // entry is, since every entry after it has a copy at least.
    share_each_block(crew, starts, [&](std::size_t first, std::size_t end, std::size_t) {
        const std::uint64_t count = entry_offsets[end] - entry_offsets[first];
        const std::uint64_t shift = (offsets[end] - count) - entry_offsets[first];  // entry e is at e + shift
        std::uint64_t at = offsets[first];
        for (std::uint64_t e = entry_offsets[first]; e < entry_offsets[end]; ++e) {
            const NodeId id = ids[e + shift];
            const double value = values[e + shift];
            for (CopyCount copy = copies[e]; copy > 0; --copy, ++at) {
                ids[at] = id;
                values[at] = value;
            }
        }
    });
    lists = AdjacencyLists(std::move(offsets), std::move(ids));
}

}  // namespace zyrt
