// libFuzzer harness for numbering labels by first appearance. Each input
// becomes a list of 64-bit labels, some chosen to collide under the tables'
// fast hash. Numbering them on several threads in small blocks must give
// exactly what one thread gives and what a plain map gives, one label at a
// time; so must the table of text labels, given text labels made alike.
//
// Input layout (make_corpus.py writes the seeds in it):
//   byte 0     threads - 1 (low three bits) and the labels a block takes at
//              least, minus one (the next four bits)
//   the rest   labels, three bytes each: a family byte, then a value v,
//              unsigned 16-bit little-endian; the family (low two bits) makes
//              the label v mod 2048 (small: the direct table), v times the inverse of
//              the fast hash's multiplier (all in one slot), -v - 1, or
//              v << 40 (far apart); a trailing partial label is ignored.
//              As text, a label is its decimal digits, except that v of the
//              second family picks one of 2^16 texts sharing one fast hash.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "colliding_labels.hpp"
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
    return 0;
}
