/*
 * Reads a Matrix Market coordinate matrix into a ReadGraph of undirected edges between zero-based
 * node ids. read_matrix_market checks the text and has read_banner turn the banner line into a
 * Header. It then reads the size line and collects each entry's zero-based row and column, in
 * pairs, into one flat ends vector, with the entry's value kept alongside when weights are read.
 * For a general matrix, the entries below and above the diagonal are compared with
 * first_unbalanced_pair to decide whether every entry is kept or only those on or above the
 * diagonal, and in the latter case check_mirrored_values checks their values. The kept entries are
 * compacted in place, then copied into the graph with labels 1 to n.
 */
#include "matrix_market_reader.hpp"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

#include "decimal_number.hpp"
#include "integer_label.hpp"
#include "line_cursor.hpp"
#include "pair_balance.hpp"
#include "text_checks.hpp"

namespace zyrt::io {

namespace {

// Stored in lower case because it is compared with lower_case of the input, so "%%MatrixMarket"
// and "%%matrixmarket" both match.
constexpr std::string_view banner = "%%matrixmarket";

std::string lower_case(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Only meaningful when line is a view into data itself, as LineCursor's lines are; the result is
// the line's start offset, which line_error needs.
std::size_t offset_of(std::string_view data, std::string_view line) {
    return static_cast<std::size_t>(line.data() - data.data());
}

// A result below zero is refused here, so a size line such as "-1 -1 0" fails rather than being
// cast to a huge unsigned count.
bool parse_count(std::string_view text, std::int64_t& value) { return parse_integer_label(text, value) && value >= 0; }

struct Header {
    bool symmetric = false;
    bool has_values = false;
};

// The banner must have exactly five blank-separated words, compared without regard to case. In the
// returned Header, has_values is set for integer and real matrices and cleared only for pattern
// ones.
Header read_banner(std::string_view data, std::string_view line) {
    std::vector<std::string_view> words;
    blank_separated(line, words);
    if (words.size() != 5 || lower_case(words[0]) != banner || lower_case(words[1]) != "matrix")
        throw line_error(data, offset_of(data, line),
                         "expected a Matrix Market header such as "
                         "'%%MatrixMarket matrix coordinate real general'");
    const std::string format = lower_case(words[2]);
    const std::string field = lower_case(words[3]);
    const std::string symmetry = lower_case(words[4]);
    if (format != "coordinate")
        throw line_error(data, offset_of(data, line),
                         "a Matrix Market '" + std::string(words[2]) +
                             "' matrix is not read: only the coordinate form");
    if (field != "pattern" && field != "integer" && field != "real")
        throw line_error(data, offset_of(data, line),
                         "Matrix Market '" + std::string(words[3]) +
                             "' values are not read: only pattern, integer and real matrices");
    if (symmetry != "general" && symmetry != "symmetric")
        throw line_error(data, offset_of(data, line),
                         "a Matrix Market '" + std::string(words[4]) +
                             "' matrix is not read: only general and symmetric ones");
    return {symmetry == "symmetric", field != "pattern"};
}

// Throws ReadError unless each entry below the diagonal holds the value of
// its mirror above it (the last such entry, should there be several), as
// weight_key compares them: a general matrix read as symmetric gives each
// pair one weight.
void check_mirrored_values(const std::vector<std::uint32_t>& ends, const double* values) {
    // For each pair on or above the diagonal, the value of the last entry naming it, since a later
    // assignment to the same key overwrites an earlier one.
    std::unordered_map<std::uint64_t, double> upper;
    for (std::size_t e = 0; e < ends.size(); e += 2)
        if (ends[e] <= ends[e + 1]) upper[pair_key(ends[e], ends[e + 1])] = values[e / 2];
    // Entries are reported with 1 added to each index, giving back the file's numbering from 1.
    for (std::size_t e = 0; e < ends.size(); e += 2) {
        const std::uint32_t row = ends[e], column = ends[e + 1];
        if (row <= column) continue;
        const auto mirror = upper.find(pair_key(column, row));
        if (mirror == upper.end() || weight_key(mirror->second) != weight_key(values[e / 2]))
            throw ReadError(ReadError::Kind::malformed,
                            "the values of entries (" + std::to_string(column + 1) + ", " + std::to_string(row + 1) +
                                ") and (" + std::to_string(row + 1) + ", " + std::to_string(column + 1) +
                                ") differ: an edge would have two weights");
    }
}

}  // namespace

// A UTF-8 byte order mark is skipped first. Only the first banner.size() bytes are lower-cased, so
// the test is a case-insensitive prefix match, and input shorter than the banner fails.
bool is_matrix_market(std::string_view data) {
    if (data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);
    return lower_case(data.substr(0, banner.size())) == banner;
}

ReadGraph read_matrix_market(std::string_view data, const ReadLimits& limits, bool weights) {
    const std::size_t start = check_text(data, 1);
    LineCursor lines(data, start);
    std::string_view line;
    // When there is no first line at all, line stays empty, so the error shows the empty range
    // start..start.
    if (!lines.next(line) || !is_matrix_market(line))
        throw ReadError(ReadError::Kind::malformed,
                        "expected a Matrix Market header such as "
                        "'%%MatrixMarket matrix coordinate real general'",
                        false, 1, ReadError::Shown::text, start, start + line.size());
    const Header header = read_banner(data, line);

    std::vector<std::string_view> fields;
    std::int64_t rows = 0, columns = 0, declared = 0;
    bool sized = false;
    // Blank and comment lines may come before the size line. The loop stops at the first other
    // line, leaving it in line, where the size checks below take its line number.
    while (!sized && lines.next(line)) {
        if (is_blank_line(line) || is_percent_comment(line)) continue;
        blank_separated(line, fields);
        if (fields.size() != 3 || !parse_count(fields[0], rows) || !parse_count(fields[1], columns) ||
            !parse_count(fields[2], declared))
            throw line_error(data, offset_of(data, line), "expected the size line 'rows columns entries'");
        if (rows != columns)
            throw line_error(data, offset_of(data, line),
                             "the matrix has " + std::to_string(rows) + " rows and " + std::to_string(columns) +
                                 " columns, but an adjacency matrix is square");
        sized = true;
    }
    if (!sized)
        throw ReadError(ReadError::Kind::malformed,
                        "has no size line 'rows columns entries' after its Matrix Market header", true);
    // Both node checks come before any allocation sized by n; the casts keep the value because
    // parse_count has refused negative counts.
    check_node_limit(static_cast<std::uint64_t>(rows), limits, "nodes");
    check_declared_nodes(static_cast<std::uint64_t>(rows), data.size(), line_number_at(data, offset_of(data, line)),
                         "rows");
    const auto n = static_cast<std::uint32_t>(rows);

    std::vector<std::uint32_t> ends;  // row - 1, column - 1 of every entry
    WeightBuffer values;              // and its value, when the weights are read
    const bool read_values = weights && header.has_values;
    // The reservation is capped by the input's length, so a declared count far beyond what the
    // text could hold cannot force a huge allocation: declaring 10^12 entries in a 1,000-byte
    // input reserves room for 500 entries, that is 1,000 ids.
    ends.reserve(
        static_cast<std::size_t>(std::min<std::int64_t>(declared, static_cast<std::int64_t>(data.size() / 2))) * 2);
    std::int64_t entries = 0;
    const std::string entry_message = std::string("expected an entry 'row column") +
                                      (header.has_values ? " value" : "") + "' with row and column from 1 to " +
                                      std::to_string(n);
    while (lines.next(line)) {
        if (is_blank_line(line) || is_percent_comment(line)) continue;
        // The count is raised before the line is parsed, so the error points at the first entry
        // line beyond the declared number.
        if (++entries > declared)
            throw line_error(data, offset_of(data, line),
                             "more entries than the " + std::to_string(declared) + " of the size line");
        blank_separated(line, fields);
        std::int64_t row = 0, column = 0;
        // Fields beyond the required ones are ignored. A value field must be present whenever the
        // header promises values, even when it is not read.
        if (fields.size() < (header.has_values ? 3u : 2u) || !parse_integer_label(fields[0], row) ||
            !parse_integer_label(fields[1], column) || row < 1 || row > n || column < 1 || column > n)
            throw line_error(data, offset_of(data, line), entry_message);
        ends.push_back(static_cast<std::uint32_t>(row - 1));
        ends.push_back(static_cast<std::uint32_t>(column - 1));
        // When weights are not asked for, the value field only has to exist; it is never parsed,
        // so any text there is accepted.
        if (read_values) {
            double value = 0;
            if (!parse_decimal(fields[2], value))
                throw line_error(data, offset_of(data, line), "expected a number as the entry's value");
            values.push_back(value);
        }
    }
    // Too few entries can only be seen at the end of the input, so this error names no line and is
    // worded as a predicate of the whole input.
    if (entries != declared)
        throw ReadError(ReadError::Kind::malformed,
                        "has " + std::to_string(entries) + " entries, but its size line says " +
                            std::to_string(declared),
                        true);

    ReadGraph graph;
    graph.has_extra_columns = header.has_values;
    bool keep_all = true;
    // A symmetric matrix keeps keep_all true, so each of its entries becomes one edge as written.
    if (!header.symmetric) {
        // Diagonal entries go into neither list: they have no mirror to balance, and the filter
        // below keeps them either way.
        std::vector<std::uint64_t> from_low, from_high;  // entries below and above the diagonal
        for (std::size_t e = 0; e < ends.size(); e += 2) {
            const std::uint32_t row = ends[e], column = ends[e + 1];
            if (row < column) from_low.push_back(pair_key(row, column));
            if (row > column) from_high.push_back(pair_key(column, row));
        }
        // With a balanced pattern, only the entries on or above the diagonal are kept, so each
        // mirrored pair gives one edge. For example, zero-based entries (0,1), (1,0) and (2,2)
        // leave (0,1) and (2,2). With an unbalanced pattern, every entry is kept as its own
        // undirected edge.
        graph.asymmetric = first_unbalanced_pair(std::move(from_low), std::move(from_high)).has_value();
        keep_all = graph.asymmetric;
        if (!keep_all && read_values) check_mirrored_values(ends, values.data());
    }
    std::size_t kept = 0;
    // The compaction works in place: kept never exceeds e, so a write never overtakes the entry
    // still to be read, and entry order is preserved. Value index kept / 2 follows entry index e /
    // 2.
    for (std::size_t e = 0; e < ends.size(); e += 2)
        if (keep_all || ends[e] <= ends[e + 1]) {
            if (read_values) values.data()[kept / 2] = values.data()[e / 2];
            ends[kept++] = ends[e];
            ends[kept++] = ends[e + 1];
        }
    if (read_values) graph.weights = values.take(kept / 2);
    // The edge limit is checked after the filtering, so a general matrix with a symmetric pattern
    // counts each pair once.
    check_edge_limit(kept / 2, limits);
    graph.edges = IdArray::of_size(kept);
    std::copy(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(kept), graph.edges.data.get());
    // Node id i gets label i + 1 for every row, including rows that appear in no entry.
    graph.integer_labels.resize(n);
    std::iota(graph.integer_labels.begin(), graph.integer_labels.end(), std::int64_t{1});
    return graph;
}

}  // namespace zyrt::io
