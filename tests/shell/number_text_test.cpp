// Text <-> number: plain decimal out; the leading numeric part, read as a
// real and truncated toward zero, in.

#include "platform/shell/NumberText.h"

#include <gtest/gtest.h>

#include <limits>

namespace sg::shell {
namespace {

// The cases reach both ends of the 32-bit range, passed in as qint64.
TEST(NumberText, IntegerToText)
{
    const struct {
        qint64 value;
        const char* text;
    } cases[] = {
        {0, "0"}, {7, "7"}, {42, "42"}, {-5, "-5"}, {2147483647, "2147483647"}, {-2147483648LL, "-2147483648"}};
    for (const auto& c : cases) {
        EXPECT_EQ(integerToText(c.value), QString::fromLatin1(c.text));
    }
}

// The cases show the reading rules. Leading whitespace is skipped, the ideographic space included.
// Full-width digits and signs count as ASCII. The longest decimal real, with an optional exponent,
// is read, then truncated toward zero and clamped to the int limits. Examples: "2.5E+2" is 250.0,
// giving 250; "1e-3" is 0.001, giving 0; "99999999999" clamps to 2147483647. Hex, inf, nan, a lone
// sign or a lone "." give 0, and "7e" stops before the unfinished exponent, giving 7.
TEST(NumberText, TextToInteger)
{
    const struct {
        QString text;
        int expected;
    } cases[] = {
        {"7", 7},
        {"3.9", 3},
        {"-3.9", -3},
        {"", 0},
        {"abc", 0},
        {"-7x", -7},
        {"+12", 12},
        {"  42", 42},
        {"\t\n 5", 5},
        {"05", 5},
        {"41\r", 41},
        {".5", 0},
        {"9.", 9},
        {"1e3", 1000},
        {"2.5E+2", 250},
        {"7e", 7},
        {"7e-", 7},
        {"1e-3", 0},
        {"-", 0},
        {"+", 0},
        {".", 0},
        {"- 5", 0},
        {"0x1A", 0},
        {"inf", 0},
        {"nan", 0},
        {"12abc34", 12},
        {QString::fromUtf8("１２"), 12},
        {QString::fromUtf8("－３．５"), -3},
        {QString::fromUtf8("\u3000４２"), 42},
        {QString::fromUtf8("４２ｋｂ"), 42},
        {"99999999999", std::numeric_limits<int>::max()},
        {"-99999999999", std::numeric_limits<int>::min()},
        {"1e400", std::numeric_limits<int>::max()},
        {"-1e400", std::numeric_limits<int>::min()},
        {"1e-400", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textToInteger(c.text), c.expected) << "text: \"" << c.text.toStdString() << '"';
    }
}

TEST(NumberText, FullWidthToAscii)
{
    // U+FF01 to U+FF5E map one to one onto ASCII 0x21 to 0x7E, and U+3000 becomes a plain space.
    EXPECT_EQ(fullWidthToAscii(QString::fromUtf8("！～ＡＺａｚ０９\u3000")), QString("!~AZaz09 "));
    // Outside the range: unchanged.
    EXPECT_EQ(fullWidthToAscii(QString::fromUtf8("．．录音\uFF00\uFF5F")), QString::fromUtf8("..录音\uFF00\uFF5F"));
}

} // namespace
} // namespace sg::shell
