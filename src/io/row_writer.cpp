/*
 * Maps format names to RowFormat and back, and writes (label, community) rows. write_rows builds
 * them in one buffer and hands it to the sink each time it reaches buffer_bytes, then once more at
 * the end. It checks each node id against both label_count and community_size before reading
 * either array.
 */
#include "row_writer.hpp"

#include <array>
#include <charconv>
#include <stdexcept>
#include <string>

#include "json_text.hpp"
#include "text_scan.hpp"

namespace zyrt::io {

namespace {

struct NamedRowFormat {
    std::string_view name;
    RowFormat format;
};

constexpr std::array<NamedRowFormat, 3> row_formats{{
    {"tsv", RowFormat::tsv},
    {"csv", RowFormat::csv},
    {"json", RowFormat::json},
}};

// to_chars writes no terminator, so the digits end at result.ptr; 24 bytes hold any int64 with its
// sign.
void append_integer(std::string& out, std::int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// An empty label is never quoted; one that starts or ends with a blank is, so that the blank
// survives a reader that trims unquoted fields.
bool needs_csv_quotes(std::string_view label) {
    if (label.find_first_of(",\"\r\n") != std::string_view::npos) return true;
    return !label.empty() && (is_blank(label.front()) || is_blank(label.back()));
}

// Each quote is doubled inside the quotes: a"b becomes "a""b".
void append_csv_field(std::string& out, std::string_view label) {
    if (!needs_csv_quotes(label)) {
        out.append(label);
        return;
    }
    out.push_back('"');
    for (const char c : label) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

}  // namespace

std::optional<RowFormat> row_format_named(std::string_view name) {
    for (const NamedRowFormat& named : row_formats)
        if (named.name == name) return named.format;
    return std::nullopt;
}

std::string row_format_names() {
    std::string names;
    for (std::size_t i = 0; i < row_formats.size(); ++i) {
        // For three names, i = 1 adds ", " and i = 2 adds " or ", giving "tsv, csv or json".
        if (i > 0) names += i + 1 == row_formats.size() ? " or " : ", ";
        names += row_formats[i].name;
    }
    return names;
}

void write_rows(RowFormat format, const Rows& rows, const std::function<void(std::string_view)>& sink,
                std::size_t buffer_bytes) {
    std::string buffer;
    // The slack leaves room for the row that crosses buffer_bytes before flush_if_full empties the
    // buffer.
    buffer.reserve(buffer_bytes + 4096);
    const auto flush_if_full = [&] {
        if (buffer.size() >= buffer_bytes) {
            sink(buffer);
            buffer.clear();
        }
    };
    if (format == RowFormat::csv) buffer += "node,community\n";
    if (format == RowFormat::json) buffer += "[\n";
    for (std::size_t i = 0; i < rows.count; ++i) {
        const std::int64_t node = rows.order[i];
        // Negative ids are refused before the unsigned casts. A throw here leaves the sink holding
        // whatever pieces it has already received.
        if (node < 0 || static_cast<std::uint64_t>(node) >= rows.label_count ||
            static_cast<std::uint64_t>(node) >= rows.community_size)
            throw std::out_of_range("node id " + std::to_string(node) + " has no label or no community");
        const auto id = static_cast<std::size_t>(node);
        switch (format) {
            case RowFormat::tsv:
                // Labels go out verbatim: callers check text labels with first_label_unfit_for_tsv
                // before choosing tsv.
                if (rows.labels.text)
                    buffer += (*rows.labels.text)[id];
                else
                    append_integer(buffer, rows.labels.integers[id]);
                buffer.push_back('\t');
                break;
            case RowFormat::csv:
                if (rows.labels.text)
                    append_csv_field(buffer, (*rows.labels.text)[id]);
                else
                    append_integer(buffer, rows.labels.integers[id]);
                buffer.push_back(',');
                break;
            case RowFormat::json:
                // The first object has no leading comma, so commas fall only between objects.
                buffer += i == 0 ? "  {\"node\": " : ",\n  {\"node\": ";
                if (rows.labels.text)
                    append_json_string(buffer, (*rows.labels.text)[id]);
                else
                    append_integer(buffer, rows.labels.integers[id]);
                buffer += ", \"community\": ";
                break;
        }
        append_integer(buffer, rows.community[id]);
        buffer += format == RowFormat::json ? "}" : "\n";
        flush_if_full();
    }
    // With no rows the output is "[" and "]" on two lines; otherwise the last object's line is
    // ended first.
    if (format == RowFormat::json) buffer += rows.count ? "\n]\n" : "]\n";
    if (!buffer.empty()) sink(buffer);
}

std::optional<std::size_t> first_label_unfit_for_tsv(const TextLabels& labels) {
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (labels[i].find_first_of("\t\r\n") != std::string_view::npos) return i;
    return std::nullopt;
}

}  // namespace zyrt::io
