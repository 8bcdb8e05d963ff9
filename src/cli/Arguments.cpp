#include "Arguments.h"

#include "platform/audio/WaveInPort.h"

#include <charconv>
#include <string_view>

namespace sg::cli {

namespace {

struct OptionSpec {
    std::string_view name;
    bool takesValue;
};

constexpr OptionSpec kOptions[] = {
    {"--help", false}, {"--version", false}, {"--input", true},  {"--device", true}, {"--seconds", true},
    {"--json", false}, {"--format", true},   {"--force", false}, {"--fix", false},
};

const OptionSpec* findOption(std::string_view name)
{
    for (const OptionSpec& option : kOptions)
        if (option.name == name)
            return &option;
    return nullptr;
}

std::optional<CommandKind> commandNamed(std::string_view word)
{
    if (word == "devices")
        return CommandKind::devices;
    if (word == "check")
        return CommandKind::check;
    if (word == "record")
        return CommandKind::record;
    return std::nullopt;
}

const char* commandWord(CommandKind kind)
{
    switch (kind) {
    case CommandKind::devices: return "devices";
    case CommandKind::check: return "check";
    case CommandKind::record: return "record";
    default: return "the window";
    }
}

// Whether `option` means something for `kind`; --input applies everywhere.
bool appliesTo(std::string_view option, CommandKind kind)
{
    if (option == "--input")
        return true;
    if (option == "--device")
        return kind != CommandKind::devices;
    if (option == "--seconds")
        return kind == CommandKind::check || kind == CommandKind::record;
    if (option == "--json" || option == "--fix")
        return kind == CommandKind::check;
    return kind == CommandKind::record; // --format, --force
}

} // namespace

std::optional<audio::PcmFormat> parseFormat(const std::string& text, std::string& error)
{
    int values[3] = {};
    std::string_view rest = text;
    for (int i = 0; i < 3; ++i) {
        const auto comma = rest.find(',');
        const std::string_view part = i < 2 ? rest.substr(0, comma) : rest;
        if ((i < 2 && comma == std::string_view::npos) || part.empty()) {
            error = "'" + text + "' is not a format CHANNELS,RATE,BITS such as 2,44100,16";
            return std::nullopt;
        }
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

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, std::string& error)
{
    CommandLine line;
    bool haveCommand = false;
    bool optionsEnded = false;
    std::vector<std::string> operands;
    std::vector<std::string> given; // option names in the order given
    bool help = false;
    bool version = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!isOption) {
            if (!haveCommand && !optionsEnded) {
                const auto kind = commandNamed(arg);
                if (!kind) {
                    error = "unknown command '" + arg + "'";
                    return std::nullopt;
                }
                line.kind = *kind;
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
        if (arg == "-h") {
            help = true;
            continue;
        }
        const auto equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionSpec* spec = findOption(name);
        if (!spec) {
            error = "unknown option '" + name + "'";
            return std::nullopt;
        }
        std::string value;
        if (spec->takesValue) {
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                error = "option '" + name + "' needs a value";
                return std::nullopt;
            }
        } else if (equals != std::string::npos) {
            error = "option '" + name + "' takes no value";
            return std::nullopt;
        }
        given.push_back(name);

        if (name == "--help") {
            help = true;
        } else if (name == "--version") {
            version = true;
        } else if (name == "--input") {
            if (value.empty()) {
                error = "option '--input' needs a value";
                return std::nullopt;
            }
            line.input.input = value;
        } else if (name == "--device") {
            if (value.empty()) {
                error = "option '--device' needs a device number or name";
                return std::nullopt;
            }
            line.input.device = value;
        } else if (name == "--seconds") {
            line.seconds = audio::parseSeconds(value, error);
            if (!line.seconds)
                return std::nullopt;
        } else if (name == "--json") {
            line.json = true;
        } else if (name == "--fix") {
            line.fix = true;
        } else if (name == "--format") {
            line.format = parseFormat(value, error);
            if (!line.format)
                return std::nullopt;
        } else if (name == "--force") {
            line.force = true;
        }
    }

    // --help and --version answer whatever else the line holds.
    if (help) {
        line.kind = CommandKind::help;
        return line;
    }
    if (version) {
        line.kind = CommandKind::version;
        return line;
    }
    for (const std::string& name : given) {
        if (!appliesTo(name, line.kind)) {
            error = "option '" + name + "' does not apply to " + commandWord(line.kind);
            return std::nullopt;
        }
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
    if (!operands.empty()) {
        error = "unexpected argument '" + operands.front() + "'";
        return std::nullopt;
    }
    return line;
}

const char* usageText()
{
    return "Usage: songguo-mic [--input SPEC] [--device N|NAME]\n"
           "       songguo-mic devices [--input SPEC]\n"
           "       songguo-mic check [--device N|NAME] [--seconds S] [--json] [--fix] [--input SPEC]\n"
           "       songguo-mic record FILE.wav [--seconds S] [--device N|NAME] [--format C,R,B] [--force]\n"
           "                          [--input SPEC]\n"
           "       songguo-mic --help | --version\n"
           "\n"
           "Microphone tester and sound recorder. Without a command it opens the window.\n"
           "\n"
           "Commands:\n"
           "  devices            list the input devices: number, name, default mark, formats\n"
           "  check              listen for S seconds (default 3), show peak and RMS level in dBFS\n"
           "                     and clipped runs, then give a verdict: signal, silent (below\n"
           "                     -60 dBFS RMS), clipping (runs of full-scale samples) or no device;\n"
           "                     and why: the causes the sound server's state and the sound show\n"
           "  record FILE.wav    record a WAV file; without --seconds until Ctrl+C (SIGINT) or\n"
           "                     SIGTERM, which stop the recording and save it\n"
           "\n"
           "Options:\n"
           "  --device N|NAME    input device by number (0 = the default input, see 'devices')\n"
           "                     or by name; also applies to the window\n"
           "  --seconds S        how long to listen or record, in seconds (more than 0)\n"
           "  --json             check: print the figures as one JSON object\n"
           "  --fix              check: apply every mend of a cause found, then listen again\n"
           "  --format C,R,B     record: channels (1, 2), rate (8000, 11025, 22050, 44100),\n"
           "                     bits (8, 16); default 2,44100,16\n"
           "  --force            record: replace FILE.wav if it exists\n"
           "  --input SPEC       use a simulated input instead of the audio server, for\n"
           "                     demonstrations and tests without a microphone:\n"
           "                       sine:FREQ     a sine of FREQ Hz at -6 dBFS\n"
           "                       square:FREQ   a full-scale square wave of FREQ Hz\n"
           "                       silence       digital silence\n"
           "                       FILE.wav      the samples of an 8- or 16-bit PCM WAV file, looped\n"
           "                     test input: append ',lose-after=S' to make the simulated\n"
           "                     device vanish S seconds after it was first opened, or\n"
           "                     ',unpaced' to deliver it as fast as it can be taken\n"
           "  -h, --help         show this help\n"
           "  --version          show the version\n"
           "\n"
           "Exit codes: 0 success (check: signal), 1 check: silent, 2 check: clipping,\n"
           "3 check: no device, 4 check: silent with a cause that --fix can mend,\n"
           "64 wrong command line, 69 record: no input device, or the device was lost\n"
           "or delivered too little (what was captured is saved), 73 the output file\n"
           "cannot be created.\n";
}

} // namespace sg::cli
