#pragma once

#include "Arguments.h"

#include <span>
#include <string>
#include <string_view>

namespace sg::cli {

// What an option does to the command line: checks its value ("" for a
// flag) and stores it; false with `error` (one line) when the value is wrong.
using ApplyOption = bool (*)(CommandLine& line, const std::string& value, std::string& error);

// One option of ours: `--help` text, parsing and completion come from here.
struct OptionRow {
    std::string_view name;      // "--device"
    std::string_view shortName; // "-h", or empty
    std::string_view value;     // what it takes, as --help names it ("N|NAME"); empty for a flag
    std::string_view help;      // --help's text; a line break continues under the text's column
    ApplyOption apply;          // what it does to the line
};

// One exit code of a command and what it means there, as --help words it.
struct ExitRow {
    int code;                 // an ExitCode
    std::string_view meaning; // "the audio server is not reachable": one line, no break
};

// One command of the terminal (or the window, whose word is empty): --help's
// usage line, command list and exit codes, and what options apply to it. What runs each
// command is Cli.cpp's: the table is read by the launcher too, which loads no
// command.
struct CommandRow {
    CommandKind kind;
    std::string_view word;                     // "record"; empty for the window
    std::string_view operand;                  // "FILE.wav"; empty when it takes none
    std::span<const std::string_view> options; // those that apply, in --help's usage order
    std::string_view help;                     // --help's text for the command list
    std::span<const ExitRow> exits;            // what it exits with, ascending, besides commonExits()
};

// One option of the window's toolkit, accepted only where the window opens and
// handed to the toolkit with the rest of the command line.
struct ToolkitOptionRow {
    std::string_view name; // "-session"
    bool takesValue;       // "-session ID" or "-session=ID"
};

[[nodiscard]] std::span<const OptionRow> optionTable();
[[nodiscard]] std::span<const CommandRow> commandTable();
[[nodiscard]] std::span<const ToolkitOptionRow> toolkitOptionTable();
// The exit codes every command and the window may give (a wrong command line).
[[nodiscard]] std::span<const ExitRow> commonExits();
// Whether `code` is one --help lists for `command`, its own or a common one.
[[nodiscard]] bool exitsWith(const CommandRow& command, int code);

// The row of `name` (long or short name); null when it is none of ours.
[[nodiscard]] const OptionRow* findOption(std::string_view name);
// The row of `word` among the terminal commands; null when there is none.
[[nodiscard]] const CommandRow* findCommand(std::string_view word);
[[nodiscard]] const CommandRow& commandRow(CommandKind kind);
[[nodiscard]] const ToolkitOptionRow* findToolkitOption(std::string_view name);
// Whether `option` (a long name) is one of those `command` lists.
[[nodiscard]] bool appliesTo(const CommandRow& command, std::string_view option);

// The text of --help, built from the tables.
[[nodiscard]] std::string usageText();

} // namespace sg::cli
