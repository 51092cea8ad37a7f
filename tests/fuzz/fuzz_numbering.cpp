// libFuzzer harness for numbering labels by first appearance. Each input
// becomes a list of 64-bit labels, some chosen to collide under the tables'
// fast hash. Numbering them on several threads in small blocks must give
// exactly what one thread gives and what a plain map gives, one label at a
// time; so must the table of text labels, given text labels made alike; and
// so must the edge list reader, reading the labels as lines of pairs on
// several threads in small blocks, with integer labels and with text ones,
// and keep each line's weight with its edge.
//
// Input layout (make_corpus.py writes the seeds in it):
//   byte 0     threads - 1 (low three bits), the labels a block takes at
//              least, minus one (the next four bits), and whether the labels
//              are read back as an edge list too (the top bit: reading
//              starts threads, which takes time)
//   the rest   labels, three bytes each: a family byte, then a value v,
//              unsigned 16-bit little-endian; the family (low two bits) makes
//              the label v mod 2048 (small: the direct table), v times the inverse of
//              the fast hash's multiplier (all in one slot), -v - 1, or
//              v << 40 (far apart); a trailing partial label is ignored.
//              As text, a label is its decimal digits, except that v of the
//              second family picks one of 2^16 texts sharing one fast hash
//              (which are not UTF-8: the edge list reader, which takes
//              UTF-8 alone, reads such a label as "t" and v instead).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "colliding_labels.hpp"
#include "edge_list_reader.hpp"
#include "label_numbering.hpp"
#include "text_id_map.hpp"

namespace {

using zyrt::io::NumberedLabels;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

void require(bool holds, const char* what) {
    if (!holds) fail(what);
}

std::int64_t label_of(std::uint8_t family, std::uint16_t value) {
    switch (family & 3) {
        case 0: return value % 2048;  // a direct table of a few kilobytes: filling a larger one is slow here
        case 1: return zyrt::io::testing::colliding_integer(value);
        case 2: return -std::int64_t{value} - 1;
        default: return static_cast<std::int64_t>(std::uint64_t{value} << 40);
    }
}

template <typename Label>
std::vector<std::int32_t> reference_ids(const std::vector<Label>& labels, std::vector<Label>& distinct) {
    std::unordered_map<Label, std::int32_t> id_of;
    std::vector<std::int32_t> ids;
    for (const Label& label : labels) {
        const auto [at, added] = id_of.emplace(label, static_cast<std::int32_t>(distinct.size()));
        if (added) distinct.push_back(label);
        ids.push_back(at->second);
    }
    return ids;
}

std::vector<std::int32_t> ids_of(const NumberedLabels& numbered) {
    return {numbered.ids.data.get(), numbered.ids.data.get() + numbered.ids.size};
}

// The labels read back as an edge list, "u v" a line, on one thread and on
// threads in blocks of about block_bytes, each compared with a plain map.
void check_edge_list_reader(const std::vector<std::int64_t>& labels, const std::uint8_t* data, unsigned threads,
                            std::size_t block_bytes) {
    const std::size_t count = labels.size() / 2 * 2;
    if (count == 0) return;  // no edge: refused as such
    std::vector<std::string> texts;
    bool any_text = false;
    for (std::size_t i = 0; i < count; ++i) {
        const bool text = (data[1 + 3 * i] & 3) == 1;
        any_text = any_text || text;
        texts.push_back(text ? "t" + std::to_string(data[2 + 3 * i] | data[3 + 3 * i] << 8)
                             : std::to_string(labels[i]));
    }
    // An odd number of edges gives each edge its number as its weight, in a
    // third field (every third one written as a decimal fraction).
    const bool weighted = count / 2 % 2 == 1;
    std::string input;
    std::vector<double> expected_weights;
    for (std::size_t i = 0; i < count; i += 2) {
        input += texts[i] + ' ' + texts[i + 1];
        if (weighted) {
            input += ' ' + std::to_string(i / 2) + (i / 2 % 3 == 1 ? ".0" : "");
            expected_weights.push_back(static_cast<double>(i / 2));
        }
        input += '\n';
    }
    std::vector<std::string> distinct_texts;
    std::vector<std::int64_t> distinct_integers;
    const std::vector<std::int32_t> expected =
        any_text ? reference_ids(texts, distinct_texts)
                 : reference_ids(std::vector<std::int64_t>(labels.begin(), labels.begin() + count), distinct_integers);

    for (const unsigned reading_threads : {1u, threads}) {
        zyrt::io::EdgeListOptions options;
        options.header = false;
        options.threads = reading_threads;
        options.min_block_bytes = block_bytes;
        options.weights = weighted;
        const zyrt::io::ReadGraph graph = zyrt::io::read_edge_list(input, options);
        const std::vector<std::int32_t> ids(graph.edges.data.get(), graph.edges.data.get() + graph.edges.size);
        require(ids == expected, "the edge list reader numbered otherwise than a map");
        const auto weights_read = [&graph]() {
            return std::vector<double>(graph.weights->data.get(), graph.weights->data.get() + graph.weights->size);
        };
        require(weighted ? graph.weights && weights_read() == expected_weights : !graph.weights,
                "the edge list reader gave other weights than each line's");
        if (any_text) {
            require(graph.label_kind == zyrt::io::LabelKind::text && graph.text_labels.size() == distinct_texts.size(),
                    "the edge list reader found other text labels");
            for (std::size_t id = 0; id < distinct_texts.size(); ++id)
                require(std::string_view(graph.text_labels[id]) == distinct_texts[id],
                        "the edge list reader holds other text labels");
        } else {
            require(graph.label_kind == zyrt::io::LabelKind::integer && graph.integer_labels == distinct_integers,
                    "the edge list reader found other integer labels");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned threads = 1 + (data[0] & 7);
    const std::size_t min_labels_per_block = 1 + ((data[0] >> 3) & 15);
    std::vector<std::int64_t> labels;
    for (std::size_t at = 1; at + 3 <= size; at += 3)
        labels.push_back(label_of(data[at], static_cast<std::uint16_t>(data[at + 1] | data[at + 2] << 8)));

    std::vector<std::int64_t> distinct;
    const std::vector<std::int32_t> expected = reference_ids(labels, distinct);
    const NumberedLabels alone = zyrt::io::number_by_first_appearance(labels.data(), labels.size(), 1, 2147483647);
    require(ids_of(alone) == expected && alone.labels == distinct, "one thread numbered otherwise than a map");
    const NumberedLabels shared =
        zyrt::io::number_by_first_appearance(labels.data(), labels.size(), threads, 2147483647, min_labels_per_block);
    require(ids_of(shared) == expected && shared.labels == distinct, "threads numbered otherwise than one thread");

    // The same labels cut to 32 bits, given as int32 (a caller's int32 array
    // is numbered in place), number as their 64-bit values do.
    const std::vector<std::int32_t> narrow(labels.begin(), labels.end());
    const std::vector<std::int64_t> widened(narrow.begin(), narrow.end());
    std::vector<std::int64_t> distinct_narrow;
    const std::vector<std::int32_t> expected_narrow = reference_ids(widened, distinct_narrow);
    const NumberedLabels narrowed =
        zyrt::io::number_by_first_appearance(narrow.data(), narrow.size(), threads, 2147483647, min_labels_per_block);
    require(ids_of(narrowed) == expected_narrow && narrowed.labels == distinct_narrow,
            "int32 labels numbered otherwise than their int64 values");

    std::vector<std::string> texts;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const std::uint8_t family = data[1 + 3 * i];
        texts.push_back((family & 3) == 1
                            ? zyrt::io::testing::colliding_text(16, static_cast<std::uint16_t>(data[2 + 3 * i] |
                                                                                               data[3 + 3 * i] << 8))
                            : std::to_string(labels[i]));
    }
    std::vector<std::string> distinct_texts;
    const std::vector<std::int32_t> expected_text_ids = reference_ids(texts, distinct_texts);
    std::vector<std::string_view> views(texts.begin(), texts.end());
    zyrt::io::TextIdMap map;
    std::vector<std::int32_t> text_ids;
    map.ids_of(views.data(), views.size(),
               [&](std::uint32_t id) { text_ids.push_back(static_cast<std::int32_t>(id)); });
    require(text_ids == expected_text_ids, "the text table numbered otherwise than a map");
    for (std::size_t id = 0; id < distinct_texts.size(); ++id)
        require(map.labels()[id] == distinct_texts[id], "the text table holds other labels");

    if (data[0] >> 7) check_edge_list_reader(labels, data, threads, 8 * min_labels_per_block);
    return 0;
}
