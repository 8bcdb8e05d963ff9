/*
 * Starts a program with posix_spawn, stdin on /dev/null and stdout and stderr sent to temporary
 * files, so the parent never has to drain pipes. wait polls waitpid until the child ends or the
 * limit passes, then reads both files into a ProcessResult. waitForErr polls the stderr file while
 * the child still runs. The destructor kills and reaps a child that was never waited for and
 * deletes both files. TempDir is a mkdtemp folder removed recursively at destruction.
 */
#include "CliProcess.h"

#include <cstdlib>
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

namespace sg::cli::test {

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// mkstemp creates the file here because the child opens it with O_WRONLY | O_TRUNC and no O_CREAT,
// so the file must already exist; only the name is kept, so the descriptor is closed.
std::string tempName(const char* tag)
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/sgcli-" + tag + "-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    close(fd);
    return pattern;
}

} // namespace

Process::Process(const std::string& program, const std::vector<std::string>& args)
    : outPath_(tempName("out")), errPath_(tempName("err"))
{
    // The argv pointers point into `all`, which must stay alive until posix_spawn returns; the
    // program path doubles as argv[0].
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath_.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(), O_WRONLY | O_TRUNC, 0);
    // The child must see SIGINT and SIGTERM however the test runner left them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The mask and default-signal attributes take effect only when these flags are set.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // posix_spawn does no PATH search, so `program` must be a path; it returns an error number,
    // nonzero on failure.
    const int failed = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        throw std::runtime_error("cannot start " + program);
}

Process::~Process()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::remove(outPath_.c_str());
    std::remove(errPath_.c_str());
}

void Process::signal(int number) const
{
    if (pid_ > 0)
        kill(pid_, number);
}

ProcessResult Process::wait(std::chrono::seconds limit)
{
    ProcessResult result;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (true) {
        // With WNOHANG, waitpid returns 0 while the child runs, so this loop checks every 10 ms.
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Marking the child as reaped stops the destructor and signal() from sending to a pid that may
    // since be reused.
    pid_ = -1;
    // A child killed at the deadline reports WIFSIGNALED with SIGKILL, so exitCode stays -1.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.termSignal = WTERMSIG(status);
    // The files are read only after the child ended, so they hold all of its output.
    result.out = readAll(outPath_);
    result.err = readAll(errPath_);
    return result;
}

bool Process::waitForErr(const std::string& text, std::chrono::seconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // The whole file is reread on each poll, so text split across several writes is found once
        // it is complete.
        if (readAll(errPath_).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

ProcessResult runCli(const std::vector<std::string>& args)
{
    Process process(SONGGUO_CLI, args);
    return process.wait();
}

TempDir::TempDir()
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/sgcli-dir-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The folder's own permissions are restored first so a test that made it unwritable cannot
    // block removal; errors are ignored.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    return names;
}

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1.
std::size_t lineCount(const std::string& text)
{
    std::size_t lines = 0;
    for (const char c : text)
        lines += c == '\n';
    return lines;
}

} // namespace sg::cli::test
