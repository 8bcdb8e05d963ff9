/*
 * Turns text into an int in three steps. fullWidthToAscii maps full-width forms to ASCII,
 * leadingNumber copies the numeric prefix in from_chars syntax, and textToInteger parses it as a
 * double, then clamps and truncates it. Example: "  +12.7e1kg" gives "12.7e1", then 127.0, then
 * 127.
 */
#include "platform/paths/LeadingNumber.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace sg::paths {

namespace {

bool isAsciiSpace(char c)
{
    // '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The leading real number as ASCII text ("" when there is none), in the form
// std::from_chars reads: no '+', no dangling exponent.
std::string leadingNumber(const std::string& text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && isAsciiSpace(text[i]))
        ++i;
    std::string out;
    // from_chars rejects a leading '+', so it is dropped and only '-' is copied.
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            out += '-';
        ++i;
    }
    bool digits = false;
    for (; i < n && isDigit(text[i]); ++i) {
        out += text[i];
        digits = true;
    }
    if (i < n && text[i] == '.') {
        out += '.';
        for (++i; i < n && isDigit(text[i]); ++i) {
            out += text[i];
            digits = true;
        }
    }
    // A lone sign or "." has no digits and yields no number. Example: "-.x" gives "".
    if (!digits)
        return {};
    // The exponent is added only when digits follow its optional sign, so "2e" and "2e+" both read
    // as "2".
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::string exponent = "e";
        std::size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            exponent += text[j++];
        if (j < n && isDigit(text[j])) {
            for (; j < n && isDigit(text[j]); ++j)
                exponent += text[j];
            out += exponent;
        }
    }
    return out;
}

} // namespace

std::string fullWidthToAscii(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
        // EF BC xx and EF BD xx are the three-byte UTF-8 forms of U+FF00..U+FF7F, and the low six
        // bits of the third byte give the offset. Example: EF BC 91 gives 0xFF11, and subtracting
        // 0xFEE0 gives 0x31, '1'.
        if (i + 2 < text.size() && byte(i) == 0xEF && (byte(i + 1) == 0xBC || byte(i + 1) == 0xBD)) {
            // U+FF00 + (second & 1) * 0x40 + (third & 0x3F)
            const unsigned code = 0xFF00 + (byte(i + 1) == 0xBD ? 0x40u : 0u) + (byte(i + 2) & 0x3Fu);
            if (code >= 0xFF01 && code <= 0xFF5E && (byte(i + 2) & 0xC0) == 0x80) {
                out += static_cast<char>(code - 0xFEE0);
                i += 2;
                continue;
            }
        }
        // Near the end, compare takes a shorter substring, which cannot equal the three bytes, so
        // no bounds check is needed.
        if (text.compare(i, 3, "\xE3\x80\x80") == 0) {
            out += ' ';
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

int textToInteger(const std::string& text)
{
    const std::string number = leadingNumber(fullWidthToAscii(text));
    if (number.empty())
        return 0;
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small in magnitude: the sign and the size decide.
        const bool negative = number.front() == '-';
        // An out-of-range result with a negative exponent is an underflow toward zero and becomes
        // 0; otherwise the sign picks the int limit.
        const bool tiny = number.find("e-") != std::string::npos;
        return tiny ? 0 : (negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max());
    }
    if (result.ec != std::errc{} || std::isnan(value))
        return 0;
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    // Clamping must come before the cast, because converting a double outside int's range to int
    // is undefined.
    if (value <= lowest)
        return std::numeric_limits<int>::min();
    if (value >= highest)
        return std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(value));
}

} // namespace sg::paths
