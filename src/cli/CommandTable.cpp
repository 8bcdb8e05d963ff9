/*
 * Holds the tables of our options, the commands, their exit codes and the Qt toolkit options, with
 * the lookups and the --help text built from them. Each option row carries its apply function,
 * which checks the value and stores it in the CommandLine. Each command row names the options that
 * apply to it and the exit codes it gives. usageText walks the tables in order: usage lines, then
 * command help, then option help with the toolkit entry placed before --help, then exit codes
 * wrapped under kHelpWidth. Every lookup is a linear search over the constexpr arrays.
 */
#include "CommandTable.h"

#include "ExitCodes.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace sg::cli {

namespace {

// A value an option cannot do without.
bool needed(const std::string& value, std::string_view what, std::string& error)
{
    // An empty value sets `error` to `what` and gives false. Otherwise `error` is left untouched.
    if (value.empty())
        error = std::string(what);
    return !value.empty();
}

// The step of a flag: it sets its field of the line.
template <bool CommandLine::*flag> bool setFlag(CommandLine& line, const std::string&, std::string&)
{
    // The assignment yields true, so a flag never fails. Its value argument is ignored.
    return line.*flag = true;
}

// The order of these rows is the order of --help's Options section, and findOption searches them
// in the same order.
constexpr OptionRow kOptions[] = {
    {"--device", "", "N|NAME",
     "input device by number (0 = the default input, see 'devices')\n"
     "or by name; also applies to the window",
     [](CommandLine& line, const std::string& value, std::string& error) {
         // The value is stored before it is checked: an empty value is still stored, but the
         // option then fails.
         line.input.device = value;
         return needed(value, "option '--device' needs a device number or name", error);
     }},
    {"--seconds", "", "S", "how long to listen or record, in seconds (more than 0)",
     [](CommandLine& line, const std::string& value, std::string& error) {
         // parseSeconds either returns a value or sets `error`, so whether the option succeeded is
         // simply whether it has a value.
         line.seconds = audio::parseSeconds(value, error);
         return line.seconds.has_value();
     }},
    {"--json", "", "", "check, devices --levels: print the figures as JSON", setFlag<&CommandLine::json>},
    {"--levels", "", "", "devices: listen to every input at once for S seconds (default 3)",
     setFlag<&CommandLine::levels>},
    {"--fix", "", "", "check: apply every mend of a cause found, then listen again", setFlag<&CommandLine::fix>},
    {"--format", "", "C,R,B",
     "record: channels (1, 2), rate (8000, 11025, 22050, 44100),\n"
     "bits (8, 16); default 2,44100,16",
     [](CommandLine& line, const std::string& value, std::string& error) {
         line.format = parseFormat(value, error);
         return line.format.has_value();
     }},
    {"--force", "", "", "record: replace FILE.wav if it exists", setFlag<&CommandLine::force>},
    {"--input", "", "SPEC",
     "use a simulated input instead of the audio server, for\n"
     "demonstrations and tests without a microphone:\n"
     "  sine:FREQ     a sine of FREQ Hz at -6 dBFS\n"
     "  square:FREQ   a full-scale square wave of FREQ Hz\n"
     "  silence       digital silence\n"
     "  FILE.wav      the samples of an 8- or 16-bit PCM WAV file, looped\n"
     "test input: append ',lose-after=S' to make the simulated\n"
     "device vanish S seconds after it was first opened,\n"
     "',start-after=S' to make it deliver its first sound only\n"
     "S seconds after the program started, or\n"
     "',unpaced' to deliver it as fast as it can be taken",
     [](CommandLine& line, const std::string& value, std::string& error) {
         line.input.input = value;
         return needed(value, "option '--input' needs a value", error);
     }},
    {"--help", "-h", "", "show this help", setFlag<&CommandLine::help>},
    {"--version", "", "", "show the version", setFlag<&CommandLine::version>},
};

// --help lists the toolkit's options as one entry, before -h.
constexpr OptionRow kToolkitHelp = {"-session", "", "ID",
                                    "the window: rejoin the desktop session ID when the session manager\n"
                                    "restarts it; the window also takes Qt's other options, such as\n"
                                    "-display, -platform and -style",
                                    nullptr};

// Each list is in the order of its usage line. Every name must be a row of kOptions, because
// usageLine dereferences findOption's answer without checking it.
constexpr std::array<std::string_view, 2> kWindowOptions = {"--input", "--device"};
constexpr std::array<std::string_view, 4> kDevicesOptions = {"--levels", "--seconds", "--json", "--input"};
constexpr std::array<std::string_view, 5> kCheckOptions = {"--device", "--seconds", "--json", "--fix", "--input"};
constexpr std::array<std::string_view, 5> kRecordOptions = {"--seconds", "--device", "--format", "--force", "--input"};
constexpr std::array<std::string_view, 2> kListenOptions = {"--seconds", "--device"};

// Each command's exits are ascending, and commonExits() is kept apart so that exitsWith can check
// both.
constexpr ExitRow kWindowExits[] = {
    {kExitOk, "closed"},
    {kExitNoDisplay, "no display to open it on"},
};
constexpr ExitRow kDevicesExits[] = {
    {kExitOk, "success"},
    {kExitUnavailable, "the audio server is not reachable"},
};
constexpr ExitRow kCheckExits[] = {
    {kExitOk, "signal"},
    {kExitSilent, "silent"},
    {kExitClipping, "clipping"},
    {kExitNoDevice, "no device"},
    {kExitMendable, "silent with a cause that --fix can mend"},
    {kExitDataError, "FILE.wav is not a WAV file it reads"},
    {kExitNoInput, "FILE.wav cannot be read"},
};
constexpr ExitRow kRecordExits[] = {
    {kExitOk, "saved"},
    {kExitUnavailable, "no input device, or the device was lost or delivered too little (what was captured is "
                       "saved; a take without any sound leaves no file)"},
    {kExitCannotCreate, "the output file cannot be created or written"},
};
constexpr ExitRow kListenExits[] = {
    {kExitOk, "ended by Ctrl+C, a signal or --seconds"},
    {kExitRefused, "a feedback loop, or streams the server refused"},
    {kExitUnavailable, "no input device or no audio server, or the input was lost while it played"},
};
constexpr ExitRow kCommonExits[] = {
    {kExitUsage, "wrong command line"},
    {kExitInternal, "an internal error"},
};

// The window row comes first: usageText gives the first row the "Usage:" prefix, and commandRow
// falls back to kCommands[0].
const CommandRow kCommands[] = {
    {CommandKind::window, "", "", kWindowOptions, "", kWindowExits},
    {CommandKind::devices, "devices", "", kDevicesOptions,
     "list the input devices: number, name, default mark, formats;\n"
     "with --levels each input's peak and RMS in dBFS and whether it\n"
     "hears sound (RMS above -50 dBFS)",
     kDevicesExits},
    {CommandKind::check, "check", "[FILE.wav]", kCheckOptions,
     "listen for S seconds (default 3), show peak and RMS level in dBFS\n"
     "and clipped runs, then give a verdict: signal, silent (below\n"
     "-60 dBFS RMS), clipping (runs of full-scale samples) or no device;\n"
     "and why: the causes the sound server's state and the sound show;\n"
     "also loudness (LUFS), true peak, noise floor, signal-to-noise and\n"
     "whether the level is good, low or high. With FILE.wav, the same\n"
     "figures and the sound's causes of the whole file (RIFF or RF64;\n"
     "8- or 16-bit PCM or 32-bit float), read as fast as it can be",
     kCheckExits},
    {CommandKind::record, "record", "FILE.wav", kRecordOptions,
     "record a WAV file; without --seconds until Ctrl+C (SIGINT) or\n"
     "SIGTERM, which stop the recording and save it",
     kRecordExits},
    {CommandKind::listen, "listen", "", kListenOptions,
     "play the input to the default output with low latency (use\n"
     "headphones) until Ctrl+C, SIGTERM, SIGHUP or S seconds; it\n"
     "refuses an input that hears that output (a feedback loop)",
     kListenExits},
};

// The options Qt's QGuiApplication and QApplication take from the command
// line (Qt 6), and those of its X11 platform plugin.
constexpr ToolkitOptionRow kToolkitOptions[] = {
    {"-platform", true},        {"-platformpluginpath", true},
    {"-platformtheme", true},   {"-plugin", true},
    {"-qwindowgeometry", true}, {"-qwindowicon", true},
    {"-qwindowtitle", true},    {"-reverse", false},
    {"-session", true},         {"-display", true},
    {"-geometry", true},        {"-name", true},
    {"-title", true},           {"-icon", true},
    {"-style", true},           {"-stylesheet", true},
    {"-widgetcount", false},    {"-nograb", false},
    {"-dograb", false},         {"-sync", false},
};

// For example, "  --device N|NAME" is 17 characters, so entry pads it with 4 spaces up to column
// 21.
constexpr std::size_t kHelpColumn = 21; // where the text of an entry starts
constexpr std::size_t kUsageWidth = 100;
constexpr std::size_t kHelpWidth = 80; // the exit codes are wrapped within it

// "  NAME VALUE        text", continuation lines under the text.
std::string entry(std::string_view left, std::string_view text)
{
    std::string out = "  " + std::string(left);
    // A left part that already reaches the column gets a single space instead of padding.
    out.append(out.size() < kHelpColumn ? kHelpColumn - out.size() : 1, ' ');
    for (const char c : text) {
        out += c;
        // Each line break in the text is followed by kHelpColumn spaces, so continuation lines
        // start under the text.
        if (c == '\n')
            out.append(kHelpColumn, ' ');
    }
    return out + "\n";
}

std::string optionLeft(const OptionRow& option)
{
    std::string left = option.shortName.empty() ? "" : std::string(option.shortName) + ", ";
    left += option.name;
    if (!option.value.empty())
        left += " " + std::string(option.value);
    return left;
}

// "       songguo-mic record FILE.wav [--seconds S] ...", wrapped under the
// first option when it grows too wide.
std::string usageLine(const CommandRow& command, bool first)
{
    // Both prefixes are 18 characters long, so the words and options of every usage line start in
    // the same columns.
    std::string line = first ? "Usage: songguo-mic" : "       songguo-mic";
    for (const std::string_view part : {command.word, command.operand})
        if (!part.empty())
            line += " " + std::string(part);
    // indent - 1 spaces followed by the " " that add() writes put a wrapped option under the first
    // one.
    const std::size_t indent = line.size() + 1;
    std::size_t lineStart = 0;
    auto add = [&](const std::string& item) {
        // line.size() - lineStart is the length of the current line. For example, record starts at
        // 34 characters and grows to 48, 66, 83 and 93; "[--input SPEC]" would make 108 > 100, so
        // it moves to a new line.
        if (line.size() - lineStart + 1 + item.size() > kUsageWidth) {
            line += "\n";
            lineStart = line.size();
            line.append(indent - 1, ' ');
        }
        line += " " + item;
    };
    for (const std::string_view name : command.options) {
        // This relies on every name in command.options being in kOptions.
        const OptionRow& option = *findOption(name);
        add("[" + std::string(option.name) + (option.value.empty() ? "" : " " + std::string(option.value)) + "]");
    }
    // Only the window's usage line ends with the toolkit's options, which are not part of
    // kOptions.
    if (command.kind == CommandKind::window)
        add("[Qt options]");
    return line + "\n";
}

// The words of "0 success, 69 the audio server is not reachable", each
// code joined to the first word of its meaning so that no line ends in a code.
std::vector<std::string> exitWords(std::span<const ExitRow> exits)
{
    // For example, {0 "success"} and {69 "the audio server is not reachable"} give the words "0
    // success,", "69 the", "audio", "server", "is", "not" and "reachable".
    std::vector<std::string> words;
    for (std::size_t i = 0; i < exits.size(); ++i) {
        std::string meaning(exits[i].meaning);
        // Every meaning but the last ends with a comma that separates it from the next code.
        if (i + 1 < exits.size())
            meaning += ",";
        // The code starts the word and spaces end it, so the code stays joined to the first word
        // of its meaning.
        std::string word = std::to_string(exits[i].code) + " ";
        for (const char c : meaning) {
            if (c != ' ') {
                word += c;
                continue;
            }
            words.push_back(std::move(word));
            word.clear();
        }
        words.push_back(std::move(word));
    }
    return words;
}

// The exit codes as entry() text: lines broken before kHelpWidth.
std::string exitText(std::span<const ExitRow> exits)
{
    std::string text;
    // The column starts at kHelpColumn because entry() places this text there.
    std::size_t column = kHelpColumn;
    for (const std::string& word : exitWords(exits)) {
        if (!text.empty()) {
            // A word that would reach column 80 or beyond starts a new line, so no line is wider
            // than 79 characters. entry() indents that line to kHelpColumn, so the column count
            // restarts there.
            const bool breaks = column + 1 + word.size() >= kHelpWidth;
            text += breaks ? '\n' : ' ';
            column = breaks ? kHelpColumn : column + 1;
        }
        text += word;
        column += word.size();
    }
    return text;
}

} // namespace

std::span<const OptionRow> optionTable()
{
    return kOptions;
}

std::span<const CommandRow> commandTable()
{
    return kCommands;
}

std::span<const ToolkitOptionRow> toolkitOptionTable()
{
    return kToolkitOptions;
}

std::span<const ExitRow> commonExits()
{
    return kCommonExits;
}

bool exitsWith(const CommandRow& command, int code)
{
    const auto hasCode = [code](const ExitRow& row) { return row.code == code; };
    // A code counts if it is either the command's own or one of the common exits.
    return std::ranges::any_of(command.exits, hasCode) || std::ranges::any_of(kCommonExits, hasCode);
}

const OptionRow* findOption(std::string_view name)
{
    // Short names are compared only when they are not empty, so an empty `name` matches no row.
    const auto row = std::find_if(std::begin(kOptions), std::end(kOptions), [&](const OptionRow& option) {
        return option.name == name || (!option.shortName.empty() && option.shortName == name);
    });
    return row == std::end(kOptions) ? nullptr : row;
}

const CommandRow* findCommand(std::string_view word)
{
    // An empty word would match the window's row, whose word is empty, so it is turned away here:
    // the window is no terminal command.
    if (word.empty())
        return nullptr;
    const auto row = std::find_if(std::begin(kCommands), std::end(kCommands),
                                  [&](const CommandRow& command) { return command.word == word; });
    return row == std::end(kCommands) ? nullptr : row;
}

const CommandRow& commandRow(CommandKind kind)
{
    const auto row = std::find_if(std::begin(kCommands), std::end(kCommands),
                                  [&](const CommandRow& command) { return command.kind == kind; });
    // A kind that has no row gets the window's row.
    return row == std::end(kCommands) ? kCommands[0] : *row;
}

const ToolkitOptionRow* findToolkitOption(std::string_view name)
{
    const auto row = std::find_if(std::begin(kToolkitOptions), std::end(kToolkitOptions),
                                  [&](const ToolkitOptionRow& option) { return option.name == name; });
    return row == std::end(kToolkitOptions) ? nullptr : row;
}

bool appliesTo(const CommandRow& command, std::string_view option)
{
    // Only long names are compared here; a short name such as "-h" matches no entry.
    return std::find(command.options.begin(), command.options.end(), option) != command.options.end();
}

std::string usageText()
{
    std::string text;
    bool first = true;
    for (const CommandRow& command : kCommands) {
        text += usageLine(command, first);
        first = false;
    }
    text += "       songguo-mic --help | --version\n"
            "\n"
            "Microphone tester and sound recorder. Without a command it opens the window.\n"
            "\n"
            "Commands:\n";
    // Rows with an empty word are skipped: the window gets its exit codes under "the window"
    // further down.
    for (const CommandRow& command : kCommands)
        if (!command.word.empty())
            text +=
                entry(std::string(command.word) + (command.operand.empty() ? "" : " ") + std::string(command.operand),
                      command.help);
    text += "\nOptions:\n";
    for (const OptionRow& option : kOptions) {
        // The toolkit's entry is placed just before --help, so it is listed ahead of -h.
        if (option.name == "--help")
            text += entry(optionLeft(kToolkitHelp), kToolkitHelp.help);
        text += entry(optionLeft(option), option.help);
    }
    text += "\nExit codes:\n";
    for (const CommandRow& command : kCommands)
        if (!command.word.empty())
            text += entry(command.word, exitText(command.exits));
    // The window's exit codes come after the commands', followed by the common exits under "any".
    text += entry("the window", exitText(commandRow(CommandKind::window).exits));
    text += entry("any", exitText(kCommonExits));
    return text;
}

} // namespace sg::cli
