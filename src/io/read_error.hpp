#pragma once

// The one failure of the readers: input that cannot be used. It is data, for
// the caller to word: what kind of failure it is, the line it is about (if
// any), what is wrong, and which bytes of the input to show after it.
//
// The text reads after the input's name (and its line): as a predicate of
// them ("'g.txt' has no edges", "'g.txt', line 2 is not UTF-8 text") or,
// more often, after a colon ("'g.txt', line 2: expected two node labels").
// what() gives the same words without the name, for native callers.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "text_scan.hpp"

namespace zyrt::io {

class ReadError : public std::runtime_error {
public:
    enum class Kind {
        no_edges,   // nothing but blank lines and comments
        not_text,   // not UTF-8 text, as a whole or on a line
        malformed,  // not as the format has it
        too_large,  // beyond the detector's limits, or beyond what the input's length justifies
    };
    // How the offending line is shown: not at all, as text (valid UTF-8), or
    // as bytes (when it is not UTF-8).
    enum class Shown { nothing, text, bytes };

    ReadError(Kind kind, std::string text, bool predicate = false, std::uint64_t line = 0, Shown shown = Shown::nothing,
              std::size_t shown_begin = 0, std::size_t shown_end = 0)
        : std::runtime_error(worded(text, predicate, line)),
          kind(kind),
          text(std::move(text)),
          predicate(predicate),
          line(line),
          shown(shown),
          shown_begin(shown_begin),
          shown_end(shown_end) {}

    Kind kind;
    std::string text;
    bool predicate;      // text says what the input (or its line) is or has
    std::uint64_t line;  // numbered from 1; 0 when the failure is about the whole input
    Shown shown;
    std::size_t shown_begin;  // offsets of the line to show in the input
    std::size_t shown_end;

private:
    static std::string worded(const std::string& text, bool predicate, std::uint64_t line) {
        return (line != 0 ? ", line " + std::to_string(line) : std::string()) + (predicate ? " " : ": ") + text;
    }
};

// What is wrong with the line around data[offset], showing the whole line.
inline ReadError line_error(std::string_view data, std::size_t offset, std::string text,
                            ReadError::Kind kind = ReadError::Kind::malformed, bool predicate = false,
                            ReadError::Shown shown = ReadError::Shown::text) {
    const std::string_view line = line_around(data, offset);
    const auto begin = static_cast<std::size_t>(line.data() - data.data());
    return ReadError(kind, std::move(text), predicate, line_number_at(data, offset), shown, begin, begin + line.size());
}

// The line around data[offset] is not UTF-8: shown as bytes.
inline ReadError not_utf8_line(std::string_view data, std::size_t offset) {
    return line_error(data, offset, "is not UTF-8 text", ReadError::Kind::not_text, true, ReadError::Shown::bytes);
}

}  // namespace zyrt::io
