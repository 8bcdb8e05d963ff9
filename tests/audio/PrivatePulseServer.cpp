/*
 * Starts a PulseAudio daemon as a child process, keeping its socket, runtime and state paths
 * inside a temporary folder. It then polls pactl info until the server answers and sets the null
 * sink and the remap source as defaults; ready_ records whether every step succeeded. Later pactl
 * and loadModule calls reach the server through address_, and kill or destruction ends the
 * process.
 */
#include "PrivatePulseServer.h"

#include <csignal>
#include <cstdlib>
#include <thread>

namespace sg::audio::test {

PrivatePulseServer::PrivatePulseServer()
{
    const std::string socket = folder_.file("native");
    address_ = "unix:" + socket;
    std::filesystem::create_directories(folder_ / "state");
    // --exit-idle-time=-1 and --disallow-exit keep the daemon up with no clients; -n skips the
    // default script, so only the three listed modules are loaded.
    server_ = ChildProcess::start({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                                   "--use-pid-file=no", "--log-target=file:" + (folder_ / "pulse.log").string(), "-L",
                                   "module-native-protocol-unix auth-anonymous=1 socket=" + socket, "-L",
                                   "module-null-sink sink_name=nullsink rate=44100 channels=2", "-L",
                                   "module-remap-source source_name=mic master=nullsink.monitor"},
                                  {"PULSE_RUNTIME_PATH=" + folder_.path().string(),
                                   "PULSE_STATE_PATH=" + (folder_ / "state").string(), "PULSE_SERVER=" + address_});
    if (!server_)
        return;
    // Up to 200 tries 25 ms apart, about 5 s, for the socket to answer.
    for (int i = 0; i < 200 && !ready_; ++i) {
        ready_ = pactl({"info"}) == 0;
        if (!ready_)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // Stays false if either default cannot be set.
    ready_ = ready_ && pactl({"set-default-sink", "nullsink"}) == 0 && pactl({"set-default-source", "mic"}) == 0;
}

PrivatePulseServer::~PrivatePulseServer()
{
    server_.reset(); // SIGTERM by pid, waited for, before the folder goes
}

int PrivatePulseServer::pactl(const std::vector<std::string>& args, std::string* output) const
{
    std::vector<std::string> argv = {"pactl", "--server=" + address_};
    argv.insert(argv.end(), args.begin(), args.end());
    const sg::test::ProcessResult result = sg::test::runProgram(argv);
    if (output)
        *output = result.out;
    return result.exitCode;
}

std::optional<unsigned> PrivatePulseServer::loadModule(const std::string& name, const std::string& arguments) const
{
    std::string output;
    // pactl load-module prints the new module's index; output that does not parse also gives
    // nullopt.
    if (pactl({"load-module", name, arguments}, &output) != 0)
        return std::nullopt;
    try {
        return static_cast<unsigned>(std::stoul(output));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void PrivatePulseServer::kill()
{
    if (server_) {
        server_->signal(SIGKILL);
        server_->waitFor(std::chrono::seconds(5));
    }
    // Marked as not running even if no process was ever started.
    ready_ = false;
}

} // namespace sg::audio::test
