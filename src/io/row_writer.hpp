#pragma once

// Rows of (node label, community) as the command writes them:
// - tsv: "label<TAB>community" lines, labels verbatim and never quoted (a
//   label holding a tab or a line end cannot be written: check first with
//   first_label_unfit_for_tsv);
// - csv: a "node,community" header line, then one line per node, a label
//   quoted when it holds a comma, a quote or a line end, or starts or ends
//   with a blank (quotes inside doubled);
// - json: an array of {"node": label, "community": number} objects, one per
//   line, exactly as Python's json.dumps writes them (integer labels as
//   numbers, text labels as strings).
// Lines end with LF.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "text_labels.hpp"

namespace zyrt::io {

enum class RowFormat { tsv, csv, json };

// The format of that name ("tsv", "csv" or "json"), if any.
std::optional<RowFormat> row_format_named(std::string_view name);

// The names, as a message lists them: "tsv, csv or json".
std::string row_format_names();

// The label of every node id: integers, or text.
struct RowLabels {
    const std::int64_t* integers = nullptr;
    const TextLabels* text = nullptr;
};

struct Rows {
    const std::int64_t* order = nullptr;  // the node ids, in the order of the rows
    std::size_t count = 0;
    const std::int64_t* community = nullptr;  // community[id]
    std::size_t community_size = 0;
    RowLabels labels;
    std::size_t label_count = 0;
};

// Writes the rows in the format, handing them to sink in pieces of about
// buffer_bytes. Throws std::out_of_range for a node id without a label or a
// community.
void write_rows(RowFormat format, const Rows& rows, const std::function<void(std::string_view)>& sink,
                std::size_t buffer_bytes = std::size_t{1} << 20);

// The id of the first label that holds a tab, CR or LF, if any.
std::optional<std::size_t> first_label_unfit_for_tsv(const TextLabels& labels);

}  // namespace zyrt::io
