// The terminal's English words for every cause and its fix, from the
// cause's data alone.
#include "CauseWords.h"
#include "cli/CauseText.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

class CliCauseText : public ::testing::TestWithParam<sg::test::CauseWords> {};

TEST_P(CliCauseText, WordsTheCauseAndItsFix)
{
    const sg::test::CauseWords& c = GetParam();
    EXPECT_EQ(sg::cli::causeText(c.cause), c.english);
    EXPECT_EQ(sg::cli::mendText(c.cause), c.englishMend);
}

INSTANTIATE_TEST_SUITE_P(Table, CliCauseText, ::testing::ValuesIn(sg::test::causeWords()), [](const auto& info) {
    std::string name;
    for (const char ch : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

} // namespace
