// The command table is the one source of --help, the option checks and the
// command words: its rows must agree with each other and with what --help shows.
#include "cli/CommandTable.h"

#include <gtest/gtest.h>

#include <string>

namespace sg::cli {
namespace {

TEST(CliCommandTable, EveryListedOptionIsOneOfOurs)
{
    for (const CommandRow& command : commandTable()) {
        for (const std::string_view option : command.options)
            EXPECT_NE(findOption(option), nullptr) << command.word << " lists " << option;
        if (!command.word.empty()) {
            EXPECT_EQ(findCommand(command.word), &command);
        }
    }
}

TEST(CliCommandTable, HelpNamesEveryCommandAndOption)
{
    const std::string help = usageText();
    for (const CommandRow& command : commandTable()) {
        if (!command.word.empty()) {
            EXPECT_NE(help.find("\n  " + std::string(command.word)), std::string::npos) << command.word;
        }
    }
    for (const OptionRow& option : optionTable()) {
        const std::string entry =
            "\n  " + (option.shortName.empty() ? "" : std::string(option.shortName) + ", ") + std::string(option.name);
        EXPECT_NE(help.find(entry), std::string::npos) << option.name;
    }
    for (const std::string& line : {std::string("-session ID"), std::string("[Qt options]")})
        EXPECT_NE(help.find(line), std::string::npos) << line;
}

// The parser knows no option by name: each row applies itself.
TEST(CliCommandTable, EveryOptionAppliesItself)
{
    for (const OptionRow& option : optionTable())
        EXPECT_NE(option.apply, nullptr) << option.name;
}

TEST(CliCommandTable, QtOptionsNeverShadowOurs)
{
    for (const ToolkitOptionRow& option : toolkitOptionTable()) {
        EXPECT_EQ(option.name.substr(0, 1), "-");
        EXPECT_NE(option.name.substr(0, 2), "--") << option.name;
        EXPECT_EQ(findOption(option.name), nullptr) << option.name;
        EXPECT_EQ(findToolkitOption(option.name), &option);
    }
}

} // namespace
} // namespace sg::cli
