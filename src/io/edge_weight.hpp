#pragma once

// The weight of an edge list's line, when the weights are read: the number in
// its third field (decimal_number.hpp). Out of line, so that reading without
// weights keeps its tight loop as it was.

#include "fields.hpp"

namespace zyrt::io {

// The weight in the third field, or what is wrong with the line (its text for
// a ReadError): found tells whether the line has a third field at all.
const char* read_weight(bool found, const Field& third, double& weight);

// The same for a line split in place: its fields after the second begin at
// rest (nullptr when there are none) and end at line_end.
const char* read_weight(const char* rest, const char* line_end, Separator separator, double& weight);

}  // namespace zyrt::io
