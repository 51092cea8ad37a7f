/*
 * Gives each label a dense id by first appearance, for 64- and 32-bit arrays alike. Each block is
 * numbered on its own thread by its own IntegerNumbering, which writes local ids straight into the
 * result. merge_block_numberings then runs the blocks through one global numbering and returns a
 * translation table per block. A second parallel pass rewrites each local id through its block's
 * table, and the node limit is checked between the two passes.
 */
#include "label_numbering.hpp"

#include <algorithm>
#include <memory>

#include "block_numbering.hpp"
#include "crew.hpp"

namespace zyrt::io {

namespace {

template <typename Label>
NumberedLabels numbered(const Label* labels, std::size_t count, unsigned threads, std::uint64_t max_nodes,
                        std::size_t min_labels_per_block) {
    // Labels that all fit the direct table are numbered fastest on one
    // thread: every block would meet most of them, and the merge would
    // number them all again for each block.
    const auto [low, high] = std::minmax_element(labels, labels + count);
    // Testing count == 0 first keeps an empty range's end iterators, which low and high then are,
    // from being dereferenced.
    const bool direct = count == 0 || (*low >= 0 && static_cast<std::uint64_t>(*high) < direct_table_limit(count));
    // For example, 8 threads with 3,000,000 labels at 1 << 20 a block gives min(8, 2) = 2 blocks;
    // a count below min_labels_per_block still gives one block.
    const std::size_t blocks =
        direct
            ? 1
            : std::max<std::size_t>(1, std::min<std::size_t>(std::max(threads, 1u),
                                                             count / std::max<std::size_t>(1, min_labels_per_block)));
    std::vector<std::size_t> cuts(blocks + 1);
    // Near-equal blocks: for 10 labels in 3 blocks the cuts are 0, 3, 6, 10.
    for (std::size_t b = 0; b <= blocks; ++b) cuts[b] = count * b / blocks;

    NumberedLabels result;
    result.ids = IdArray::of_size(count);
    std::int32_t* const out = result.ids.data.get();
    std::vector<std::unique_ptr<IntegerNumbering>> local;
    for (std::size_t b = 0; b < blocks; ++b)
        local.push_back(std::make_unique<IntegerNumbering>(direct_table_limit(cuts[b + 1] - cuts[b])));

    // Block-local ids first, written where the final ids will go.
    run_tasks(blocks, [&](std::size_t b) {
        std::int32_t* at = out + cuts[b];
        local[b]->ids.ids_of(labels + cuts[b], cuts[b + 1] - cuts[b],
                             [&at](std::uint32_t id) { *at++ = static_cast<std::int32_t>(id); });
    });
    IntegerNumbering global(direct_table_limit(count));
    const std::vector<std::vector<std::uint32_t>> to_global = merge_block_numberings(local, global);
    check_node_limit(global.ids.size(), ReadLimits{max_nodes, ~std::uint64_t{0}}, "distinct nodes");
    // With one block the translation pass is skipped, so the local ids already written are taken
    // as the final ones.
    if (blocks > 1) {
        run_tasks(blocks, [&](std::size_t b) {
            const std::vector<std::uint32_t>& table = to_global[b];
            for (std::size_t i = cuts[b]; i < cuts[b + 1]; ++i)
                out[i] = static_cast<std::int32_t>(table[static_cast<std::uint32_t>(out[i])]);
        });
    }
    // The global numbering's labels, listed in id order.
    result.labels = global.ids.take_labels();
    return result;
}

}  // namespace

NumberedLabels number_by_first_appearance(const std::int64_t* labels, std::size_t count, unsigned threads,
                                          std::uint64_t max_nodes, std::size_t min_labels_per_block) {
    return numbered(labels, count, threads, max_nodes, min_labels_per_block);
}

NumberedLabels number_by_first_appearance(const std::int32_t* labels, std::size_t count, unsigned threads,
                                          std::uint64_t max_nodes, std::size_t min_labels_per_block) {
    return numbered(labels, count, threads, max_nodes, min_labels_per_block);
}

}  // namespace zyrt::io
