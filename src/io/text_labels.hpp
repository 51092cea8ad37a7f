#pragma once

// TextLabels: a table of byte strings (UTF-8 labels) stored back to back.
//
// Invariants: offsets has one more entry than there are labels, starts at 0
// and never decreases; label i is bytes[offsets[i] .. offsets[i + 1]).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zyrt::io {

struct TextLabels {
    std::string bytes;
    std::vector<std::uint64_t> offsets{0};

    std::size_t size() const { return offsets.size() - 1; }

    std::string_view operator[](std::size_t i) const {
        return std::string_view(bytes).substr(offsets[i], offsets[i + 1] - offsets[i]);
    }

    void push_back(std::string_view label) {
        bytes.append(label);
        offsets.push_back(bytes.size());
    }
};

}  // namespace zyrt::io
