#pragma once

// Cutting text into blocks of whole lines, for threads to read one each.

#include <cstddef>
#include <string_view>
#include <vector>

#include "text_scan.hpp"

namespace zyrt::io {

// Offsets that cut data[begin, end) into `parts` consecutive blocks, each
// ending just after a line end (a CR LF is never cut) or at end. Blocks may be
// empty. The result has parts + 1 entries, from begin to end.
inline std::vector<std::size_t> line_aligned_cuts(std::string_view data, std::size_t begin, std::size_t end,
                                                  std::size_t parts) {
    std::vector<std::size_t> cuts{begin};
    const char* const base = data.data();
    for (std::size_t k = 1; k < parts; ++k) {
        std::size_t nominal = begin + (end - begin) / parts * k;
        if (nominal < cuts.back()) nominal = cuts.back();
        const char* line_end = base + nominal;
        while (line_end != base + end && !is_line_end(*line_end)) ++line_end;
        cuts.push_back(static_cast<std::size_t>(after_line_end(line_end, base + end) - base));
    }
    cuts.push_back(end);
    return cuts;
}

}  // namespace zyrt::io
