// The edge-list reader as C++ sees it: ids and labels, header guesses, errors
// with their lines, limits, and the same answer on every thread count.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "edge_list_reader.hpp"

namespace zyrt::io {
namespace {

using Label = std::variant<std::int64_t, std::string>;

// Builds one Label per node in id order. It reads integer_labels when label_kind is integer and
// text_labels otherwise, so both arrays are taken to hold node_count entries. Because the
// alternatives are kept apart, an integer 7 never equals the text "7" in any comparison.
std::vector<Label> labels_of(const ReadGraph& graph) {
    std::vector<Label> labels;
    for (std::size_t i = 0; i < graph.node_count(); ++i) {
        if (graph.label_kind == LabelKind::integer)
            labels.emplace_back(graph.integer_labels[i]);
        else
            labels.emplace_back(std::string(graph.text_labels[i]));
    }
    return labels;
}

// The edges array is flat, with two node ids per edge, so edge e's ends sit at data[2e] and
// data[2e+1]. labels.at turns each id back into its label. For example, "30 10\n" gives ids 0 and
// 1 and hence the pair (30, 10).
std::vector<std::pair<Label, Label>> labelled_edges(const ReadGraph& graph) {
    const std::vector<Label> labels = labels_of(graph);
    std::vector<std::pair<Label, Label>> edges;
    for (std::size_t e = 0; e < graph.edge_count(); ++e)
        edges.emplace_back(labels.at(graph.edges.data[2 * e]), labels.at(graph.edges.data[2 * e + 1]));
    return edges;
}

// A header of nullopt leaves the choice to the reader's guess, while true or false forces it. With
// a tiny min_block_bytes, any thread count above one makes the reader merge results across block
// cuts, even on inputs of a few bytes.
ReadGraph read(std::string_view data, unsigned threads = 1, std::optional<bool> header = std::nullopt) {
    EdgeListOptions options;
    options.threads = threads;
    options.header = header;
    options.min_block_bytes = 1;  // split even the smallest inputs into blocks
    return read_edge_list(data, options);
}

// options is taken by value, so a caller's limits arrive intact while threads and min_block_bytes
// are overwritten here. Only ReadError is caught and turned into its message; any other exception
// propagates. A successful read yields the sentinel "no error", which tests compare against.
std::string error_of(std::string_view data, unsigned threads = 1, EdgeListOptions options = {}) {
    options.threads = threads;
    options.min_block_bytes = 1;
    try {
        read_edge_list(data, options);
    } catch (const ReadError& error) {
        return error.what();
    }
    return "no error";
}

// Short builders, so that expected labels in the case tables read as the int64 or the string
// alternative of the variant.
Label I(std::int64_t value) { return value; }
Label T(const char* text) { return std::string(text); }

// Ids follow first appearance across the whole input: 30 becomes 0, 10 becomes 1, 20 becomes 2 and
// 5 becomes 3. The line "5 5" is kept as the self-loop 3, 3.
TEST(EdgeListReader, NumbersLabelsByFirstAppearance) {
    const ReadGraph graph = read("30 10\n10 20\n20 30\n5 5\n");
    EXPECT_EQ(graph.label_kind, LabelKind::integer);
    EXPECT_EQ(graph.integer_labels, (std::vector<std::int64_t>{30, 10, 20, 5}));
    // The flat edge buffer is compared through its pointer and size, which is 2 * edge_count ids.
    EXPECT_EQ(std::vector<std::int32_t>(graph.edges.data.get(), graph.edges.data.get() + graph.edges.size),
              (std::vector<std::int32_t>{0, 1, 1, 2, 2, 0, 3, 3}));
}

// A file's labels are either all integers or all text. One token that is not an integer ("x",
// "4.0", "-", or a value past int64) turns every label into text, earlier lines included, and the
// original spelling is kept ("007"). When every token is an integer, signs and leading zeros fold
// into one value, so "+7" and "007" are both 7.
TEST(EdgeListReader, IntegerLabelsOrTextForAll) {
    struct Case {
        const char* data;
        std::vector<std::pair<Label, Label>> edges;
    };
    const std::vector<Case> cases = {
        {"-5 +7\n007 7\n", {{I(-5), I(7)}, {I(7), I(7)}}},
        {"9223372036854775807 -9223372036854775808\n", {{I(INT64_MAX), I(INT64_MIN)}}},
        {"0000000000000000000000001 2\n", {{I(1), I(2)}}},  // leading zeros beyond 18 digits
        {"9223372036854775808 1\n", {{T("9223372036854775808"), T("1")}}},  // beyond 64 bits: text
        {"1 2\n007 x\n", {{T("1"), T("2")}, {T("007"), T("x")}}},
        {"1 2\n3 4.0\n", {{T("1"), T("2")}, {T("3"), T("4.0")}}},
        {"1 -\n", {{T("1"), T("-")}}},
        {"\"1\",\"2\"\n", {{I(1), I(2)}}},
        {"\"1\"\"\",2\n", {{T("1\""), T("2")}}},
        {"Jon Snow\tArya Stark\n", {{T("Jon Snow"), T("Arya Stark")}}},
        {" 1 \t 2 \t\t w\n", {{I(1), I(2)}}},
        {"1 2\t3\n", {{T("1 2"), T("3")}}},  // tab-separated: the space is part of the label
        {"a, \"b, c\" ,d\n", {{T("a"), T("b, c")}}},
        {"\" a \",b\n", {{T(" a "), T("b")}}},
        {"\xEF\xBB\xBF"
         "1 2\r2 3\r\n3 4",
         {{I(1), I(2)}, {I(2), I(3)}, {I(3), I(4)}}},
        {"# \xFF\xFE any bytes\n% too\n1 2\n", {{I(1), I(2)}}},
    };
    // Each case runs on one thread and on three, and both must give the same labelled edges.
    for (const Case& c : cases) {
        for (unsigned threads : {1u, 3u}) {
            SCOPED_TRACE(std::string(c.data) + " on " + std::to_string(threads) + " threads");
            EXPECT_EQ(labelled_edges(read(c.data, threads)), c.edges);
        }
    }
}

// In each case, dropped is the text the reader removed as a header, possible is a first line that
// was kept as data but flagged as a header candidate, and edges is the count left afterwards.
TEST(EdgeListReader, HeaderGuessAndOption) {
    struct Case {
        const char* data;
        std::optional<bool> header;
        std::optional<std::string> dropped;
        std::optional<std::string> possible;
        std::size_t edges;
    };
    const std::vector<Case> cases = {
        {"source target\n1 2\n", std::nullopt, "source target", std::nullopt, 1},
        {"source,target\nann,bob\n", std::nullopt, "source,target", std::nullopt, 1},
        {"FROM\tTO\nann\tbob\n", std::nullopt, "FROM\tTO", std::nullopt, 1},
        {"u v\nx y\n", std::nullopt, std::nullopt, "u v", 2},
        {"u v\n", std::nullopt, std::nullopt, std::nullopt, 1},
        {"1 x\n2 3\n", std::nullopt, std::nullopt, std::nullopt, 2},
        {"u v\nx y\n", true, "u v", std::nullopt, 1},
        {"source target\n1 2\n", false, std::nullopt, std::nullopt, 2},
        {"# c\n\n  a b  \r\n1 2\n", std::nullopt, "a b  ", std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const std::string_view data(c.data);
        // Two threads, so the header decision must hold when the input is cut into blocks.
        const ReadGraph graph = read(data, 2, c.header);
        // A Span holds byte offsets [begin, end) into the original input. Slicing data with them
        // checks positions rather than copied text: "  a b  \r\n" yields "a b  ", with leading
        // spaces and the line end left out but trailing spaces kept.
        const auto text = [&](const std::optional<Span>& span) -> std::optional<std::string> {
            if (!span) return std::nullopt;
            return std::string(data.substr(span->begin, span->end - span->begin));
        };
        EXPECT_EQ(text(graph.header), c.dropped);
        EXPECT_EQ(text(graph.possible_header), c.possible);
        EXPECT_EQ(graph.edge_count(), c.edges);
    }
}

TEST(EdgeListReader, ErrorsNameTheFirstBadLine) {
    using namespace std::string_literals;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", " has no edges"},
        {"# only\n\r\n \t\n", " has no edges"},
        {"1 2\n3\n", ", line 2: expected two node labels"},
        {"1 2\r\n\r\n3\r", ", line 3: expected two node labels"},
        {"1 2\r\r3\n", ", line 3: expected two node labels"},
        {"1 2\n\xFF 3\n4\n", ", line 2 is not UTF-8 text"},
        {"1,2\n\"a\"b,c\n", ", line 2: ',' expected after '\"'"},
        {"1,2\n\"a,b\n", ", line 2: unexpected end of data"},
        {"1,2\n,,\n1,,2\n", ", line 3: expected two node labels"},
        {"1\t2\n3 4\n", ", line 2: expected two node labels"},
        {"x\n1 2\n5 6\0\n"s, " is not text: line 3 holds a NUL byte"},  // before any bad line
        {"\xFF\xFE"
         "1\0 \0"
         "2\0"s,
         " is UTF-16 text: save it as UTF-8"},
        {"\0\0\xFE\xFF"s, " is UTF-32 text: save it as UTF-8"},
    };
    for (const auto& [data, message] : cases) {
        for (unsigned threads : {1u, 2u, 8u}) {
            SCOPED_TRACE(data + " on " + std::to_string(threads) + " threads");
            // rfind(message, 0) matches only at position 0, so a result of 0 means the error text
            // begins with message. On failure, the full text is printed by calling error_of a
            // second time.
            EXPECT_EQ(error_of(data, threads).rfind(message, 0), 0u) << error_of(data, threads);
        }
    }
}

// shown_begin and shown_end are byte offsets into data. For "  lonely \r\n", they cover the
// leading spaces and the trailing space but stop before the CR LF.
TEST(EdgeListReader, ShownLineIsTheWholeOffendingLine) {
    const std::string data = "1 2\n  lonely \r\n";
    try {
        read(data);
        FAIL() << "no error";
    } catch (const ReadError& error) {
        EXPECT_EQ(error.shown, ReadError::Shown::text);
        EXPECT_EQ(data.substr(error.shown_begin, error.shown_end - error.shown_begin), "  lonely ");
    }
}

TEST(EdgeListReader, LimitsOfTheDetector) {
    EdgeListOptions options;
    options.limits.max_edges = 2;
    EXPECT_EQ(error_of("1 2\n2 3\n3 1\n", 1, options), ": 3 edges is more than the detector's limit of 2");
    EXPECT_EQ(error_of("1 2\n2 3\n3 1\n", 3, options), ": 3 edges is more than the detector's limit of 2");
    EXPECT_EQ(error_of("1 2\n2 3\n3 1\nx\n", 1, options), ", line 4: expected two node labels");
    // Resetting to defaults clears max_edges, so the next cases test max_nodes alone.
    options = {};
    options.limits.max_nodes = 3;
    // The labels a, b, c and d are four distinct nodes against a limit of 3. The triangle that
    // follows has six endpoints but only three distinct nodes, so it passes.
    EXPECT_EQ(error_of("a b\nb c\nc d\n", 2, options), ": 4 distinct nodes is more than the detector's limit of 3");
    EXPECT_EQ(error_of("a b\nb c\nc a\n", 2, options), "no error");
}

TEST(EdgeListReader, SwitchesToTextWhenALaterBlockHasText) {
    std::string data;
    // Every one of these 1000 lines is an integer pair: i % 37 against (i % 11) * 3, so i = 0
    // gives "0 0".
    for (int i = 0; i < 1000; ++i) data += std::to_string(i % 37) + " " + std::to_string(i % 11 * 3) + "\n";
    // The only text token arrives in the last line, which lands in the last block when there are
    // several threads. Even so, the whole graph must switch to text, node 0 keeps the spelling
    // "0", and "007" keeps its zeros.
    data += "007 seven\n";
    for (unsigned threads : {1u, 2u, 8u}) {
        const ReadGraph graph = read(data, threads);
        ASSERT_EQ(graph.label_kind, LabelKind::text);
        EXPECT_EQ(graph.text_labels[0], "0");
        EXPECT_EQ(labelled_edges(graph).back(), (std::pair<Label, Label>{T("007"), T("seven")}));
    }
}

// Inputs built from every kind of line, line end and label, cut into blocks
// at every place: any thread count gives what one thread gives.
std::string random_edge_list(std::mt19937_64& random) {
    // The pool mixes integers, a value past 64 bits, signed forms, non-ASCII text, a label with a
    // space, quoted fields (one holding a comma, one empty) and "#".
    static const std::vector<std::string> labels = {"0", "7",   "007", "-3",      "+12",  "99999999999999999999",
                                                    "x", "Åsa", "a b", "\"q,r\"", "\"\"", "#"};
    static const std::vector<std::string> separators = {" ", "\t", ",", " , ", "  \t"};
    static const std::vector<std::string> line_ends = {"\n", "\r\n", "\r"};
    // The first four entries (empty, spaces and two comments, one with a byte that is not UTF-8)
    // are harmless. The last three ("lonely", "1,,2" and an open quote) each make the read fail.
    static const std::vector<std::string> others = {"", "  ", "# comment \xFF", "% c", "lonely", "1,,2", "\"open"};
    // One separator is drawn per input, so every edge line in a file shares it. About half the
    // inputs draw only integers, which keeps the integer label kind in play.
    const std::string& separator = separators[random() % separators.size()];
    const bool integers_only = random() % 2 == 0;
    std::string data;
    const int lines = 1 + static_cast<int>(random() % 40);
    for (int line = 0; line < lines; ++line) {
        if (random() % 8 == 0) {
            const std::size_t other = random() % others.size();
            // The harmless entries are always added, but the failing ones only one time in four,
            // so most inputs still read without error.
            if (other < 4 || random() % 4 == 0) data += others[other];
        } else {
            const auto label = [&] {
                return integers_only ? std::to_string(random() % 50) : labels[random() % labels.size()];
            };
            data += label() + separator + label();
            // About one edge line in five gets a third column, which sets has_extra_columns.
            if (random() % 5 == 0) data += separator + "0.5";
        }
        // Line ends are drawn per line, so LF, CR LF and lone CR mix within one input.
        data += line_ends[random() % line_ends.size()];
    }
    return data;
}

// Holds either an error (message plus shown span) or the edge ids, labels and extra-column flag.
// Comparing every member means a difference in any part of a read shows up.
struct Outcome {
    std::string error;
    std::vector<std::int32_t> edges;
    std::vector<Label> labels;
    bool extra = false;

    bool operator==(const Outcome& other) const {
        return error == other.error && edges == other.edges && labels == other.labels && extra == other.extra;
    }
};

// For an error, shown_begin:shown_end is appended to the message, so thread counts must also agree
// on which bytes are shown.
Outcome outcome_of(const std::string& data, unsigned threads) {
    Outcome outcome;
    try {
        const ReadGraph graph = read(data, threads);
        outcome.edges.assign(graph.edges.data.get(), graph.edges.data.get() + graph.edges.size);
        outcome.labels = labels_of(graph);
        outcome.extra = graph.has_extra_columns;
    } catch (const ReadError& error) {
        outcome.error = error.what() + std::to_string(error.shown_begin) + ":" + std::to_string(error.shown_end);
    }
    return outcome;
}

TEST(Concurrency, EdgeListReadingIsTheSameOnEveryThreadCount) {
    // A fixed seed makes the 400 inputs the same on every run. Each input's one-thread outcome is
    // the reference for 2, 3 and 8 threads.
    std::mt19937_64 random(20240611);
    for (int trial = 0; trial < 400; ++trial) {
        const std::string data = random_edge_list(random);
        const Outcome single = outcome_of(data, 1);
        for (unsigned threads : {2u, 3u, 8u}) {
            SCOPED_TRACE(data + " on " + std::to_string(threads) + " threads");
            EXPECT_TRUE(outcome_of(data, threads) == single);
        }
    }
}

TEST(Concurrency, BlocksOfCommentsAndBlocksCutInsideLineEndsAndQuotes) {
    // Long comment runs make whole blocks of comments; CR LF pairs and quoted
    // fields lie across every possible cut.
    std::string data = "\"a,b\",\"c\"\r\n";
    for (int i = 0; i < 200; ++i) data += "# a comment line, long enough to fill a block on its own\r\n";
    for (int i = 0; i < 50; ++i) data += "\"x " + std::to_string(i) + "\",y\r\n";
    data += "\"unterminated,z\r\n";
    const Outcome single = outcome_of(data, 1);
    EXPECT_EQ(single.error.rfind(", line 252: unexpected end of data", 0), 0u) << single.error;
    // Every thread count from 2 to 9 moves the block cuts, and each must reproduce the one-thread
    // outcome, error span included.
    for (unsigned threads = 2; threads <= 9; ++threads) EXPECT_TRUE(outcome_of(data, threads) == single) << threads;
}

TEST(Concurrency, WeightsGoToTheirPlaceFromEveryBlock) {
    // The first block's weights grow into the array and the others are copied
    // in after them; a first block of comments alone has none to grow.
    std::string data;
    // Several blocks of nothing but comments come before the first edge.
    for (int i = 0; i < 100; ++i) data += "# a comment line, long enough to fill a block on its own\n";
    std::vector<double> expected;
    for (int i = 0; i < 300; ++i) {
        // Every seventh line has a fractional weight and the others have i % 5. So i = 0 gives
        // 0.5, i = 1 gives 1 and i = 7 gives 7.5, and expected holds them in line order.
        const std::string weight = i % 7 == 0 ? std::to_string(i) + ".5" : std::to_string(i % 5);
        // The separator after the first label alternates between a space and a tab, with a space
        // before the weight.
        data += std::to_string(i) + (i % 2 == 0 ? " " : "\t") + std::to_string(i * 7 % 31) + " " + weight + "\n";
        expected.push_back(std::stod(weight));
    }
    EdgeListOptions options;
    options.weights = true;
    options.min_block_bytes = 1;
    for (unsigned threads = 1; threads <= 9; ++threads) {
        options.threads = threads;
        const ReadGraph graph = read_edge_list(data, options);
        // The weights array must exist whenever weights are asked for, on every thread count from
        // 1 to 9.
        ASSERT_TRUE(graph.weights) << threads;
        EXPECT_EQ(std::vector<double>(graph.weights->data.get(), graph.weights->data.get() + graph.weights->size),
                  expected)
            << threads;
        // The labelled edges must also match a one-thread read without the weights option.
        EXPECT_EQ(labelled_edges(graph), labelled_edges(read(data, 1))) << threads;
    }
}

}  // namespace
}  // namespace zyrt::io
