/*
 * Starts a program with posix_spawnp, with stdin from /dev/null, stderr into a fresh temporary
 * file and stdout into another such file or a pipe, then tracks it by pid until it is reaped. The
 * child's environment is this process's, with the caller's NAME=value entries replacing or adding
 * variables. waitFor polls waitpid without blocking and stores the status once; end, wait and
 * release build on it. release runs from the destructor and from move assignment: it ends an
 * unreaped child, then removes its files and closes the pipe. A moved-from object holds pid -1 and
 * no paths, so its release does nothing.
 */
#include "ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace sg::test {

namespace {

// Pointers into the strings' own buffers, ended by a null as argv and envp need; they stay valid
// only while `strings` is neither changed nor destroyed.
std::vector<char*> cStrings(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Keeps each inherited entry whose name no entry of `extra` shares, then appends all of `extra`,
// comparing names up to the first '='; e.g. with PATH=/bin inherited and extra {"PATH=/x"}, only
// PATH=/x reaches the child.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool overridden = false;
        for (const std::string& x : extra)
            overridden = overridden || x.substr(0, x.find('=')) == name;
        if (!overridden)
            env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// An empty path, as a piped child's outPath_, or a file that cannot be opened gives an empty
// string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An empty file of its own for an output stream.
std::string outputFile(const char* tag)
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/sg-test-" + tag + "-XXXXXX";
    // mkstemp fills in the XXXXXX in place and creates the file, so no two tests share a name;
    // only the name is kept, because the child opens the file itself.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    ::close(fd);
    return pattern;
}

// Standard output to `outFd` when it is >= 0, else to the file `outPath`.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int outFd,
            const std::string& outPath, const std::string& errPath)
{
    // cStrings needs non-const strings whose buffers outlive the spawn call, hence these local
    // copies.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environmentWith(extraEnv);
    std::vector<char*> argp = cStrings(args);
    std::vector<char*> envp = cStrings(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // dup2 gives the child's stdout no close-on-exec flag, while both pipe ends, made with
    // O_CLOEXEC, close at exec, so the child keeps only fd 1.
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_TRUNC, 0);
    // The files already exist, so no O_CREAT; O_TRUNC empties them.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_TRUNC, 0);
    // The child must see SIGINT and SIGTERM however the test runner left them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // An empty mask means no signal is blocked in the child; SETSIGDEF below also resets SIGINT
    // and SIGTERM to their default action if they were ignored.
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // A nonzero result is the only failure seen here; pid then stays -1.
    const int rc = posix_spawnp(&pid, argp[0], &actions, &attributes, argp.data(), envp.data());
    // Destroyed whatever the result, since the spawn has already applied them.
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

} // namespace

std::optional<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv,
                                                const std::vector<std::string>& env)
{
    // Both files exist before the child does, so out() and err() can read them at any time; a
    // failed start removes them again.
    std::string outPath = outputFile("out");
    std::string errPath = outputFile("err");
    const pid_t pid = spawn(argv, env, -1, outPath, errPath);
    if (pid < 0) {
        std::remove(outPath.c_str());
        std::remove(errPath.c_str());
        return std::nullopt;
    }
    return ChildProcess(pid, std::move(outPath), std::move(errPath));
}

std::optional<ChildProcess> ChildProcess::startPiped(const std::vector<std::string>& argv,
                                                     const std::vector<std::string>& env)
{
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    std::string errPath = outputFile("err");
    const pid_t pid = spawn(argv, env, fds[1], {}, errPath);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        std::remove(errPath.c_str());
        return std::nullopt;
    }
    // No output path: out() reads nothing, the output is on outputPipe().
    return ChildProcess(pid, {}, std::move(errPath), fds[0]);
}

ChildProcess::ChildProcess(pid_t pid, std::string outPath, std::string errPath, int pipe)
    : pid_(pid), outPath_(std::move(outPath)), errPath_(std::move(errPath)), pipe_(pipe)
{
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), reaped_(other.reaped_), status_(other.status_), outPath_(std::move(other.outPath_)),
      errPath_(std::move(other.errPath_)), pipe_(other.pipe_)
{
    // The source gives up pid, files and pipe, so its destructor neither kills the child nor
    // removes the files.
    other.pid_ = -1;
    other.outPath_.clear();
    other.errPath_.clear();
    other.pipe_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        // Ends this object's own child and removes its files before taking over the other's.
        release();
        pid_ = other.pid_;
        reaped_ = other.reaped_;
        status_ = other.status_;
        outPath_ = std::move(other.outPath_);
        errPath_ = std::move(other.errPath_);
        pipe_ = other.pipe_;
        other.pid_ = -1;
        other.outPath_.clear();
        other.errPath_.clear();
        other.pipe_ = -1;
    }
    return *this;
}

ChildProcess::~ChildProcess()
{
    release();
}

void ChildProcess::end()
{
    // Nothing to do for a moved-from object or a reaped child; pid 0 is excluded as kill(0, …)
    // would signal the whole process group.
    if (pid_ <= 0 || reaped_)
        return;
    ::kill(pid_, SIGTERM);
    // waitFor reaps a child that goes within 5 s; otherwise SIGKILL, which cannot be caught, then
    // a blocking waitpid so no zombie remains.
    if (!waitFor(std::chrono::seconds(5))) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
        reaped_ = true;
    }
}

// Ends the child and removes what it left: output files, the pipe.
void ChildProcess::release()
{
    end();
    if (!outPath_.empty())
        std::remove(outPath_.c_str());
    if (!errPath_.empty())
        std::remove(errPath_.c_str());
    if (pipe_ >= 0)
        ::close(pipe_);
    // Reset so a later release does not close the descriptor again.
    pipe_ = -1;
}

void ChildProcess::signal(int number) const
{
    // Only before reaping: afterwards the pid may belong to another process.
    if (pid_ > 0 && !reaped_)
        ::kill(pid_, number);
}

// Polls every 10 ms with WNOHANG until the child is reaped or the deadline passes; once reaped,
// later calls return the stored status at once. A signal gives 128 plus its number, e.g. SIGTERM
// (15) gives 143.
std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reaped_) {
        const pid_t r = ::waitpid(pid_, &status_, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            break;
        }
        // r is 0 while the child runs; a negative r, such as for pid -1, ends the wait like the
        // deadline.
        if (r < 0 || std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

ProcessResult ChildProcess::wait(std::chrono::milliseconds limit)
{
    // The pid_ check keeps a moved-from object from kill(-1, …), which would signal every process
    // it may signal.
    if (!waitFor(limit) && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
        reaped_ = true;
    }
    ProcessResult result;
    if (WIFEXITED(status_))
        result.exitCode = WEXITSTATUS(status_);
    else if (WIFSIGNALED(status_))
        result.termSignal = WTERMSIG(status_);
    // Read after reaping, so the files hold everything the child wrote.
    result.out = out();
    result.err = err();
    return result;
}

// Rereads the whole stderr file every 10 ms, so text split over two writes is found once both are
// in.
bool ChildProcess::waitForErr(const std::string& text, std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (err().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string ChildProcess::out() const
{
    return readAll(outPath_);
}

std::string ChildProcess::err() const
{
    return readAll(errPath_);
}

ProcessResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         std::chrono::milliseconds limit)
{
    std::optional<ChildProcess> child = ChildProcess::start(argv, env);
    // A program that cannot start gives a default ProcessResult: exit code -1, no signal, empty
    // output.
    return child ? child->wait(limit) : ProcessResult{};
}

} // namespace sg::test
