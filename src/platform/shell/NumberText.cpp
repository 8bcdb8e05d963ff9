#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace sg::shell {

namespace {

bool isAsciiSpace(char32_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The leading real number as ASCII text ("" when there is none), in the form
// std::from_chars reads: no '+', no dangling exponent.
std::string leadingNumber(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isAsciiSpace(text[i].unicode())) {
        ++i;
    }
    std::string out;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-') {
            out += '-';
        }
        ++i;
    }
    bool digits = false;
    for (; i < n && isDigit(text[i]); ++i) {
        out += static_cast<char>(text[i].unicode());
        digits = true;
    }
    if (i < n && text[i] == u'.') {
        out += '.';
        for (++i; i < n && isDigit(text[i]); ++i) {
            out += static_cast<char>(text[i].unicode());
            digits = true;
        }
    }
    if (!digits) {
        return {};
    }
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        std::string exponent = "e";
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-')) {
            exponent += static_cast<char>(text[j].unicode());
            ++j;
        }
        if (j < n && isDigit(text[j])) {
            for (; j < n && isDigit(text[j]); ++j) {
                exponent += static_cast<char>(text[j].unicode());
            }
            out += exponent;
        }
    }
    return out;
}

} // namespace

QString integerToText(qint64 value)
{
    return QString::number(value);
}

QString fullWidthToAscii(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t code = c.unicode();
        if (code >= 0xFF01 && code <= 0xFF5E) {
            c = QChar(static_cast<char16_t>(code - 0xFEE0));
        } else if (code == 0x3000) {
            c = QChar(u' ');
        }
    }
    return out;
}

int textToInteger(const QString& text)
{
    const std::string number = leadingNumber(fullWidthToAscii(text));
    if (number.empty()) {
        return 0;
    }
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small in magnitude: the sign and the size decide.
        const bool negative = number.front() == '-';
        const bool tiny = number.find("e-") != std::string::npos;
        return tiny ? 0 : (negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max());
    }
    if (result.ec != std::errc{} || std::isnan(value)) {
        return 0;
    }
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    if (value <= lowest) {
        return std::numeric_limits<int>::min();
    }
    if (value >= highest) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(std::trunc(value));
}

} // namespace sg::shell
