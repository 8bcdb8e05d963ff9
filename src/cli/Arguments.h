#pragma once

#include "Cli.h"
#include "platform/audio/InputOptions.h"
#include "platform/audio/PcmFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sg::cli {

enum class CommandKind { window, help, version, devices, check, record, listen };

// What one command line asks for. Options may stand before or after the
// command word; `--name value` and `--name=value` are the same. The window
// also takes the options of its toolkit (CommandTable.h), such as `-session ID`
// from the session manager.
struct CommandLine {
    CommandKind kind = CommandKind::window;
    bool help = false;    // --help: answers whatever else the line holds
    bool version = false; // --version: the same
    audio::InputOptions input;
    std::optional<double> seconds;             // check, record, listen, devices --levels
    bool json = false;                         // check, devices --levels
    bool levels = false;                       // devices
    bool fix = false;                          // check
    std::optional<audio::PcmFormat> format;    // record
    bool force = false;                        // record
    std::string file;                          // record; check (a WAV file to read)
    std::vector<std::string> toolkitArguments; // the window: Qt's own options, as given
};

// nullopt with `error` (one printable line, no program name) when the line is wrong.
[[nodiscard]] std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, std::string& error);

// For a line that opens the window: false, with `error`, when its --input
// names a simulated input that cannot be made. Checked before the window
// exists, so that the mistake is a usage error and needs no display.
[[nodiscard]] bool windowInputValid(const CommandLine& line, std::string& error);

// `text` with its control characters written as escapes ("\n", "\t", "\x1b"),
// so that a message quoting an argument or a file name stays one line and
// cannot steer the terminal.
[[nodiscard]] std::string printable(const std::string& text);

// The frames that `seconds` of sound hold at `sampleRate`: the nearest whole
// number. --seconds asks for exactly these, and for at least one.
[[nodiscard]] std::uint64_t framesOf(double seconds, int sampleRate);
// The rate the command of `line` hears its input at: record's --format, and
// otherwise (check too) that of the window's takes.
[[nodiscard]] int soundRate(const CommandLine& line);

// "CHANNELS,RATE,BITS" with channels 1 or 2, a rate of 8000, 11025, 22050 or
// 44100 and 8 or 16 bits: the formats the recorder accepts.
[[nodiscard]] std::optional<audio::PcmFormat> parseFormat(const std::string& text, std::string& error);

} // namespace sg::cli
