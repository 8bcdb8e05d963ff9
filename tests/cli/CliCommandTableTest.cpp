// The command table is the one source of --help, the option checks and the
// command words: its rows must agree with each other and with what --help
// shows, and the exit codes it lists for a command with what the command does.
#include "CliRun.h"
#include "cli/CommandTable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// The exit codes of --help: one entry per command, the window and the codes
// common to all, within 80 columns, and never a code at a line's end (cut
// from its meaning).
TEST(CliCommandTable, HelpListsEachCommandsExitCodes)
{
    const std::string help = usageText();
    const auto section = help.find("\nExit codes:\n");
    ASSERT_NE(section, std::string::npos) << help;
    const std::string codes = help.substr(section);
    std::vector<std::pair<std::string, std::span<const ExitRow>>> entries{{"any", commonExits()}};
    for (const CommandRow& command : commandTable())
        entries.emplace_back(command.word.empty() ? "the window" : std::string(command.word), command.exits);
    for (const auto& [name, exits] : entries) {
        ASSERT_FALSE(exits.empty()) << name;
        const auto entry = codes.find("\n  " + name + " ");
        ASSERT_NE(entry, std::string::npos) << name << " has no exit codes in:" << codes;
        auto next = entry + 1;
        while ((next = codes.find("\n  ", next)) != std::string::npos && codes[next + 3] == ' ')
            ++next; // a continuation line of this entry
        const std::string text = codes.substr(entry, next == std::string::npos ? next : next - entry);
        for (const ExitRow& exit : exits) {
            const std::string start =
                std::to_string(exit.code) + " " + std::string(exit.meaning.substr(0, exit.meaning.find(' ')));
            EXPECT_NE(text.find(start), std::string::npos) << name << ": no \"" << start << "\" in" << text;
        }
    }
    std::istringstream lines(codes);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LT(line.size(), 80u) << line;
        EXPECT_TRUE(line.empty() || !std::isdigit(static_cast<unsigned char>(line.back()))) << line;
    }
}

using test::runCli;
using test::TempDir;

// What a command exits with in one situation, and that --help lists it for
// that command. Without an audio server (a socket no one listens at) unless
// the row gives a simulated input.
struct ExitCase {
    const char* name;
    std::vector<std::string> args; // "DIR" stands for a folder of the test's own
    int exitCode;
};

void PrintTo(const ExitCase& c, std::ostream* os)
{
    *os << c.name;
}

const ExitCase kExitCases[] = {
    {"DevicesListed", {"devices", "--input", "sine:440"}, 0},
    {"DevicesNoServer", {"devices"}, 69},
    {"DevicesLevelsSimulated", {"devices", "--levels", "--input", "sine:440"}, 64},
    {"DevicesUnknownOption", {"devices", "--bogus"}, 64},
    {"CheckSignal", {"check", "--input", "sine:440", "--seconds", "0.2"}, 0},
    {"CheckSilent", {"check", "--input", "silence", "--seconds", "0.2"}, 1},
    {"CheckClipping", {"check", "--input", "square:100", "--seconds", "0.2"}, 2},
    {"CheckNoServer", {"check", "--seconds", "0.2"}, 3},
    {"CheckNotAWavFile", {"check", "DIR/notes.wav"}, 65},
    {"CheckMissingFile", {"check", "DIR/missing.wav"}, 66},
    {"RecordSaved", {"record", "DIR/take.wav", "--input", "sine:440", "--seconds", "0.1"}, 0},
    {"RecordNoServer", {"record", "DIR/take.wav", "--seconds", "0.1"}, 69},
    {"RecordCannotCreate", {"record", "DIR/missing/take.wav", "--input", "sine:440", "--seconds", "0.1"}, 73},
    {"ListenNoServer", {"listen", "--seconds", "0.1"}, 69},
    {"ListenSimulated", {"--input", "sine:440", "listen", "--seconds", "0.1"}, 64},
};

class CliExitCodes : public ::testing::TestWithParam<ExitCase> {};

TEST_P(CliExitCodes, AreThoseHelpListsForTheCommand)
{
    const ExitCase& c = GetParam();
    const TempDir dir;
    test::writeFile(dir.file("notes.wav"), "not a WAV file");
    std::vector<std::string> args;
    const CommandRow* command = nullptr;
    for (std::string arg : c.args) {
        if (arg.starts_with("DIR/"))
            arg = dir.file(arg.substr(4));
        if (!command)
            command = findCommand(arg);
        args.push_back(std::move(arg));
    }
    ASSERT_NE(command, nullptr) << "no command word in the row";
    const test::ScopedEnv noServer("PULSE_SERVER", "unix:" + dir.file("no-server"));
    const test::ProcessResult r = runCli(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_TRUE(exitsWith(*command, r.exitCode))
        << command->word << " exits " << r.exitCode << ", which --help does not list";
}

INSTANTIATE_TEST_SUITE_P(Table, CliExitCodes, ::testing::ValuesIn(kExitCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace sg::cli
