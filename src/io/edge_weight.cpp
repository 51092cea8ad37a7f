#include "edge_weight.hpp"

#include <cstdint>
#include <string>

#include "decimal_number.hpp"
#include "integer_label.hpp"

namespace zyrt::io {

const char* read_weight(bool found, const Field& third, double& weight) {
    if (!found || third.empty()) return "expected a weight after the two node labels";
    std::string scratch;  // for a quoted field with doubled quotes
    if (!parse_decimal(field_text(third, scratch), weight)) return "expected a number as the edge's weight";
    return nullptr;
}

namespace {

// Whether the field that p is in ends at p, but for blanks.
bool field_ends(const char* p, const char* line_end, Separator separator) {
    if (separator != Separator::tabs) return p == line_end || is_blank(*p);
    while (p != line_end && *p != '\t' && is_blank(*p)) ++p;
    return p == line_end || *p == '\t';
}

}  // namespace

const char* read_weight(const char* rest, const char* line_end, Separator separator, double& weight) {
    // The common weight first: 1 to 18 plain digits, the whole field, whose
    // nearest double is what parse_decimal would give.
    const char* p = rest;
    std::uint64_t whole = 0;
    if (rest != nullptr && read_digits(p, line_end, whole) && field_ends(p, line_end, separator)) {
        weight = static_cast<double>(whole);
        return nullptr;
    }
    Field third;
    p = rest;
    return read_weight(rest != nullptr && next_plain_field(p, line_end, separator, third), third, weight);
}

}  // namespace zyrt::io
