#include "decimal_number.hpp"

#include <cstdint>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace zyrt::io {

namespace {

bool is_digit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

bool equals_lower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((text[i] | 0x20) != lower[i]) return false;
    return true;
}

// nan, inf or infinity, in any case.
bool parse_special(std::string_view word, bool negative, double& value) {
    if (equals_lower(word, "nan")) {
        value = std::numeric_limits<double>::quiet_NaN();
    } else if (equals_lower(word, "inf") || equals_lower(word, "infinity")) {
        value = std::numeric_limits<double>::infinity();
    } else {
        return false;
    }
    if (negative) value = -value;
    return true;
}

// Powers of ten that a double holds exactly.
constexpr double exact_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int max_exact_power = 22;
constexpr std::uint64_t max_exact_mantissa = std::uint64_t{1} << 53;
constexpr int max_kept_digits = 19;  // fit in 64 bits
constexpr std::int64_t exponent_cap = 100000;  // far past any double: larger exponents read as this

// The correctly rounded value of text, of the syntax checked, by the C
// library's conversion in the classic locale (whatever locale the process
// has set): for the few numbers the exact product below cannot give.
double converted_in_classic_locale(std::string_view text) {
    std::istringstream stream{std::string(text)};
    stream.imbue(std::locale::classic());
    double value = 0;
    stream >> value;
    // Out of range: some libraries give the largest double, and fail the
    // stream; Python's float() gives infinity.
    if (stream.fail() && (value >= std::numeric_limits<double>::max() || value <= -std::numeric_limits<double>::max()))
        return value > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    return value;
}

}  // namespace

bool parse_decimal(std::string_view text, double& value) {
    const char* p = text.data();
    const char* const end = p + text.size();
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end) return false;
    if (!is_digit(*p) && *p != '.') return parse_special({p, static_cast<std::size_t>(end - p)}, negative, value);

    // The significant digits (up to 19 kept) as mantissa, times 10^exponent.
    std::uint64_t mantissa = 0;
    int kept = 0;
    bool dropped_nonzero = false;  // digits beyond those kept, not all zeros
    std::int64_t exponent = 0;
    bool any_digit = false;
    const auto take = [&](char c, bool fraction) {
        any_digit = true;
        const auto digit = static_cast<unsigned>(c - '0');
        if (kept == 0 && digit == 0) {  // a leading zero
            if (fraction) --exponent;
            return;
        }
        if (kept < max_kept_digits) {
            mantissa = mantissa * 10 + digit;
            ++kept;
            if (fraction) --exponent;
        } else {
            dropped_nonzero = dropped_nonzero || digit != 0;
            if (!fraction) ++exponent;
        }
    };
    for (; p != end && is_digit(*p); ++p) take(*p, false);
    if (p != end && *p == '.')
        for (++p; p != end && is_digit(*p); ++p) take(*p, true);
    if (!any_digit) return false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative_exponent = false;
        if (p != end && (*p == '+' || *p == '-')) {
            negative_exponent = *p == '-';
            ++p;
        }
        if (p == end || !is_digit(*p)) return false;
        std::int64_t written = 0;
        for (; p != end && is_digit(*p); ++p)
            if (written < exponent_cap) written = written * 10 + (*p - '0');
        exponent += negative_exponent ? -written : written;
    }
    if (p != end) return false;

    if (mantissa == 0) {
        value = negative ? -0.0 : 0.0;
    } else if (!dropped_nonzero && mantissa <= max_exact_mantissa && exponent >= -max_exact_power &&
               exponent <= max_exact_power) {
        // Both factors are exact doubles, so one rounding gives the correctly
        // rounded value: the common case, whole numbers above all.
        const auto exact = static_cast<double>(mantissa);
        value = exponent >= 0 ? exact * exact_powers[exponent] : exact / exact_powers[-exponent];
        if (negative) value = -value;
    } else {
        value = converted_in_classic_locale(text);
    }
    return true;
}

}  // namespace zyrt::io
