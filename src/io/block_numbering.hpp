#pragma once

// Numbering labels by first appearance in blocks, on threads: each block
// numbers its own labels, then the blocks' lists of labels go, in block
// order, through one numbering, which gives every label the id that one
// numbering of the whole input in order would give it; each block's ids are
// then translated through its table. (Finding each label's first block on
// several threads, by parts of the labels' hashes, was tried: its extra
// memory traffic made it slower.)
//
// A numbering (IntegerNumbering, TextNumbering) holds its map of labels to
// ids as `ids`, and numbers the labels of another numbering of its kind
// with add_labels_of.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fields.hpp"
#include "integer_id_map.hpp"
#include "integer_label.hpp"
#include "malloc_array.hpp"
#include "text_id_map.hpp"

namespace zyrt::io {

// Labels in [0, this) are numbered through a direct table (of 4 bytes a
// label): as many entries as labels are expected, and a few million at least.
inline std::uint64_t direct_table_limit(std::uint64_t labels_expected) {
    return std::max<std::uint64_t>(std::uint64_t{1} << 20, labels_expected);
}

// Labels read as integers; a label that is not one stops the block. Labels
// are numbered in batches, which lets their lookups overlap.
struct IntegerNumbering {
    static constexpr bool reads_plain_integers = true;
    static constexpr std::size_t batch = 2048;
    IntegerIdMap ids;
    std::vector<std::int64_t> pending;

    explicit IntegerNumbering(std::uint64_t table_limit) : ids(table_limit) { pending.reserve(batch); }

    bool add(const Field& u, const Field& v, IdBuffer& out) {
        std::int64_t a = 0, b = 0;
        if (u.has_doubled_quotes || v.has_doubled_quotes || !parse_integer_label(u.begin, u.end, a) ||
            !parse_integer_label(v.begin, v.end, b))
            return false;
        add(a, b, out);
        return true;
    }

    void add(std::int64_t u, std::int64_t v, IdBuffer& out) {
        pending.push_back(u);
        pending.push_back(v);
        if (pending.size() >= batch) flush(out);
    }

    void flush(IdBuffer& out) {
        ids.ids_of(pending.data(), pending.size(), [&](std::uint32_t id) { out.push_back(id); });
        pending.clear();
    }

    // Numbers the labels of another numbering in its order, giving the id of each.
    void add_labels_of(const IntegerNumbering& other, std::vector<std::uint32_t>& ids_here) {
        const auto& labels = other.ids.labels();
        ids.ids_of(labels.data(), labels.size(), [&](std::uint32_t id) { ids_here.push_back(id); });
    }
};

// Labels read as text, byte for byte (after unquoting), numbered in batches
// like integers. A batch holds views of the input; a label that had to be
// unquoted into scratch memory is numbered at once.
struct TextNumbering {
    static constexpr bool reads_plain_integers = false;
    static constexpr std::size_t batch = 1024;
    TextIdMap ids;
    std::vector<std::string_view> pending;
    std::string scratch;

    TextNumbering() { pending.reserve(batch); }

    bool add(const Field& u, const Field& v, IdBuffer& out) {
        if (u.has_doubled_quotes || v.has_doubled_quotes) {
            flush(out);
            out.push_back(ids.id_of(field_text(u, scratch)));
            out.push_back(ids.id_of(field_text(v, scratch)));
            return true;
        }
        pending.push_back(u.raw());
        pending.push_back(v.raw());
        if (pending.size() >= batch) flush(out);
        return true;
    }

    void flush(IdBuffer& out) {
        ids.ids_of(pending.data(), pending.size(), [&](std::uint32_t id) { out.push_back(id); });
        pending.clear();
    }

    // Numbers the labels of another numbering in its order, giving the id of each.
    void add_labels_of(const TextNumbering& other, std::vector<std::uint32_t>& ids_here) {
        const TextLabels& labels = other.ids.labels();
        std::vector<std::string_view> views(labels.size());
        for (std::size_t i = 0; i < labels.size(); ++i) views[i] = labels[i];
        ids.ids_of(views.data(), views.size(), [&](std::uint32_t id) { ids_here.push_back(id); });
    }
};

// Merges the numberings of the blocks, in block order, into global (which
// takes the only block's numbering as it is). to_global[b][id in block b] is
// the global id, for every block when there are several; with one block the
// ids are global already, and to_global is empty. The blocks' numberings are
// released as they are merged.
template <typename Numbering>
std::vector<std::vector<std::uint32_t>> merge_block_numberings(std::vector<std::unique_ptr<Numbering>>& blocks,
                                                               Numbering& global) {
    std::vector<std::vector<std::uint32_t>> to_global;
    if (blocks.size() == 1) {
        global = std::move(*blocks[0]);
        blocks[0].reset();
        return to_global;
    }
    to_global.resize(blocks.size());
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        to_global[b].reserve(blocks[b]->ids.size());
        global.add_labels_of(*blocks[b], to_global[b]);
        blocks[b].reset();
    }
    return to_global;
}

}  // namespace zyrt::io
