#pragma once

// The one failure of the readers: input that cannot be used. It carries what
// the Python side needs to word its message: the text that follows the
// input's name, and the bytes of an offending line to show after it.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "text_scan.hpp"

namespace zyrt::io {

class ReadError : public std::runtime_error {
public:
    // How the offending line is shown: not at all, as text (valid UTF-8), or
    // as bytes (when it is not UTF-8).
    enum class Shown { nothing, text, bytes };

    explicit ReadError(std::string message, Shown shown = Shown::nothing, std::size_t shown_begin = 0,
                       std::size_t shown_end = 0)
        : std::runtime_error(std::move(message)), shown(shown), shown_begin(shown_begin), shown_end(shown_end) {}

    Shown shown;
    std::size_t shown_begin;  // offsets of the line to show in the input
    std::size_t shown_end;
};

// ", line N" followed by what (such as ": expected two node labels"), showing
// the whole line around data[offset].
inline ReadError line_error(std::string_view data, std::size_t offset, const std::string& what,
                            ReadError::Shown shown = ReadError::Shown::text) {
    const std::string_view line = line_around(data, offset);
    const auto begin = static_cast<std::size_t>(line.data() - data.data());
    return ReadError(", line " + std::to_string(line_number_at(data, offset)) + what, shown, begin,
                     begin + line.size());
}

}  // namespace zyrt::io
