/*
 * Runs the songguo-mic command line once per table row through runCli, and checks three things:
 * the exit code, that stdout contains the row's text, and, for usage errors, the shape of the
 * error message. The rows cover several areas: help and version, the window mode that takes no
 * command and hands Qt's own options through to the toolkit, options that belong to one command
 * only, the checks on durations, formats and simulated inputs, device lookup in `devices` and
 * `check`, and arguments that carry line breaks or terminal escapes.
 */
#include "CliRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sg::cli::test {
namespace {

struct ArgumentCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* outContains; // "" when stdout does not matter
};

// Lets gtest print a failing row by its name instead of dumping the bytes of the struct.
void PrintTo(const ArgumentCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(CliArguments, ExitCodeAndMessages)
{
    const ArgumentCase& c = GetParam();
    // Each row starts its own process with the row's arguments, so no state carries over between
    // rows.
    const ProcessResult r = runCli(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << "stdout: " << r.out << "\nstderr: " << r.err;
    EXPECT_NE(r.out.find(c.outContains), std::string::npos) << r.out;
    // Exit codes from 64 up count as usage errors and get the stricter message checks. The device
    // error rows exit 3 and skip these checks.
    if (c.exitCode >= 64) {
        // A usage error is one clear line on stderr, nothing on stdout.
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        // rfind with a start position of 0 only matches at the very start, so this checks that the
        // line begins with the program's prefix.
        EXPECT_EQ(r.err.rfind("songguo-mic: ", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// Rows with exit code 0 or 3 name the stdout text they need. Usage errors name none, because for
// them the checks above require an empty stdout.
const ArgumentCase kArgumentCases[] = {
    {"Help", {"--help"}, 0, "record FILE.wav"},
    {"HelpNamesTheSimulatedInput", {"-h"}, 0, "--input SPEC"},
    {"HelpWinsOverTheRest", {"record", "--help"}, 0, "Usage: songguo-mic"},
    {"Version", {"--version"}, 0, "songguo-mic 0.1.0\n"},
    {"NoCommandOpensTheWindow", {}, 0, "window input=- device=- toolkit:\n"},
    {"WindowTakesInputAndDevice", {"--input", "sine:440", "--device=2"}, 0, "window input=sine:440 device=2"},
    {"WindowWithBadInput", {"--input", "sine:-5"}, 64, ""},
    // The session manager restarts the window with Qt's own options: they
    // reach the toolkit, and nothing of ours does.
    {"WindowTakesTheSessionOfTheSessionManager", {"-session", "10d4f2c6e1"}, 0, "toolkit: -session 10d4f2c6e1\n"},
    {"WindowTakesQtOptionsBesideOurs",
     {"--input", "silence", "-style=Fusion", "-reverse", "--device", "1", "-display", ":3"},
     0,
     "window input=silence device=1 toolkit: -style=Fusion -reverse -display :3\n"},
    {"QtOptionWithoutItsValue", {"-session"}, 64, ""},
    {"QtFlagWithAValue", {"-reverse=yes"}, 64, ""},
    {"QtOptionsAreNotForCommands", {"record", "x.wav", "-session", "10d4f2c6e1"}, 64, ""},
    {"UnknownSingleDashOption", {"-frobnicate"}, 64, ""},
    {"QtOptionSpelledWithTwoDashes", {"--session", "10d4f2c6e1"}, 64, ""},
    {"UnknownCommand", {"frobnicate"}, 64, ""},
    {"UnknownOption", {"check", "--loud"}, 64, ""},
    {"OptionOfAnotherCommand", {"devices", "--seconds", "2"}, 64, ""},
    {"JsonOnlyForCheck", {"record", "x.wav", "--json"}, 64, ""},
    {"FixOnlyForCheck", {"record", "x.wav", "--fix"}, 64, ""},
    {"HelpNamesFix", {"--help"}, 0, "a cause that --fix can mend"},
    {"MissingValue", {"check", "--seconds"}, 64, ""},
    {"NegativeDuration", {"check", "--seconds", "-1"}, 64, ""},
    {"ZeroDuration", {"record", "x.wav", "--seconds=0"}, 64, ""},
    {"NonNumericDuration", {"check", "--seconds", "3s"}, 64, ""},
    {"InfiniteDuration", {"check", "--seconds", "inf"}, 64, ""},
    {"RecordWithoutFile", {"record", "--seconds", "1"}, 64, ""},
    {"RecordTwoFiles", {"record", "a.wav", "b.wav"}, 64, ""},
    {"FormatWithTwoFields", {"record", "x.wav", "--format", "2,44100"}, 64, ""},
    {"FormatThreeChannels", {"record", "x.wav", "--format", "3,44100,16"}, 64, ""},
    {"FormatRate48000", {"record", "x.wav", "--format", "2,48000,16"}, 64, ""},
    {"FormatWithLetters", {"record", "x.wav", "--format", "2,44k,16"}, 64, ""},
    {"BadSimulatedSignal", {"check", "--input", "sine:abc"}, 64, ""},
    {"MissingSimulatedFile", {"devices", "--input", "/nonexistent/in.wav"}, 64, ""},
    {"BadLossTime", {"check", "--input", "sine:440,lose-after=-2"}, 64, ""},
    {"DevicesOfTheSimulatedInput", {"devices", "--input", "sine:440"}, 0, "0 (default) Simulated input 0"},
    {"DevicesShowFormats", {"devices", "--input", "silence"}, 0, "rates 8000,11025,22050,44100; bits 8,16"},
    {"CheckUnknownDeviceNumber", {"check", "--input", "sine:440", "--device", "5"}, 3, "verdict: no device"},
    {"CheckUnknownDeviceName", {"check", "--input", "sine:440", "--device", "usb"}, 3, "verdict: no device"},
    // An argument quoted in the message keeps it one line and cannot steer the terminal.
    {"UnknownCommandWithALineBreak", {"frob\nnicate\x1b[2J"}, 64, ""},
    {"DurationWithALineBreak", {"check", "--seconds", "3\n"}, 64, ""},
    {"WindowInputWithALineBreak", {"--input", "sine:4\r\n40"}, 64, ""},
};

// Test names come from the row's name, e.g. Table/CliArguments.QtFlagWithAValue/…
INSTANTIATE_TEST_SUITE_P(Table, CliArguments, ::testing::ValuesIn(kArgumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace sg::cli::test
