#include "json_text.hpp"

#include "utf8.hpp"

namespace zyrt::io {

namespace {

void append_u_escape(std::string& out, char32_t unit) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(hex[(unit >> shift) & 0xF]);
}

// JSON's two-character escape of c, or nullptr where c has none.
const char* short_escape(char c) {
    switch (c) {
        case '"': return "\\\"";
        case '\\': return "\\\\";
        case '\b': return "\\b";
        case '\f': return "\\f";
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        default: return nullptr;
    }
}

}  // namespace

void append_json_string(std::string& out, std::string_view utf8) {
    out.push_back('"');
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    while (p != end) {
        const char c = *p;
        // Bytes of 0x80 and above fail this test whether char is signed or not, so they go on to
        // the decoding path.
        if (c >= ' ' && c <= '~' && c != '"' && c != '\\') {
            out.push_back(c);
            ++p;
            continue;
        }
        if (const char* const escape = short_escape(c)) {
            out += escape;
            ++p;
            continue;
        }
        const char32_t code_point = next_code_point(p, end);
        if (code_point > 0xFFFF) {
            // For U+1F600 the offset is 0xF600, so the high half is 0xD800 + 0x3D = 0xD83D and the
            // low half is 0xDC00 + 0x200 = 0xDE00.
            const char32_t offset = code_point - 0x10000;
            append_u_escape(out, 0xD800 + (offset >> 10));
            append_u_escape(out, 0xDC00 + (offset & 0x3FF));
        } else {
            append_u_escape(out, code_point);
        }
    }
    out.push_back('"');
}

}  // namespace zyrt::io
