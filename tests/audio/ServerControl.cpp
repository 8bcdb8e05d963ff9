/*
 * Drives the test sound server through the pactl command alone. Each call runs pactl through a
 * shell with every argument quoted, and keeps its standard output only when pactl exits with
 * status zero. Listings are parsed from that text. SpareInput keeps the module indices that pactl
 * prints as its state: plug needs the sink module and no source module, and the destructor removes
 * the source before the sink, then restores the default source it saw at construction.
 * FrozenServer pauses a process with SIGSTOP and resumes it with SIGCONT.
 */
#include "ServerControl.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace sg::test {

namespace {

// Wraps the text in single quotes and turns each quote inside it into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s' and the shell passes it as one word.
std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Strips only trailing newlines and spaces; pactl ends its answers with a newline, and leading
// text is left as it is.
std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string readWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

bool testServerRunning()
{
    const char* flag = std::getenv("SONGGUO_TEST_PULSE");
    return flag && *flag;
}

// Standard error is discarded. The answer is nullopt when popen fails or pactl exits non-zero or
// by a signal; the output is read in 4096-byte chunks until fread gives 0.
std::optional<std::string> pactl(const std::vector<std::string>& args)
{
    std::string command = "pactl";
    for (const std::string& arg : args)
        command += " " + shellQuoted(arg);
    command += " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string output;
    std::array<char, 4096> chunk{};
    while (const std::size_t n = fread(chunk.data(), 1, chunk.size(), pipe))
        output.append(chunk.data(), n);
    const int status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

std::string defaultSource()
{
    return trimmed(pactl({"get-default-source"}).value_or(""));
}

std::vector<std::string> sourcesRecordedBy(pid_t pid)
{
    // Source numbers to names, then each source output's source and process.
    std::vector<std::pair<std::string, std::string>> names;
    // Each short line begins with the source's index and then its name, separated by whitespace.
    std::istringstream sources(pactl({"list", "short", "sources"}).value_or(""));
    for (std::string line; std::getline(sources, line);) {
        std::istringstream fields(line);
        std::string index, name;
        fields >> index >> name;
        names.emplace_back(index, name);
    }
    std::vector<std::string> recorded;
    std::string source;
    const std::string ourPid = "application.process.id = \"" + std::to_string(pid) + "\"";
    std::istringstream outputs(pactl({"list", "source-outputs"}).value_or(""));
    for (std::string line; std::getline(outputs, line);) {
        // A Source line comes before the properties of the same output, so source still holds that
        // output's source index when the process id line is reached. The 8 skips the length of
        // "Source: ".
        if (const auto at = line.find("Source: "); at != std::string::npos)
            source = trimmed(line.substr(at + 8));
        if (line.find(ourPid) == std::string::npos)
            continue;
        // Maps the index to a name: with Source 3 and the pair ("3", "spare"), the answer gets
        // "spare".
        for (const auto& [index, name] : names)
            if (index == source)
                recorded.push_back(name);
    }
    return recorded;
}

// done is tested before the deadline, so a condition that already holds answers true even with a
// zero timeout; the wait can overshoot by up to one 10 ms sleep.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A sink name that does not contain the source's: a device chosen by a part
// of its name must find the source alone.
SpareInput::SpareInput(std::string name)
    : name_(std::move(name)), sinkName_("spare_sink_" + std::to_string(getpid()) + "_" + std::to_string(std::rand())),
      previousDefault_(defaultSource())
{
    // The sink name carries the pid and a random number. On failure sinkModule_ stays empty, so
    // plug() declines and the object holds no modules.
    if (auto index = pactl({"load-module", "module-null-sink", "sink_name=" + sinkName_}))
        sinkModule_ = trimmed(*index);
    (void)plug();
}

// The remap source is unloaded before the sink whose monitor it uses as its master.
SpareInput::~SpareInput()
{
    (void)unplug();
    if (sinkModule_)
        (void)pactl({"unload-module", *sinkModule_});
    if (!previousDefault_.empty())
        (void)pactl({"set-default-source", previousDefault_});
}

// The module index is forgotten even when unloading fails, so a later plug() loads a fresh source.
bool SpareInput::unplug()
{
    if (!sourceModule_)
        return false;
    const bool done = pactl({"unload-module", *sourceModule_}).has_value();
    sourceModule_.reset();
    return done;
}

// Declines when a source is already loaded or when there is no sink to take the monitor from.
bool SpareInput::plug()
{
    if (sourceModule_ || !sinkModule_)
        return false;
    if (auto index = pactl({"load-module", "module-remap-source", "source_name=" + name_, "master=" + sinkMonitor()}))
        sourceModule_ = trimmed(*index);
    return sourceModule_.has_value();
}

// Answers 0 without SONGGUO_TEST_RUNTIME. Otherwise it reads the pid file under PULSE_RUNTIME_PATH
// first, then scans /proc.
pid_t pulseServerPid()
{
    const char* runtime = std::getenv("SONGGUO_TEST_RUNTIME");
    if (!runtime || !*runtime)
        return 0;
    // PulseAudio writes a pid file beside its socket.
    if (const char* pulseRuntime = std::getenv("PULSE_RUNTIME_PATH")) {
        const std::string pid = trimmed(readWhole(std::filesystem::path(pulseRuntime) / "pid"));
        if (!pid.empty())
            return static_cast<pid_t>(std::atol(pid.c_str()));
    }
    // PipeWire's pulse server: the pipewire-pulse process of this runtime.
    std::error_code ignored;
    // Entries without a comm file are read as empty text and skipped.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string comm = trimmed(readWhole(entry.path() / "comm"));
        if (comm != "pipewire-pulse")
            continue;
        if (readWhole(entry.path() / "environ").find(runtime) != std::string::npos)
            return static_cast<pid_t>(std::atol(entry.path().filename().c_str()));
    }
    return 0;
}

// A pid that is not positive is refused, because kill with 0 or a negative pid would signal a
// whole process group. A failed kill also leaves pid_ at 0, so frozen() is false and the
// destructor sends nothing.
FrozenServer::FrozenServer(pid_t pid) : pid_(pid)
{
    if (pid_ <= 0 || ::kill(pid_, SIGSTOP) != 0)
        pid_ = 0;
}

FrozenServer::~FrozenServer()
{
    if (pid_ != 0)
        ::kill(pid_, SIGCONT);
}

} // namespace sg::test
