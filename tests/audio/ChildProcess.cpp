/*
 * Starts helper programs with posix_spawnp and an environment made of this process's variables
 * plus overrides, with stderr, and stdout unless captured, sent to /dev/null. ChildProcess owns
 * one started pid. Its destructor and move assignment call stop, which sends SIGTERM and waits up
 * to five seconds before SIGKILL. waitFor polls waitpid without blocking every 10 ms and records
 * the reaping so no later signal reaches a reused pid. runProgram instead captures stdout through
 * a pipe and blocks until the program ends.
 */
#include "ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace sg::audio::test {

namespace {

// The pointers point into `strings`, which must outlive them and stay unchanged; the trailing
// nullptr ends the array as exec requires.
std::vector<char*> cStrings(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::vector<std::string> environmentWith(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // An entry with no '=' takes its whole text as its name.
        const std::string name = entry.substr(0, entry.find('='));
        bool overridden = false;
        for (const std::string& x : extra)
            overridden = overridden || x.substr(0, x.find('=')) == name;
        if (!overridden)
            env.push_back(entry);
    }
    // Overrides replace any inherited entry of the same name: with "A=2" in `extra`, an inherited
    // "A=1" is dropped.
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Spawns with stdout to `stdoutFd` (or /dev/null when -1) and stderr to /dev/null.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int stdoutFd)
{
    // The copy is needed because cStrings takes mutable strings; args and env must live until
    // posix_spawnp has returned.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environmentWith(extraEnv);
    std::vector<char*> argp = cStrings(args);
    std::vector<char*> envp = cStrings(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

} // namespace

std::optional<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv,
                                                const std::vector<std::string>& env)
{
    const pid_t pid = spawn(argv, env, -1);
    if (pid < 0)
        return std::nullopt;
    return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_), reaped_(other.reaped_)
{
    // With pid -1 the moved-from object's stop does nothing.
    other.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        stop();
        pid_ = other.pid_;
        reaped_ = other.reaped_;
        other.pid_ = -1;
    }
    return *this;
}

ChildProcess::~ChildProcess()
{
    stop();
}

void ChildProcess::stop()
{
    if (pid_ <= 0 || reaped_)
        return;
    ::kill(pid_, SIGTERM);
    if (!waitFor(std::chrono::seconds(5))) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void ChildProcess::signal(int number) const
{
    if (pid_ > 0 && !reaped_)
        ::kill(pid_, number);
}

std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            // Death by a signal gives 128 plus its number, so SIGTERM (15) gives 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (r < 0 || std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int runProgram(const std::vector<std::string>& argv, std::string* output)
{
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = spawn(argv, {}, fds[1]);
    ::close(fds[1]);
    std::string text;
    char chunk[512];
    // Reading to end of file before waitpid keeps the child from blocking on a full pipe.
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    ::close(fds[0]);
    if (pid < 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace sg::audio::test
