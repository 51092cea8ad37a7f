/*
 * Turns fields into text and classifies CSV lines. field_text undoubles quotes into a scratch
 * string. split_csv_line walks every field through for_each_field, keeping the first three and a
 * shape. shape_message words the error shapes.
 */
#include "fields.hpp"

namespace zyrt::io {

std::string_view field_text(const Field& field, std::string& scratch) {
    // The result views either the line itself or scratch, so it is valid only until scratch next
    // changes.
    if (!field.has_doubled_quotes) return field.raw();
    scratch.clear();
    for (const char* p = field.begin; p != field.end; ++p) {
        scratch.push_back(*p);
        // Example: raw a""b becomes a"b.
        if (*p == '"') ++p;  // the second of the pair
    }
    return scratch;
}

SplitLine split_csv_line(const char* begin, const char* end) {
    SplitLine line;
    int count = 0;
    bool any_content = false;
    const FieldsStatus status = for_each_field(begin, end, Separator::comma, [&](const Field& field) {
        any_content = any_content || !field.empty();
        if (count == 0)
            line.first = field;
        else if (count == 1)
            line.second = field;
        else if (count == 2)
            line.third = field;
        // The third field counts too, so a weight also sets extra_columns.
        line.extra_columns = line.extra_columns || (count >= 2 && !field.empty());
        ++count;
        return true;  // to the end of the line: a later field may still be badly quoted
    });
    // Quoting faults are checked first. Then ",," gives empty_fields and "a," gives
    // too_few_labels.
    if (status == FieldsStatus::unterminated_quote) {
        line.shape = LineShape::unterminated_quote;
    } else if (status == FieldsStatus::text_after_quote) {
        line.shape = LineShape::text_after_quote;
    } else if (!any_content) {
        line.shape = LineShape::empty_fields;
    } else if (count < 2 || line.first.empty() || line.second.empty()) {
        line.shape = LineShape::too_few_labels;
    }
    return line;
}

const char* shape_message(LineShape shape) {
    switch (shape) {
        case LineShape::too_few_labels: return "expected two node labels";
        case LineShape::unterminated_quote: return "unexpected end of data";
        case LineShape::text_after_quote: return "',' expected after '\"'";
        case LineShape::labels:
        case LineShape::empty_fields: break;
    }
    // Non-error shapes get an empty message.
    return "";
}

}  // namespace zyrt::io
