/*
 * Validates UTF-8 by the range of each lead byte and the continuation bytes that must follow it.
 * It decodes one code point at a time by keeping the lead's value bits and appending six bits per
 * continuation byte.
 */
#include "utf8.hpp"

#include <cstddef>

namespace zyrt::io {

namespace {

// Continuation bytes have the form 10xxxxxx.
bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

bool is_valid_utf8(const char* begin, const char* end) {
    const auto* p = reinterpret_cast<const unsigned char*>(begin);
    const auto* const stop = reinterpret_cast<const unsigned char*>(end);
    while (p != stop) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        const std::ptrdiff_t left = stop - p;
        // Leads C0 and C1 could only encode ASCII in an overlong form, so two-byte leads start at
        // C2.
        if (lead >= 0xC2 && lead <= 0xDF) {
            if (left < 2 || !is_continuation(p[1])) return false;
            p += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            if (left < 3 || !is_continuation(p[1]) || !is_continuation(p[2])) return false;
            if (lead == 0xE0 && p[1] < 0xA0) return false;   // overlong
            if (lead == 0xED && p[1] >= 0xA0) return false;  // a surrogate
            p += 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            if (left < 4 || !is_continuation(p[1]) || !is_continuation(p[2]) || !is_continuation(p[3])) return false;
            if (lead == 0xF0 && p[1] < 0x90) return false;  // overlong
            if (lead == 0xF4 && p[1] >= 0x90) return false;  // beyond U+10FFFF
            p += 4;
        } else {
            return false;  // a continuation byte first, or a lead that cannot start a valid sequence
        }
    }
    return true;
}

char32_t next_code_point(const char*& p, const char* end) {
    const auto lead = static_cast<unsigned char>(*p++);
    int continuation = 0;
    char32_t value = lead;
    // E2 82 AC traces as 0x2, then 0x82, then 0x20AC. The loop stops at end, so a sequence cut
    // short returns the bits read so far.
    if (lead >= 0xF0) {
        continuation = 3;
        value = lead & 0x07;
    } else if (lead >= 0xE0) {
        continuation = 2;
        value = lead & 0x0F;
    } else if (lead >= 0xC0) {
        continuation = 1;
        value = lead & 0x1F;
    }
    for (; continuation > 0 && p != end; --continuation)
        value = (value << 6) | (static_cast<unsigned char>(*p++) & 0x3F);
    return value;
}

}  // namespace zyrt::io
