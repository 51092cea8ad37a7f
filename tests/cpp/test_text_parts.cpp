// The pieces the readers are made of, where a fault would hide: UTF-8 as
// Python checks it, integers eight digits at a time, the id maps across their
// direct table and hash table, line ends found eight bytes at a time, and
// blocks cut at line ends.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "integer_id_map.hpp"
#include "integer_label.hpp"
#include "line_cuts.hpp"
#include "text_id_map.hpp"
#include "text_scan.hpp"
#include "utf8.hpp"

namespace zyrt::io {
namespace {

// The whole string is checked from data() to data() + size(), so a byte after an embedded NUL
// would still count.
bool valid(const std::string& text) { return is_valid_utf8(text.data(), text.data() + text.size()); }

TEST(TextParts, Utf8AsPythonDecodesIt) {
    // Each string must be valid or invalid as Python's strict decoding finds it. This includes the
    // empty string and, below, a cut-off sequence followed by more text.
    for (const char* good :
         {"", "plain", "Zo\xC3\xAB", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF"})
        EXPECT_TRUE(valid(good)) << good;
    for (const char* bad : {"\xFF", "\x80", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xED\xA0\x80", "\xF0\x80\x80\x80",
                            "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xC3", "\xE2\x82", "a\xC3(b"})
        EXPECT_FALSE(valid(bad)) << bad;
}

TEST(TextParts, DigitsEightAtATimeAgreeWithOneAtATime) {
    std::mt19937_64 random(7);
    // '/' and ':' lie just outside the digit range, and 0xFF is negative as a signed char. Each is
    // a byte a digit test could mistake.
    const std::string others = " \t\n\r,.:/+-a\xFF\x2F\x3A";
    for (int trial = 0; trial < 200000; ++trial) {
        std::string text;
        const int length = static_cast<int>(random() % 30);
        for (int i = 0; i < length; ++i)
            text.push_back(random() % 3 ? static_cast<char>('0' + random() % 10) : others[random() % others.size()]);
        std::size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
        const char* p = text.data();
        std::uint64_t value = 0;
        const bool read = read_digits(p, text.data() + text.size(), value);
        // read_digits must succeed only for a run of 1 to 18 digits, and 10^18 fits in uint64. On
        // success the value must equal stoull of the run, and p must sit just past it.
        ASSERT_EQ(read, digits >= 1 && digits <= 18) << text;
        if (read) {
            EXPECT_EQ(value, std::stoull(text.substr(0, digits))) << text;
            EXPECT_EQ(p, text.data() + digits) << text;
        }
    }
}

// The full int64 range is accepted with a sign and leading zeros. One past either end is refused,
// and so are an empty string, a lone sign, an exponent, a leading space and an underscore.
TEST(TextParts, IntegerLabelsFitIn64Bits) {
    std::int64_t value = 0;
    EXPECT_TRUE(parse_integer_label("-9223372036854775808", value));
    EXPECT_EQ(value, INT64_MIN);
    EXPECT_TRUE(parse_integer_label("+0009223372036854775807", value));
    EXPECT_EQ(value, INT64_MAX);
    for (const char* not_one : {"9223372036854775808", "-9223372036854775809", "", "+", "-", "1e3", " 1", "1_000"})
        EXPECT_FALSE(parse_integer_label(not_one, value)) << not_one;
}

TEST(TextParts, IntegerIdsByFirstInsertionAcrossBothTables) {
    IntegerIdMap map(100);  // labels from 0 to 99 in the direct table, the rest hashed
    std::vector<std::int64_t> labels;
    std::mt19937_64 random(3);
    for (int i = 0; i < 20000; ++i) {
        // There are three kinds of label: 0 to 99, 0 to -499, and multiples of 2^40 up to 2999
        // times 2^40. Zero belongs to the first two kinds.
        const auto kind = random() % 3;
        labels.push_back(kind == 0   ? static_cast<std::int64_t>(random() % 100)
                         : kind == 1 ? -static_cast<std::int64_t>(random() % 500)
                                     : static_cast<std::int64_t>(random() % 3000) << 40);
    }
    std::vector<std::uint32_t> ids;
    // The callback runs once per label in input order, so ids[i] belongs to labels[i].
    map.ids_of(labels.data(), labels.size(), [&](std::uint32_t id) { ids.push_back(id); });
    std::vector<std::int64_t> expected_order;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        std::size_t first = 0;
        while (labels[first] != labels[i]) ++first;
        if (first == i) expected_order.push_back(labels[i]);
        ASSERT_EQ(map.labels()[ids[i]], labels[i]);
    }
    EXPECT_EQ(map.labels(), expected_order);
}

TEST(TextParts, TextIdsByFirstInsertion) {
    TextIdMap map;
    std::vector<std::string> order;
    for (int i = 0; i < 5000; ++i) {
        const std::string label = std::string(static_cast<std::size_t>(i % 13), 'x') + std::to_string(i % 1700);
        const std::uint32_t id = map.id_of(label);
        // A label new to the map must get the next free id, which equals the number of labels seen
        // so far.
        if (id == order.size()) order.push_back(label);
        ASSERT_EQ(map.labels()[id], label);
    }
    EXPECT_EQ(map.size(), order.size());
    // The empty label has not been used yet, so it gets the next id.
    EXPECT_EQ(map.id_of(""), order.size());  // the empty label is a label like any other
}

TEST(TextParts, LineEndsAndLineNumbers) {
    std::mt19937_64 random(11);
    for (int trial = 0; trial < 20000; ++trial) {
        std::string text;
        const int length = static_cast<int>(random() % 40);
        // 0x8A and 0x8D differ from LF and CR only in the top bit. A scan that ignored that bit
        // would stop on them.
        for (int i = 0; i < length; ++i) text.push_back("ab \t\r\n\x8A\x8D"[random() % 8]);
        const std::size_t start = text.empty() ? 0 : random() % text.size();
        std::size_t expected = start;
        while (expected < text.size() && text[expected] != '\n' && text[expected] != '\r') ++expected;
        EXPECT_EQ(find_line_end(text.data() + start, text.data() + text.size()), text.data() + expected);
    }
    // Offset 9 is the end of the text. A CR LF, a lone CR and two LFs come before it, which makes
    // four ends, so the line is 5.
    EXPECT_EQ(line_number_at("a\r\nb\rc\n\nd", 9), 5u);
    EXPECT_EQ(line_number_at("a\r\nb", 2), 1u);  // inside a CR LF
}

TEST(TextParts, BlocksAreCutJustAfterLineEnds) {
    const std::string data = "ab\r\ncd\re\nfgh\r\n\r\nij";
    // parts runs past the data size to cover more parts than bytes.
    for (std::size_t parts = 1; parts <= data.size() + 2; ++parts) {
        const std::vector<std::size_t> cuts = line_aligned_cuts(data, 0, data.size(), parts);
        // The result is parts + 1 boundaries, from 0 to the size, never decreasing.
        ASSERT_EQ(cuts.size(), parts + 1);
        EXPECT_EQ(cuts.front(), 0u);
        EXPECT_EQ(cuts.back(), data.size());
        for (std::size_t k = 1; k < parts; ++k) {
            EXPECT_LE(cuts[k - 1], cuts[k]);
            const std::size_t cut = cuts[k];
            // A cut at the very end has no byte after it, so the checks below do not apply.
            if (cut == data.size()) continue;
            // Every inner cut must follow a CR or an LF and must never split a CR LF pair.
            EXPECT_TRUE(data[cut - 1] == '\n' || data[cut - 1] == '\r') << parts << " " << cut;
            EXPECT_FALSE(data[cut - 1] == '\r' && data[cut] == '\n') << "a CR LF cut at " << cut;
        }
    }
}

}  // namespace
}  // namespace zyrt::io
