/*
 * Turns the program's argument words into a CommandLine. The first plain word picks the command,
 * later plain words become operands, and each option is applied through the option table or passed
 * on as a toolkit option. Only after the whole line is read are the options checked against the
 * chosen command and the operands taken. Any failure gives nullopt with a message, which
 * parseCommandLine makes printable before returning.
 */
#include "Arguments.h"

#include "CommandTable.h"

#include "platform/audio/WaveInPort.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace sg::cli {

namespace {

const char* commandWord(const CommandRow& command)
{
    // A command row with an empty word is named "the window" in messages.
    return command.word.empty() ? "the window" : command.word.data();
}

// The value of option `name`: what follows the '=' at `equals` in args[i], or
// else the next word (i moves on to it); nullopt with `error` when missing.
std::optional<std::string> optionValue(const std::vector<std::string>& args, std::size_t& i, std::size_t equals,
                                       const std::string& name, std::string& error)
{
    // The --name=value form; the value may be empty, as in "--name=".
    if (equals != std::string::npos)
        return args[i].substr(equals + 1);
    // Otherwise the next word is taken as the value even if it starts with '-'.
    if (i + 1 < args.size())
        return args[++i];
    error = "option '" + name + "' needs a value";
    return std::nullopt;
}

} // namespace

std::optional<audio::PcmFormat> parseFormat(const std::string& text, std::string& error)
{
    int values[3] = {};
    std::string_view rest = text;
    // Three integers: the first two must each end at a comma, the last runs to the end, so
    // "2,44100,16" gives "2", "44100" and "16".
    for (int i = 0; i < 3; ++i) {
        const auto comma = rest.find(',');
        const std::string_view part = i < 2 ? rest.substr(0, comma) : rest;
        // A missing comma, an empty part as in "2,,16", or a trailing comma as in "2,44100," all
        // fail here; a fourth field such as "2,44100,16,8" fails the full-match test below.
        if ((i < 2 && comma == std::string_view::npos) || part.empty()) {
            error = "'" + text + "' is not a format CHANNELS,RATE,BITS such as 2,44100,16";
            return std::nullopt;
        }
        // from_chars rejects signs, spaces and out-of-range numbers; the pointer check rejects
        // trailing characters.
        const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), values[i]);
        if (ec != std::errc() || ptr != part.data() + part.size()) {
            error = "'" + text + "' is not a format CHANNELS,RATE,BITS such as 2,44100,16";
            return std::nullopt;
        }
        if (i < 2)
            rest.remove_prefix(comma + 1);
    }
    const audio::PcmFormat format{values[0], values[1], values[2]};
    if (!audio::isPortFormat(format)) {
        error = "unsupported format '" + text + "': channels 1 or 2, rate 8000, 11025, 22050 or 44100, bits 8 or 16";
        return std::nullopt;
    }
    return format;
}

namespace {

std::optional<CommandLine> parseArguments(const std::vector<std::string>& args, std::string& error)
{
    CommandLine line;
    bool haveCommand = false;
    bool optionsEnded = false;
    std::vector<std::string> operands;
    std::vector<std::string> given;        // our option names in the order given
    std::vector<std::string> toolkitGiven; // the toolkit's option names in the order given
    std::string secondsGiven;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is not an option and so is read as a command word or operand; after "--"
        // every word is plain.
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!isOption) {
            // After "--" words are never looked up as commands.
            if (!haveCommand && !optionsEnded) {
                const CommandRow* command = findCommand(arg);
                if (!command) {
                    error = "unknown command '" + arg + "'";
                    return std::nullopt;
                }
                line.kind = command->kind;
                haveCommand = true;
            } else {
                operands.push_back(arg);
            }
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const auto equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionRow* spec = findOption(name);
        if (!spec) {
            // Toolkit options are tried only for single-dash names, so "--style" is unknown while
            // "-style" may go on to the toolkit.
            const ToolkitOptionRow* toolkit = arg[1] == '-' ? nullptr : findToolkitOption(name);
            if (!toolkit) {
                error = "unknown option '" + name + "'";
                return std::nullopt;
            }
            line.toolkitArguments.push_back(arg);
            // A toolkit value given as the next word is kept as its own word; one given with '='
            // stays inside the same word.
            if (toolkit->takesValue && equals == std::string::npos) {
                if (!optionValue(args, i, equals, name, error))
                    return std::nullopt;
                line.toolkitArguments.push_back(args[i]);
            } else if (!toolkit->takesValue && equals != std::string::npos) {
                error = "option '" + name + "' takes no value";
                return std::nullopt;
            }
            toolkitGiven.push_back(name);
            continue;
        }
        std::string value;
        if (!spec->value.empty()) {
            const auto taken = optionValue(args, i, equals, name, error);
            if (!taken)
                return std::nullopt;
            value = *taken;
        } else if (equals != std::string::npos) {
            error = "option '" + name + "' takes no value";
            return std::nullopt;
        }
        // Kept by the table's name, not the word as typed, for the check against the command after
        // the loop.
        given.emplace_back(spec->name);
        if (!spec->apply(line, value, error))
            return std::nullopt;
        // The text as typed, so the error below quotes it rather than a reformatted number.
        if (spec->name == "--seconds")
            secondsGiven = value; // quoted as given
    }

    // --help and --version answer whatever else the line holds.
    if (line.help) {
        line.kind = CommandKind::help;
        return line;
    }
    // Checked after help, so a line with both gives help.
    if (line.version) {
        line.kind = CommandKind::version;
        return line;
    }
    const CommandRow& command = commandRow(line.kind);
    for (const std::string& name : given) {
        if (!appliesTo(command, name)) {
            error = "option '" + name + "' does not apply to " + commandWord(command);
            return std::nullopt;
        }
    }
    // Toolkit options are accepted only by the window.
    if (line.kind != CommandKind::window && !toolkitGiven.empty()) {
        error = "option '" + toolkitGiven.front() + "' does not apply to " + commandWord(command);
        return std::nullopt;
    }
    if (line.kind == CommandKind::devices && !line.levels && (line.seconds || line.json)) {
        error = std::string("option '") + (line.seconds ? "--seconds" : "--json") + "' needs --levels for devices";
        return std::nullopt;
    }
    if (line.kind == CommandKind::record) {
        if (operands.empty()) {
            error = "record needs the name of the WAV file to write";
            return std::nullopt;
        }
        if (operands.front().empty()) {
            error = "record needs a file name, not an empty one";
            return std::nullopt;
        }
        line.file = operands.front();
        operands.erase(operands.begin());
    }
    // A check file name is optional, unlike record's.
    if (line.kind == CommandKind::check && !operands.empty()) {
        line.file = operands.front();
        operands.erase(operands.begin());
        if (line.file.empty()) {
            error = "check needs a file name, not an empty one";
            return std::nullopt;
        }
        // Only the file form of check refuses these options; plain check keeps them for the later
        // test.
        if (line.fix || line.seconds || line.input.input || line.input.device) {
            error = "check FILE.wav takes no option but --json";
            return std::nullopt;
        }
    }
    // Only the first leftover word is quoted.
    if (!operands.empty()) {
        error = "unexpected argument '" + operands.front() + "'";
        return std::nullopt;
    }
    // At the default rate, if that is 44100 Hz, "--seconds 0.00001" gives llround(0.441) = 0
    // frames and is refused.
    if (line.seconds && framesOf(*line.seconds, soundRate(line)) == 0) {
        error = "--seconds " + std::string(secondsGiven) + " is less than one frame at " +
                std::to_string(soundRate(line)) + " Hz";
        return std::nullopt;
    }
    return line;
}

} // namespace

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, std::string& error)
{
    auto line = parseArguments(args, error);
    // Escaped once here, since the messages quote user words that may hold control bytes.
    if (!line)
        error = printable(error); // it quotes the arguments
    return line;
}

std::uint64_t framesOf(double seconds, int sampleRate)
{
    // llround rounds halves away from zero: 0.5 s at 11025 Hz is 5512.5, so 5513 frames.
    return static_cast<std::uint64_t>(std::llround(seconds * sampleRate));
}

int soundRate(const CommandLine& line)
{
    // Without --format the rate is that of kTakeFormat.
    return line.format.value_or(audio::kTakeFormat).sampleRate;
}

std::string printable(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Printable ASCII and every byte from 0x80 up pass unchanged, so UTF-8 text survives; only
        // control bytes and DEL are escaped.
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            // A carriage return, 0x0D, becomes "\x0d".
            constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

bool windowInputValid(const CommandLine& line, std::string& error)
{
    // Only a given --input value is checked; a line without one is valid for the window.
    return !line.input.input || audio::parseSimulatedInput(*line.input.input, error).has_value();
}

} // namespace sg::cli
