// The result rows: TSV verbatim, CSV quoted where needed, JSON as Python's
// json.dumps writes it, in pieces of any size.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "row_writer.hpp"

namespace zyrt::io {
namespace {

// The helper points a Rows view at the caller's vectors and appends every piece that write_rows
// hands over to one string. buffer_bytes is passed on as given, with a default of 1 MiB.
std::string written(RowFormat format, const std::vector<std::int64_t>& order,
                    const std::vector<std::int64_t>& community, const TextLabels* text,
                    const std::vector<std::int64_t>* integers, std::size_t buffer_bytes = 1 << 20) {
    Rows rows;
    rows.order = order.data();
    rows.count = order.size();
    rows.community = community.data();
    rows.community_size = community.size();
    rows.labels.text = text;
    rows.labels.integers = integers ? integers->data() : nullptr;
    // Exactly one of text and integers is given; when text is null, the count comes from integers.
    rows.label_count = text ? text->size() : integers->size();
    std::string out;
    write_rows(format, rows, [&](std::string_view piece) { out += piece; }, buffer_bytes);
    return out;
}

TextLabels table(const std::vector<std::string>& labels) {
    TextLabels text;
    for (const std::string& label : labels) text.push_back(label);
    return text;
}

// A single seven-label table feeds the text cases. Its labels carry a comma, a leading space,
// quotes, non-ASCII, a tab, a backslash and control bytes.
TEST(RowWriter, ThreeFormats) {
    const TextLabels labels = table({"ann", "Smith, J", " pad", "say \"hi\"", "Zoë 😀", "tab\there", "a\\b\x7f\x01"});
    const std::vector<std::int64_t> order = {6, 5, 4, 3, 2, 1, 0};
    const std::vector<std::int64_t> community = {0, 0, 1, 1, 2, 2, 10};
    // TSV has no header and writes labels verbatim, the comma included. The order {1, 0} gives
    // "Smith, J" and then "ann", both in community 0.
    EXPECT_EQ(written(RowFormat::tsv, {1, 0}, community, &labels, nullptr), "Smith, J\t0\nann\t0\n");
    // CSV adds a header and quotes only the labels with a comma, a quote or a leading space,
    // doubling inner quotes. The tab, backslash and control bytes go out unquoted.
    EXPECT_EQ(written(RowFormat::csv, order, community, &labels, nullptr),
              "node,community\na\\b\x7f\x01,10\ntab\there,2\nZoë 😀,2\n\"say \"\"hi\"\"\",1\n\" pad\",1\n"
              "\"Smith, J\",0\nann,0\n");
    EXPECT_EQ(written(RowFormat::json, {6, 4, 3}, community, &labels, nullptr),
              "[\n"
              "  {\"node\": \"a\\\\b\\u007f\\u0001\", \"community\": 10},\n"
              "  {\"node\": \"Zo\\u00eb \\ud83d\\ude00\", \"community\": 2},\n"
              "  {\"node\": \"say \\\"hi\\\"\", \"community\": 1}\n"
              "]\n");
    // Integer labels are written as bare numbers, INT64_MAX and negatives included.
    const std::vector<std::int64_t> integers = {-7, 9223372036854775807};
    EXPECT_EQ(written(RowFormat::json, {1, 0}, {3, 4}, nullptr, &integers),
              "[\n  {\"node\": 9223372036854775807, \"community\": 4},\n  {\"node\": -7, \"community\": 3}\n]\n");
    EXPECT_EQ(written(RowFormat::csv, {1}, {3, 4}, nullptr, &integers), "node,community\n9223372036854775807,4\n");
    // With no rows, the brackets still stand on lines of their own.
    EXPECT_EQ(written(RowFormat::json, {}, {}, nullptr, &integers), "[\n]\n");
}

// With buffer_bytes 1 the output must come out in many small pieces. For each format, their
// concatenation must equal what the default 1 MiB buffer gives.
TEST(RowWriter, PiecesOfAnySizeMakeTheSameBytes) {
    TextLabels labels;
    std::vector<std::int64_t> order, community;
    for (int i = 0; i < 500; ++i) {
        labels.push_back("node " + std::to_string(i));
        order.push_back(499 - i);
        community.push_back(i % 7);
    }
    for (RowFormat format : {RowFormat::tsv, RowFormat::csv, RowFormat::json})
        EXPECT_EQ(written(format, order, community, &labels, nullptr, 1),
                  written(format, order, community, &labels, nullptr));
}

// Node 2 has a community but no label, node 1 has a label but no community, and -1 has neither.
// Each must throw out_of_range.
TEST(RowWriter, RefusesNodesWithoutLabelOrCommunity) {
    const TextLabels labels = table({"a", "b"});
    EXPECT_THROW(written(RowFormat::tsv, {2}, {0, 0, 0}, &labels, nullptr), std::out_of_range);
    EXPECT_THROW(written(RowFormat::tsv, {1}, {0}, &labels, nullptr), std::out_of_range);
    EXPECT_THROW(written(RowFormat::tsv, {-1}, {0, 0}, &labels, nullptr), std::out_of_range);
}

// Index 2 is reported because its carriage return comes before the tab in index 3. A space alone
// does not make a label unfit.
TEST(RowWriter, LabelsUnfitForTsv) {
    EXPECT_EQ(first_label_unfit_for_tsv(table({"a", "b c", "d\re", "f\tg"})), std::optional<std::size_t>(2));
    EXPECT_EQ(first_label_unfit_for_tsv(table({"a", "b c"})), std::nullopt);
}

}  // namespace
}  // namespace zyrt::io
