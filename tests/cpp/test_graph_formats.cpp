// The Matrix Market and METIS readers on small files shaped like real ones.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "matrix_market_reader.hpp"
#include "metis_reader.hpp"

namespace zyrt::io {
namespace {

using Edges = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The readers store edges as flat, zero-based ids, so the file's entry "2 1" comes back as (1, 0).
Edges edges_of(const ReadGraph& graph) {
    Edges edges;
    for (std::size_t e = 0; e < graph.edge_count(); ++e)
        edges.emplace_back(graph.edges.data[2 * e], graph.edges.data[2 * e + 1]);
    return edges;
}

// The weights read, as a vector (none when they were not read).
std::optional<std::vector<double>> weights_of(const ReadGraph& graph) {
    // A ReadGraph without weights gives nullopt, so tests can tell "not read" apart from an empty
    // list.
    if (!graph.weights) return std::nullopt;
    return std::vector<double>(graph.weights->data.get(), graph.weights->data.get() + graph.weights->size);
}

// Both readers label node i + 1 as i, so a graph with n nodes has the labels 1 to n.
std::vector<std::int64_t> one_to(std::int64_t n) {
    std::vector<std::int64_t> labels;
    for (std::int64_t i = 1; i <= n; ++i) labels.push_back(i);
    return labels;
}

// Read is any callable that takes data, limits and the weights flag, so read_matrix_market and
// read_metis both fit with default limits. Only ReadError is caught, and "no error" means the read
// succeeded.
template <typename Read>
std::string error_of(Read read, const std::string& data, bool weights = false) {
    try {
        read(data, ReadLimits{}, weights);
    } catch (const ReadError& error) {
        return error.what();
    }
    return "no error";
}

// Two triangles (1 2 3, 4 5 6) joined by the edge 3-4, and node 7 alone.
const char* const symmetric_pattern =
    "%%MatrixMarket matrix coordinate pattern symmetric\n"
    "%-------------------------------------------------\n"
    "% two triangles and a bridge\n"
    "%-------------------------------------------------\n"
    "7 7 7\n"
    "2 1\n3 1\n3 2\n4 3\n5 4\n6 4\n6 5\n";

TEST(MatrixMarket, SymmetricPatternKeepsItsEntriesAndIsolatedNodes) {
    const ReadGraph graph = read_matrix_market(symmetric_pattern, ReadLimits{});
    // Entries are kept as given, below the diagonal, and shifted to zero-based ids.
    EXPECT_EQ(edges_of(graph), (Edges{{1, 0}, {2, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {5, 4}}));
    // Node 7 appears in no entry but still gets its label, because the size line says 7.
    EXPECT_EQ(graph.integer_labels, one_to(7));
    EXPECT_FALSE(graph.has_extra_columns);
    EXPECT_FALSE(graph.asymmetric);
    EXPECT_TRUE(is_matrix_market(symmetric_pattern));
    // Banner detection ignores case and accepts three leading bytes before the banner. A plain %
    // comment is not a banner.
    EXPECT_TRUE(is_matrix_market("\xEF\xBB\xBF%%matrixmarket matrix coordinate real general\n1 1 0\n"));
    EXPECT_FALSE(is_matrix_market("% a comment\n1 2\n"));
}

TEST(MatrixMarket, GeneralMatrixWithSymmetricPatternGivesEachPairOnce) {
    const std::string data =
        "%%MatrixMarket matrix coordinate real general\r\n"
        "3 3 5\r\n"
        "1 2 0.5\r\n2 1 0.5\r\n2 3 1e-3\r\n3 2 1e-3\r\n3 3 2\r\n";
    const ReadGraph graph = read_matrix_market(data, ReadLimits{});
    // The entries come in mirror pairs, so each pair is kept once, from its entry on or above the
    // diagonal: (0,1), (1,2) and the diagonal (2,2).
    EXPECT_EQ(edges_of(graph), (Edges{{0, 1}, {1, 2}, {2, 2}}));
    EXPECT_TRUE(graph.has_extra_columns);  // the values, which are not used
    EXPECT_FALSE(graph.asymmetric);
}

TEST(MatrixMarket, AsymmetricGeneralMatrixReadsEveryEntryAndSaysSo) {
    const std::string data =
        "%%MatrixMarket matrix coordinate integer general\n"
        "4 4 4\n"
        "1 2 1\n2 1 1\n1 3 1\n4 1 7\n";
    const ReadGraph graph = read_matrix_market(data, ReadLimits{});
    // The entry "1 3" has no mirror, so every entry is kept as given, with asymmetric set.
    EXPECT_EQ(edges_of(graph), (Edges{{0, 1}, {1, 0}, {0, 2}, {3, 0}}));
    EXPECT_TRUE(graph.asymmetric);
}

TEST(MatrixMarket, ValuesAreTheWeightsOfTheEdgesTheirEntriesGive) {
    const std::string symmetric_pattern_values =
        "%%MatrixMarket matrix coordinate real general\n"
        "3 3 5\n"
        "1 2 0.5\n2 1 0.5\n3 2 -0\n2 3 0\n3 3 2e0\n";
    const ReadGraph general = read_matrix_market(symmetric_pattern_values, ReadLimits{}, true);
    EXPECT_EQ(edges_of(general), (Edges{{0, 1}, {1, 2}, {2, 2}}));
    // The upper entry "2 3 0" supplies 0.0 for the pair (1,2). Its mirror "-0" compares equal to
    // 0, so no conflict is raised.
    EXPECT_EQ(weights_of(general), (std::vector<double>{0.5, 0.0, 2.0}));  // from the entries on and above the diagonal
    EXPECT_FALSE(read_matrix_market(symmetric_pattern_values, ReadLimits{}).weights);  // not asked for

    const ReadGraph asymmetric =
        read_matrix_market("%%MatrixMarket matrix coordinate integer general\n4 4 3\n1 2 1\n2 1 3\n4 1 7\n",
                           ReadLimits{}, true);
    // When the matrix is asymmetric, every entry is an edge, and its value is the weight in entry
    // order.
    EXPECT_EQ(weights_of(asymmetric), (std::vector<double>{1, 3, 7}));  // every entry an edge, with its value
    // A pattern matrix has no values, so asking for weights still gives none.
    EXPECT_EQ(read_matrix_market(symmetric_pattern, ReadLimits{}, true).weights, std::nullopt);  // none to read

    const std::string banner = "%%MatrixMarket matrix coordinate real general\n";
    // 3 against nan counts as a difference between mirror entries.
    EXPECT_EQ(error_of(read_matrix_market, banner + "2 2 2\n1 2 3\n2 1 nan\n", true),
              ": the values of entries (1, 2) and (2, 1) differ: an edge would have two weights");
    // nan and -nan count as the same value, and one weight is kept for the pair.
    const ReadGraph not_a_number = read_matrix_market(banner + "2 2 2\n1 2 nan\n2 1 -nan\n", ReadLimits{}, true);
    ASSERT_TRUE(not_a_number.weights);  // the same from both ends, for the caller to refuse as not finite
    EXPECT_EQ(not_a_number.weights->size, 1u);
    EXPECT_TRUE(std::isnan(not_a_number.weights->data[0]));
    EXPECT_EQ(error_of(read_matrix_market, banner + "2 2 1\n1 2 0x3\n", true),
              ", line 3: expected a number as the entry's value");
    // The bad value "0x3" is only an error when values are read; otherwise it is skipped.
    EXPECT_EQ(error_of(read_matrix_market, banner + "2 2 1\n1 2 0x3\n", false), "no error");  // values unread
}

TEST(MatrixMarket, Refusals) {
    const auto refusal = [](const std::string& data) { return error_of(read_matrix_market, data); };
    const std::string banner = "%%MatrixMarket matrix coordinate pattern general\n";
    // The refusals cover a missing banner, the array form, complex and skew-symmetric kinds, a
    // missing or short size line, a matrix that is not square, too few or too many entries, and
    // indices outside 1 to rows.
    EXPECT_EQ(refusal("1 2\n"),
              ", line 1: expected a Matrix Market header such as "
              "'%%MatrixMarket matrix coordinate real general'");
    EXPECT_EQ(refusal("%%MatrixMarket matrix array real general\n2 2\n1\n2\n3\n4\n"),
              ", line 1: a Matrix Market 'array' matrix is not read: only the coordinate form");
    EXPECT_EQ(refusal("%%MatrixMarket matrix coordinate complex hermitian\n"),
              ", line 1: Matrix Market 'complex' values are not read: only pattern, integer and real matrices");
    EXPECT_EQ(refusal("%%MatrixMarket matrix coordinate real skew-symmetric\n"),
              ", line 1: a Matrix Market 'skew-symmetric' matrix is not read: only general and symmetric ones");
    EXPECT_EQ(refusal(banner + "% no size line\n"),
              " has no size line 'rows columns entries' after its Matrix Market header");
    EXPECT_EQ(refusal(banner + "3 4 1\n1 2\n"),
              ", line 2: the matrix has 3 rows and 4 columns, but an adjacency "
              "matrix is square");
    EXPECT_EQ(refusal(banner + "3 3\n"), ", line 2: expected the size line 'rows columns entries'");
    EXPECT_EQ(refusal(banner + "3 3 2\n1 2\n"), " has 1 entries, but its size line says 2");
    EXPECT_EQ(refusal(banner + "3 3 1\n1 2\n2 1\n"), ", line 4: more entries than the 1 of the size line");
    EXPECT_EQ(refusal(banner + "3 3 1\n1 4\n"),
              ", line 3: expected an entry 'row column' with row and column from 1 to 3");
    // A real matrix needs a value in each entry, so the message names the 'row column value' form.
    EXPECT_EQ(refusal("%%MatrixMarket matrix coordinate real general\n3 3 1\n1 2\n"),
              ", line 3: expected an entry 'row column value' with row and column from 1 to 3");
    ReadLimits limits;
    // The limit counts nodes from the size line, isolated node 7 included, so 7 nodes exceed 6.
    limits.max_nodes = 6;
    try {
        read_matrix_market(symmetric_pattern, limits);
        FAIL();
    } catch (const ReadError& error) {
        EXPECT_STREQ(error.what(), ": 7 nodes is more than the detector's limit of 6");
    }
}

// The header gives 7 vertices and 7 edges. Line i after it lists the neighbours of vertex i, and
// the final blank line is isolated vertex 7's empty list.
const char* const two_triangles_metis =
    "% two triangles and a bridge, and vertex 7 alone\n"
    "7 7\n"
    "2 3\n"
    "1 3\n"
    "1 2 4\n"
    "3 5 6\n"
    "4 6\n"
    "4 5\n"
    "\n";

TEST(Metis, ReadsEachEdgeOnceFromItsSmallerEnd) {
    const ReadGraph graph = read_metis(two_triangles_metis, ReadLimits{});
    // Each undirected edge is kept once, as listed from its smaller end, in that vertex's order.
    EXPECT_EQ(edges_of(graph), (Edges{{0, 1}, {0, 2}, {1, 2}, {2, 3}, {3, 4}, {3, 5}, {4, 5}}));
    EXPECT_EQ(graph.integer_labels, one_to(7));
    EXPECT_FALSE(graph.has_extra_columns);
}

TEST(Metis, WeightsAndSizesAreSkipped) {
    // Each variant describes the same graph, but with extra format fields: edge weights after each
    // neighbour, two vertex weights per line, or a vertex size per line. The third variant also
    // leaves out the line of trailing isolated vertex 7.
    const std::vector<std::string> variants = {
        // edge weights
        "7 7 1\n2 5 3 5\n1 5 3 5\n1 5 2 5 4 1\n3 1 5 5 6 5\n4 5 6 5\n4 5 5 5\n\n",
        // two weights per vertex, and edge weights
        "7 7 011 2\n1 1 2 5 3 5\n1 1 1 5 3 5\n1 1 1 5 2 5 4 1\n1 1 3 1 5 5 6 5\n1 1 4 5 6 5\n1 1 4 5 5 5\n1 1\n",
        // vertex sizes, and the lines of trailing isolated vertices left out
        "% comment\n7 7 100\n1 2 3\n1 1 3\n1 1 2 4\n1 3 5 6\n1 4 6\n1 4 5\n",
    };
    for (const std::string& data : variants) {
        SCOPED_TRACE(data);
        const ReadGraph graph = read_metis(data, ReadLimits{});
        EXPECT_EQ(edges_of(graph), edges_of(read_metis(two_triangles_metis, ReadLimits{})));
        EXPECT_EQ(graph.node_count(), 7u);
        // Skipped weights or sizes still set has_extra_columns.
        EXPECT_TRUE(graph.has_extra_columns);
    }
}

TEST(Metis, EdgeWeightsAreReadWhenAsked) {
    // The two triangles weighted (the bridge 3-4 weighs 1), the lists after
    // two vertex weights.
    const std::string data =
        "7 7 011 2\n1 1 2 5 3 6\n1 1 1 5 3 7\n1 1 1 6 2 7 4 1\n1 1 3 1 5 2 6 3\n1 1 4 2 6 4\n1 1 4 3 5 4\n";
    const ReadGraph graph = read_metis(data, ReadLimits{}, true);
    EXPECT_EQ(edges_of(graph), edges_of(read_metis(two_triangles_metis, ReadLimits{})));
    // Weights follow the edge order: 1-2 is 5, 1-3 is 6, 2-3 is 7, 3-4 is 1, 4-5 is 2, 4-6 is 3
    // and 5-6 is 4, read after each line's two vertex weights.
    EXPECT_EQ(weights_of(graph), (std::vector<double>{5, 6, 7, 1, 2, 3, 4}));
    EXPECT_FALSE(read_metis(data, ReadLimits{}).weights);
    // Format 010 has vertex weights only, so no edge weights exist to read.
    EXPECT_FALSE(read_metis("3 1 010\n1 2\n1 1\n1\n", ReadLimits{}, true).weights);  // vertex weights alone

    // A pair listed twice agrees as a multiset of weights, in any order.
    EXPECT_EQ(weights_of(read_metis("2 2 1\n2 1 2 3\n1 3 1 1\n", ReadLimits{}, true)), (std::vector<double>{1, 3}));
    // Vertex 1 gives the pair weights {1, 3} while vertex 2 gives {3, 2}. The multisets differ, so
    // the read is refused.
    EXPECT_EQ(error_of(read_metis, "2 2 1\n2 1 2 3\n1 3 1 2\n", true),
              ": vertices 1 and 2 give the edge between them different weights");
    // nan on both sides counts as equal, just as in the Matrix Market reader.
    EXPECT_EQ(error_of(read_metis, "2 1 1\n2 nan\n1 nan\n", true), "no error");  // equal, for the caller to refuse
    EXPECT_EQ(error_of(read_metis, "2 1 1\n2 1\n1 1e\n", true),
              ", line 3: expected a number as the weight of the edge to vertex 1");

    // With weights read, the lists are checked in the same order, with the
    // same words: balance first, then the edge count, then the weights (of
    // the least pair that differs).
    const auto weighted_refusal = [](const std::string& data) { return error_of(read_metis, data, true); };
    EXPECT_EQ(weighted_refusal("3 2 1\n2 1 3 1\n1 2\n\n"),
              ": vertex 1 lists vertex 3 as a neighbour more often than vertex 3 lists vertex 1");
    EXPECT_EQ(weighted_refusal("3 1 1\n2 1\n1 1\n2 1\n"),
              ": vertex 3 lists vertex 2 as a neighbour more often than vertex 2 lists vertex 3");
    EXPECT_EQ(weighted_refusal("3 2 1\n2 1 2 5\n1 2 1 5 3 1\n2 1\n"),
              ": the header says 2 edges, but the adjacency lists hold 3");
    // Pair 1-3 has weights 4 and 7, and pair 2-3 has 5 and 6. The smaller pair, 1-3, is the one
    // named.
    EXPECT_EQ(weighted_refusal("3 3 1\n2 1 3 4\n1 1 3 5\n1 7 2 6\n"),
              ": vertices 1 and 3 give the edge between them different weights");
    // Pair 1-2 agrees, so the error names 3-4, where vertex 3 says 1 and vertex 4 says 2.
    EXPECT_EQ(weighted_refusal("4 2 1\n2 1\n1 1\n4 1\n3 2\n"),
              ": vertices 3 and 4 give the edge between them different weights");
}

TEST(Metis, Refusals) {
    const auto refusal = [](const std::string& data) { return error_of(read_metis, data); };
    EXPECT_EQ(refusal("% nothing\n"), " has no METIS header 'vertices edges [format [weights per vertex]]'");
    EXPECT_EQ(refusal("3 2 2\n"), ", line 1: expected the METIS header 'vertices edges [format [weights per vertex]]'");
    // The lists hold 2 edges, 1-2 and 2-3, which differs from the header's 3.
    EXPECT_EQ(refusal("3 3\n2\n1 3\n2\n"), ": the header says 3 edges, but the adjacency lists hold 2");
    EXPECT_EQ(refusal("3 2\n2 3\n1\n\n"),
              ": vertex 1 lists vertex 3 as a neighbour more often than vertex 3 lists vertex 1");
    // Vertex 3 lists 2, but vertex 2's list "1" does not list 3.
    EXPECT_EQ(refusal("3 1\n2\n1\n2\n"),
              ": vertex 3 lists vertex 2 as a neighbour more often than vertex 2 lists vertex 3");
    EXPECT_EQ(refusal("3 1\n1 2\n1\n\n"),
              ", line 2: vertex 1 lists itself as a neighbour (a METIS graph has no self-loops)");
    EXPECT_EQ(refusal("3 1\n2\n1 4\n"), ", line 3: expected the neighbours of vertex 2 (numbered from 1 to 3)");
    EXPECT_EQ(refusal("3 1 1\n2 1\n1\n"),
              ", line 3: expected the neighbours of vertex 2 (numbered from 1 to 3), each with its weight");
    EXPECT_EQ(refusal("2 1\n2\n1\n\n% fine\n3\n"), ", line 6: more vertex lines than the header's 2 vertices");
}

}  // namespace
}  // namespace zyrt::io
