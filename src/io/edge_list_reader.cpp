#include "edge_list_reader.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "crew.hpp"
#include "edge_list_block.hpp"
#include "edge_list_layout.hpp"
#include "line_cuts.hpp"
#include "text_checks.hpp"

namespace zyrt::io {

namespace {

// The labels a direct table is sized for: about one per 4 bytes of text, so
// that the table is at most about as large as the text it numbers.
std::uint64_t labels_expected(std::size_t bytes) { return bytes / 4; }

// More threads than this would only cost: the blocks get too small to share.
constexpr unsigned max_threads = 256;

struct Blocks {
    std::vector<std::size_t> cuts;  // block b is data[cuts[b], cuts[b + 1])
    std::size_t count() const { return cuts.size() - 1; }
};

// Reads every block with a numbering of its own; returns the first stop in
// input order (blocks after a stopped one may have read further: ignored).
template <typename Numbering, typename MakeNumbering>
BlockStop read_blocks(std::string_view data, const Blocks& blocks, Separator separator, const EdgeListOptions& options,
                      MakeNumbering make_numbering, std::vector<std::unique_ptr<Numbering>>& numberings,
                      std::vector<BlockResult>& results) {
    const std::size_t count = blocks.count();
    numberings.clear();
    results.clear();
    results.resize(count);
    for (std::size_t b = 0; b < count; ++b) numberings.push_back(make_numbering(blocks.cuts[b + 1] - blocks.cuts[b]));
    run_tasks(count, [&](std::size_t b) {
        read_block(data, blocks.cuts[b], blocks.cuts[b + 1], separator, options.limits.max_edges, options.weights,
                   *numberings[b], results[b]);
    });
    for (const BlockResult& result : results)
        if (result.stop.kind != BlockStop::Kind::none) return result.stop;
    return {};
}

// Gives the labels of all blocks global ids by first appearance (see
// block_numbering.hpp), then puts each block's edges into their place in the
// graph's arrays on the block's own thread: its ids translated, its weights
// (when read) copied. The first block's memory becomes the arrays, so its
// ids (when it is the only block) and its weights are in place already.
template <typename Numbering>
void number_globally(std::vector<std::unique_ptr<Numbering>>& numberings, std::vector<BlockResult>& results,
                     Numbering& global, const EdgeListOptions& options, ReadGraph& graph) {
    const std::size_t count = results.size();
    const std::vector<std::vector<std::uint32_t>> to_global = merge_block_numberings(numberings, global);
    check_node_limit(global.ids.size(), options.limits, "distinct nodes");

    std::vector<std::size_t> first_edges{0};  // of each block, and the edge count last
    for (const BlockResult& result : results) first_edges.push_back(first_edges.back() + result.ids.size() / 2);
    if (options.weights) graph.weights = results[0].weights.take(first_edges.back());
    if (count == 1) {
        graph.edges.size = results[0].ids.size();
        graph.edges.data.reset(reinterpret_cast<std::int32_t*>(results[0].ids.release()));
        return;
    }
    graph.edges = IdArray::of_size(2 * first_edges.back());
    run_tasks(count, [&](std::size_t b) {
        BlockResult& result = results[b];
        std::int32_t* const out = graph.edges.data.get() + 2 * first_edges[b];
        const std::uint32_t* const ids = result.ids.data();
        const std::vector<std::uint32_t>& table = to_global[b];
        for (std::size_t i = 0; i < result.ids.size(); ++i) out[i] = static_cast<std::int32_t>(table[ids[i]]);
        result.ids = IdBuffer();
        if (options.weights && b > 0) {
            std::copy(result.weights.data(), result.weights.data() + result.weights.size(),
                      graph.weights->data.get() + first_edges[b]);
            result.weights = WeightBuffer();
        }
    });
}

[[noreturn]] void throw_stop(std::string_view data, const BlockStop& stop) {
    if (stop.kind == BlockStop::Kind::not_utf8) throw not_utf8_line(data, stop.offset);
    throw line_error(data, stop.offset, stop.what);
}

ReadError no_edges() { return ReadError(ReadError::Kind::no_edges, "has no edges", true); }

template <typename Numbering, typename MakeNumbering>
bool read_with(std::string_view data, const Blocks& blocks, Separator separator, const EdgeListOptions& options,
               MakeNumbering make_numbering, Numbering& global, ReadGraph& graph) {
    const ReadLimits& limits = options.limits;
    std::vector<std::unique_ptr<Numbering>> numberings;
    std::vector<BlockResult> results;
    const BlockStop stop = read_blocks(data, blocks, separator, options, make_numbering, numberings, results);
    if (stop.kind == BlockStop::Kind::bad_line || stop.kind == BlockStop::Kind::not_utf8) throw_stop(data, stop);
    if (stop.kind == BlockStop::Kind::text_label) return false;

    std::uint64_t edge_count = 0;
    for (const BlockResult& result : results) {
        edge_count += result.edge_count;
        graph.has_extra_columns = graph.has_extra_columns || result.has_extra_columns;
    }
    check_edge_limit(edge_count, limits);
    if (edge_count == 0) throw no_edges();
    number_globally(numberings, results, global, options, graph);
    return true;
}

}  // namespace

ReadGraph read_edge_list(std::string_view data, const EdgeListOptions& options) {
    const unsigned threads = std::clamp(options.threads, 1u, max_threads);
    const std::size_t start = check_text(data, threads);
    const std::optional<EdgeListLayout> layout = find_layout(data, start, options.header);
    if (!layout) throw no_edges();

    ReadGraph graph;
    graph.header = layout->header;
    graph.possible_header = layout->possible_header;

    const std::size_t bytes = data.size() - layout->data_begin;
    const std::size_t min_block_bytes = std::max<std::size_t>(1, options.min_block_bytes);
    const std::size_t block_count = std::max<std::size_t>(1, std::min<std::size_t>(threads, bytes / min_block_bytes));
    const Blocks blocks{line_aligned_cuts(data, layout->data_begin, data.size(), block_count)};

    IntegerNumbering integers(direct_table_limit(labels_expected(bytes)));
    const auto make_integer_numbering = [](std::size_t block_bytes) {
        return std::make_unique<IntegerNumbering>(direct_table_limit(labels_expected(block_bytes)));
    };
    if (read_with(data, blocks, layout->separator, options, make_integer_numbering, integers, graph)) {
        graph.label_kind = LabelKind::integer;
        graph.integer_labels = integers.ids.take_labels();
        return graph;
    }
    // A label that is not an integer makes all labels text: read again as text.
    TextNumbering texts;
    const auto make_text_numbering = [](std::size_t) { return std::make_unique<TextNumbering>(); };
    read_with(data, blocks, layout->separator, options, make_text_numbering, texts, graph);
    graph.label_kind = LabelKind::text;
    graph.text_labels = texts.ids.take_labels();
    return graph;
}

}  // namespace zyrt::io
