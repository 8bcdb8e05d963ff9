// Feeds an arbitrary command line (the input split on NUL bytes into its
// arguments) to the parser of the terminal and of the window. It must answer
// a line or a usage error without throwing; the error is one printable line
// (it echoes the arguments); a line holds only what its command takes, in
// range; and the line written back in one plain form parses to the same line.
#include "cli/Arguments.h"
#include "cli/CommandTable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace sg::cli;

namespace {

std::vector<std::string> splitOnNul(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args;
    if (size == 0)
        return args;
    std::string arg;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    args.push_back(arg);
    return args;
}

bool isPrintableLine(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return !text.empty();
}

void checkFitsItsCommand(const CommandLine& line)
{
    const CommandRow& command = commandRow(line.kind);
    const auto given = [&](bool present, const char* option) {
        if (present && !appliesTo(command, option))
            std::abort();
    };
    given(line.input.input.has_value(), "--input");
    given(line.input.device.has_value(), "--device");
    given(line.seconds.has_value(), "--seconds");
    given(line.json, "--json");
    given(line.fix, "--fix");
    given(line.levels, "--levels");
    given(line.format.has_value(), "--format");
    given(line.force, "--force");
    if ((line.input.input && line.input.input->empty()) || (line.input.device && line.input.device->empty()))
        std::abort();
    if (line.seconds && !(*line.seconds > 0.0 && *line.seconds <= 86400.0))
        std::abort();
    if (line.format && !sg::audio::isPortFormat(*line.format))
        std::abort();
    // record always writes a file; check may read one; nothing else names one.
    if (line.kind == CommandKind::record && line.file.empty())
        std::abort();
    if (line.kind != CommandKind::record && line.kind != CommandKind::check && !line.file.empty())
        std::abort();
    if (line.kind != CommandKind::window && !line.toolkitArguments.empty())
        std::abort();
}

// The line as one plain command line: the word, every option as --name=value,
// the toolkit's options as given, the file after "--".
std::vector<std::string> plainArguments(const CommandLine& line)
{
    std::vector<std::string> args;
    if (!commandRow(line.kind).word.empty())
        args.emplace_back(commandRow(line.kind).word);
    if (line.input.input)
        args.push_back("--input=" + *line.input.input);
    if (line.input.device)
        args.push_back("--device=" + *line.input.device);
    if (line.seconds) {
        char text[64];
        std::snprintf(text, sizeof text, "--seconds=%.17g", *line.seconds);
        args.emplace_back(text);
    }
    if (line.json)
        args.emplace_back("--json");
    if (line.fix)
        args.emplace_back("--fix");
    if (line.levels)
        args.emplace_back("--levels");
    if (line.format)
        args.push_back("--format=" + std::to_string(line.format->channels) + "," +
                       std::to_string(line.format->sampleRate) + "," + std::to_string(line.format->bitsPerSample));
    if (line.force)
        args.emplace_back("--force");
    args.insert(args.end(), line.toolkitArguments.begin(), line.toolkitArguments.end());
    if (!line.file.empty()) {
        args.emplace_back("--");
        args.push_back(line.file);
    }
    return args;
}

bool sameLine(const CommandLine& a, const CommandLine& b)
{
    return a.kind == b.kind && a.input.input == b.input.input && a.input.device == b.input.device &&
           a.seconds == b.seconds && a.json == b.json && a.fix == b.fix && a.levels == b.levels &&
           a.format == b.format && a.force == b.force && a.file == b.file && a.toolkitArguments == b.toolkitArguments;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> args = splitOnNul(data, size);
    std::string error;
    std::optional<CommandLine> line;
    try {
        line = parseCommandLine(args, error);
    } catch (...) {
        std::abort();
    }
    if (!line) {
        if (!isPrintableLine(error))
            std::abort();
        return 0;
    }
    if (!error.empty())
        std::abort();
    if (line->kind == CommandKind::help || line->kind == CommandKind::version)
        return 0; // they answer whatever else the line holds
    checkFitsItsCommand(*line);
    std::string again;
    const auto reparsed = parseCommandLine(plainArguments(*line), again);
    if (!reparsed || !sameLine(*reparsed, *line))
        std::abort();
    return 0;
}
