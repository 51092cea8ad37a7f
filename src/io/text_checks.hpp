#pragma once

// What every text format reader checks first: that the input is text in UTF-8.

#include <cstddef>
#include <string_view>

namespace zyrt::io {

// Where the text begins: after a UTF-8 byte order mark, if there is one.
// Throws ReadError for UTF-16 or UTF-32 (by their byte order marks) and for
// input holding a NUL byte anywhere (UTF-16 without a byte order mark is full
// of them), looking for it on `threads` threads.
std::size_t check_text(std::string_view data, unsigned threads);

}  // namespace zyrt::io
