/*
 * Reads a METIS graph: a header line, then one adjacency line per vertex. read_metis skips
 * comments up to the header, which parse_header turns into a Header, and checks the declared sizes
 * against the limits. Each vertex line then files every listed neighbour pair under from_low or
 * from_high, depending on which end lists it; when edge weights are read, the pairs go instead
 * into the ListedWeight vectors, each with its weight. Only the smaller end's listing becomes an
 * edge in ends. Afterwards, pair_balance checks that both ends list each pair equally often, the
 * edge count is compared with the header, and the weights are checked to agree before ends is
 * copied into the graph.
 */
#include "metis_reader.hpp"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "decimal_number.hpp"
#include "integer_label.hpp"
#include "line_cursor.hpp"
#include "pair_balance.hpp"
#include "text_checks.hpp"

namespace zyrt::io {

namespace {

std::size_t offset_of(std::string_view data, std::string_view line) {
    return static_cast<std::size_t>(line.data() - data.data());
}

struct Header {
    std::int64_t vertices = 0;
    std::int64_t edges = 0;
    bool vertex_sizes = false;
    bool edge_weights = false;
    std::int64_t vertex_weights = 0;  // weights per vertex

    bool has_weights() const { return vertex_sizes || edge_weights || vertex_weights > 0; }
};

// The header has 2 to 4 fields. The format is read from its right end: the last digit marks edge
// weights, the one before it vertex weights, and the third from the right vertex sizes. Missing
// leading digits count as 0, so "11" means edge weights and vertex weights, and "100" means sizes
// only.
bool parse_header(const std::vector<std::string_view>& fields, Header& header) {
    if (fields.size() < 2 || fields.size() > 4) return false;
    if (!parse_integer_label(fields[0], header.vertices) || header.vertices < 0) return false;
    if (!parse_integer_label(fields[1], header.edges) || header.edges < 0) return false;
    if (fields.size() >= 3) {
        const std::string_view format = fields[2];
        if (format.empty() || format.size() > 3 || format.find_first_not_of("01") != std::string_view::npos)
            return false;
        const auto digit = [&](std::size_t from_right) {
            return format.size() > from_right && format[format.size() - 1 - from_right] == '1';
        };
        header.edge_weights = digit(0);
        header.vertex_weights = digit(1) ? 1 : 0;
        header.vertex_sizes = digit(2);
    }
    // The fourth field must be at least 1. It is only used when the format gives vertex weights;
    // otherwise it is parsed and then ignored.
    if (fields.size() == 4) {
        std::int64_t per_vertex = 0;
        if (!parse_integer_label(fields[3], per_vertex) || per_vertex < 1) return false;
        if (header.vertex_weights > 0) header.vertex_weights = per_vertex;
    }
    return true;
}

// An edge's weight as one of its ends lists it. Sorted by pair, then by
// weight, the listings serve both checks: that both ends list each pair
// equally often, and then with the same weights.
struct ListedWeight {
    std::uint64_t pair = 0;  // pair_key of its ends
    double weight = 0;

    std::uint64_t key() const { return weight_key(weight); }
    // Listings of the same pair are ordered by weight_key, so after sorting, each pair's weights
    // from the two ends line up index by index as sorted multisets.
    bool operator<(const ListedWeight& other) const {
        return pair != other.pair ? pair < other.pair : key() < other.key();
    }
};

// Throws ReadError unless both ends of every edge list it with the same
// weights (each pair's weights as one multiset from each end). The lists are
// sorted, and agree on how often each pair is listed.
void check_weights_agree(const std::vector<ListedWeight>& from_low, const std::vector<ListedWeight>& from_high) {
    // Relies on both lists having equal length and the same pair at each index, which the balance
    // check and the sort ensure; comparing the i-th keys then compares each pair's weight
    // multisets. In read_metis the pair_key halves are vertex numbers counted from 1, as the
    // message shows them.
    for (std::size_t i = 0; i < from_low.size(); ++i)
        if (from_low[i].key() != from_high[i].key())
            throw ReadError(ReadError::Kind::malformed,
                            "vertices " + std::to_string(from_low[i].pair >> 32) + " and " +
                                std::to_string(static_cast<std::uint32_t>(from_low[i].pair)) +
                                " give the edge between them different weights");
}

}  // namespace

ReadGraph read_metis(std::string_view data, const ReadLimits& limits, bool weights) {
    const std::size_t start = check_text(data, 1);
    LineCursor lines(data, start);
    std::string_view line;
    std::vector<std::string_view> fields;
    Header header;
    bool found = false;
    // The header is the first line that is neither blank nor a comment.
    while (!found && lines.next(line)) {
        if (is_blank_line(line) || is_percent_comment(line)) continue;
        blank_separated(line, fields);
        if (!parse_header(fields, header))
            throw line_error(data, offset_of(data, line),
                             "expected the METIS header 'vertices edges [format [weights per vertex]]'");
        found = true;
    }
    if (!found)
        throw ReadError(ReadError::Kind::malformed,
                        "has no METIS header 'vertices edges [format [weights per vertex]]'", true);
    check_node_limit(static_cast<std::uint64_t>(header.vertices), limits, "nodes");
    check_declared_nodes(static_cast<std::uint64_t>(header.vertices), data.size(),
                         line_number_at(data, offset_of(data, line)), "vertices");
    // The edge limit is applied to the header's claim before any list is read. The reservation
    // below is additionally capped by the input's length.
    check_edge_limit(static_cast<std::uint64_t>(header.edges), limits);
    const auto n = static_cast<std::uint32_t>(header.vertices);

    // skipped counts the fields before the first neighbour: one size, if given, plus
    // vertex_weights weights. step is 2 when each neighbour is followed by its weight. For
    // example, with format "011" and 2 weights per vertex, the line "5 6 3 1.5" has vertex weights
    // 5 and 6, then neighbour 3 with weight 1.5.
    const std::size_t skipped = (header.vertex_sizes ? 1 : 0) + static_cast<std::size_t>(header.vertex_weights);
    const std::size_t step = header.edge_weights ? 2 : 1;
    std::vector<std::uint32_t> ends;  // u - 1, v - 1 for every edge listed by its smaller end u
    const bool read_weights = weights && header.edge_weights;
    std::vector<std::uint64_t> from_low, from_high;                 // the pairs listed, when weights are not read
    std::vector<ListedWeight> weights_from_low, weights_from_high;  // or with their weights, when they are
    ends.reserve(
        static_cast<std::size_t>(std::min<std::int64_t>(header.edges, static_cast<std::int64_t>(data.size()))) * 2);
    std::uint32_t vertex = 0;  // the vertex of the last line read
    while (lines.next(line)) {
        if (is_percent_comment(line)) continue;
        // Comments are skipped before this test, so they never count as vertex lines. A blank line
        // counts as a vertex with no neighbours until n vertices have been read; after that, only
        // blank lines may follow. If the input ends early, the remaining vertices are simply left
        // without neighbours.
        if (vertex == n) {
            if (is_blank_line(line)) continue;
            throw line_error(data, offset_of(data, line),
                             "more vertex lines than the header's " + std::to_string(n) + " vertices");
        }
        ++vertex;
        blank_separated(line, fields);
        const auto refuse = [&] {
            return line_error(data, offset_of(data, line),
                              "expected the " + std::string(skipped ? "sizes, weights and " : "") +
                                  "neighbours of vertex " + std::to_string(vertex) + " (numbered from 1 to " +
                                  std::to_string(n) + ")" + (header.edge_weights ? ", each with its weight" : ""));
        };
        if (fields.size() < skipped || (fields.size() - skipped) % step != 0) throw refuse();
        for (std::size_t f = skipped; f < fields.size(); f += step) {
            std::int64_t neighbour = 0;
            if (!parse_integer_label(fields[f], neighbour) || neighbour < 1 || neighbour > n) throw refuse();
            const auto other = static_cast<std::uint32_t>(neighbour);
            if (other == vertex)
                throw line_error(data, offset_of(data, line),
                                 "vertex " + std::to_string(vertex) +
                                     " lists itself as a neighbour (a METIS graph has no self-loops)");
            // The pair is packed with the lower vertex first, whichever end lists it, so the two
            // ends' listings of one edge get the same key.
            const std::uint64_t pair = vertex < other ? pair_key(vertex, other) : pair_key(other, vertex);
            // Only the lower end's listing adds an edge, so an edge listed from both ends is read
            // once, in the order of the lower end's list.
            if (vertex < other) {
                ends.push_back(vertex - 1);
                ends.push_back(other - 1);
            }
            if (read_weights) {
                double weight = 0;
                if (!parse_decimal(fields[f + 1], weight))
                    throw line_error(data, offset_of(data, line),
                                     "expected a number as the weight of the edge to vertex " + std::to_string(other));
                (vertex < other ? weights_from_low : weights_from_high).push_back({pair, weight});
            } else {
                (vertex < other ? from_low : from_high).push_back(pair);
            }
        }
    }

    ReadGraph graph;
    std::optional<UnbalancedPair> unbalanced;
    if (read_weights) {
        // The weights are copied before sorting, in push order. That order matches ends, because
        // both are appended only when vertex < other.
        graph.weights = WeightArray::of_size(weights_from_low.size());
        for (std::size_t e = 0; e < weights_from_low.size(); ++e)
            graph.weights->data[e] = weights_from_low[e].weight;  // edge order, before the sort
        std::sort(weights_from_low.begin(), weights_from_low.end());
        std::sort(weights_from_high.begin(), weights_from_high.end());
        // Balance is judged on the pairs alone; the weight order within each pair only matters to
        // check_weights_agree.
        unbalanced = first_unbalanced_pair_sorted(weights_from_low, weights_from_high,
                                                  [](const ListedWeight& listed) { return listed.pair; });
    } else {
        unbalanced = first_unbalanced_pair(std::move(from_low), std::move(from_high));
    }
    if (unbalanced) {
        // The vertex that lists the pair more often is reported as the lister. Both numbers count
        // from 1, since the pairs were packed from vertex numbers.
        const std::uint32_t lister = unbalanced->more_from_low ? unbalanced->low : unbalanced->high;
        const std::uint32_t listed = unbalanced->more_from_low ? unbalanced->high : unbalanced->low;
        throw ReadError(ReadError::Kind::malformed,
                        "vertex " + std::to_string(lister) + " lists vertex " + std::to_string(listed) +
                            " as a neighbour more often than vertex " + std::to_string(listed) + " lists vertex " +
                            std::to_string(lister));
    }
    const std::size_t edge_count = ends.size() / 2;
    // The count is compared after the balance check, so a one-sided listing is reported as such
    // rather than as a wrong edge count.
    if (edge_count != static_cast<std::uint64_t>(header.edges))
        throw ReadError(ReadError::Kind::malformed, "the header says " + std::to_string(header.edges) +
                                                        " edges, but the adjacency lists hold " +
                                                        std::to_string(edge_count));
    if (read_weights) {
        check_weights_agree(weights_from_low, weights_from_high);
        // Assigning empty vectors releases their storage, which clear() would keep, before the
        // edge array is allocated.
        weights_from_low = weights_from_high = std::vector<ListedWeight>();  // freed before the edges are copied
    }
    // Set whenever the format gives sizes or any weights, even when the edge weights were read as
    // weights.
    graph.has_extra_columns = header.has_weights();
    graph.edges = IdArray::of_size(ends.size());
    std::copy(ends.begin(), ends.end(), graph.edges.data.get());
    graph.integer_labels.resize(n);
    std::iota(graph.integer_labels.begin(), graph.integer_labels.end(), std::int64_t{1});
    return graph;
}

}  // namespace zyrt::io
