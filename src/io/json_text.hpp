#pragma once

// JSON strings as Python's json.dumps writes them by default (ensure_ascii):
// ASCII from space to '~' as it is but for '"' and '\', the short escapes
// \" \\ \b \f \n \r \t, and \u00XX (lower-case hex) for every other character,
// with surrogate pairs beyond U+FFFF.

#include <string>
#include <string_view>

namespace zyrt::io {

void append_json_string(std::string& out, std::string_view utf8);

}  // namespace zyrt::io
