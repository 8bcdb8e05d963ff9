#pragma once

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sg::cli::test {

struct ProcessResult {
    int exitCode = -1; // -1 when it did not exit normally
    int termSignal = 0;
    std::string out;
    std::string err;
};

// One run of a program with its output captured in files (no pipes to drain).
class Process {
public:
    Process(const std::string& program, const std::vector<std::string>& args);
    ~Process(); // kills (by pid) and reaps a child that still runs
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }
    void signal(int number) const;
    // Waits until the child ends; kills it after `limit`.
    ProcessResult wait(std::chrono::seconds limit = std::chrono::seconds(60));
    // Waits until the child's stderr so far holds `text`; false after `limit`.
    bool waitForErr(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(30)) const;

private:
    pid_t pid_ = -1;
    std::string outPath_;
    std::string errPath_;
};

// Runs the terminal-command driver with `args` and waits for it.
ProcessResult runCli(const std::vector<std::string>& args);

// A fresh empty folder, removed with everything in it at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] std::string file(const std::string& name) const { return path_ + "/" + name; }
    [[nodiscard]] std::vector<std::string> entries() const;

private:
    std::string path_;
};

[[nodiscard]] std::size_t lineCount(const std::string& text);

} // namespace sg::cli::test
