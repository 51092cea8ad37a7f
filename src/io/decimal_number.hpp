#pragma once

// The numbers of the text formats' values (an edge list's weights, a Matrix
// Market matrix's entries, a METIS graph's edge weights), read as Python's
// float() reads decimal text and rounded the same way, so that a value read
// here equals the one Python would make of it:
//   [+|-] (digits [. [digits]] | . digits) [(e|E) [+|-] digits]
//   [+|-] (nan | inf | infinity), in any case
// Nothing else is a number here: no blanks (fields come trimmed), no
// underscores, no hexadecimal. Whether a value makes sense as a weight is for
// the caller to judge, once, for every format alike.

#include <string_view>

namespace zyrt::io {

// The number that text is, or false when it is none.
bool parse_decimal(std::string_view text, double& value);

}  // namespace zyrt::io
