/*
 * Checks that input is UTF-8 text before a reader parses it. Byte order marks for UTF-16 and
 * UTF-32 are refused by name, and a NUL byte anywhere is refused with its line number. The offset
 * past a UTF-8 byte order mark is returned for the reader to start at.
 */
#include "text_checks.hpp"

#include <algorithm>
#include <vector>

#include "crew.hpp"
#include "read_error.hpp"

namespace zyrt::io {

namespace {

bool starts_with(std::string_view data, std::string_view prefix) { return data.substr(0, prefix.size()) == prefix; }

// Below this, one thread looks for NUL bytes faster than several start.
constexpr std::size_t parallel_search_bytes = std::size_t{4} << 20;

// Splits the input into at most `threads` parts of at least 4 MiB each: 10 MiB on 8 threads gives
// two parts, [0, 5 MiB) and [5 MiB, 10 MiB). Each part writes only its own slot, and the smallest
// slot is the first NUL, or size when there is none.
std::size_t first_nul(std::string_view data, unsigned threads) {
    const std::size_t parts =
        std::max<std::size_t>(1, std::min<std::size_t>(threads, data.size() / parallel_search_bytes));
    std::vector<std::size_t> found(parts, data.size());
    run_tasks(parts, [&](std::size_t part) {
        const std::size_t begin = data.size() / parts * part;
        // The last part also takes the bytes that integer division leaves over.
        const std::size_t end = part + 1 == parts ? data.size() : data.size() / parts * (part + 1);
        const char* const hit = find_byte(data.data() + begin, data.data() + end, '\0');
        if (hit != data.data() + end) found[part] = static_cast<std::size_t>(hit - data.data());
    });
    return *std::min_element(found.begin(), found.end());
}

}  // namespace

std::size_t check_text(std::string_view data, unsigned threads) {
    using namespace std::string_view_literals;
    // The UTF-32 marks are tested first because the little-endian one begins with the UTF-16
    // little-endian mark.
    if (starts_with(data, "\xFF\xFE\0\0"sv) || starts_with(data, "\0\0\xFE\xFF"sv))
        throw ReadError(ReadError::Kind::not_text, "is UTF-32 text: save it as UTF-8", true);
    if (starts_with(data, "\xFF\xFE"sv) || starts_with(data, "\xFE\xFF"sv))
        throw ReadError(ReadError::Kind::not_text, "is UTF-16 text: save it as UTF-8", true);
    const std::size_t nul = first_nul(data, threads);
    if (nul != data.size())
        throw ReadError(ReadError::Kind::not_text,
                        "is not text: line " + std::to_string(line_number_at(data, nul)) +
                            " holds a NUL byte (as UTF-16 text without a byte order mark does: save it as UTF-8)",
                        true);
    return starts_with(data, "\xEF\xBB\xBF"sv) ? 3 : 0;
}

}  // namespace zyrt::io
