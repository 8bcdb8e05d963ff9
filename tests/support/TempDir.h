#pragma once

// Where a test keeps its files and what environment it gives: a temporary
// folder, environment variables set for a while, and a home of its own.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sg::test {

// A fresh empty folder under the temporary folder, removed with everything
// in it at destruction (read-only entries too).
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // The path of `name` inside, as text.
    [[nodiscard]] std::string file(const std::string& name) const { return (path_ / name).string(); }
    // The names of its entries, sorted.
    [[nodiscard]] std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

// Sets environment variables for the life of the object; the old values (or
// their absence) come back afterwards, the last one set first.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const char* name, const std::optional<std::string>& value) { set(name, value); }
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // Sets `name` to `value`; nullopt removes it.
    void set(const std::string& name, const std::optional<std::string>& value);

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A home of its own for a program under test, so that nothing it writes
// (the spool under the state folder, Record.ini, settings) lands in the real
// home: HOME, the XDG config, data, state and cache folders and TMPDIR all
// point into one temporary folder. There is no Desktop folder yet.
class TestHome {
public:
    TestHome();
    [[nodiscard]] const std::filesystem::path& path() const { return root_.path(); }
    [[nodiscard]] std::filesystem::path operator/(const std::string& name) const { return root_ / name; }
    // "NAME=value" entries for a child process.
    [[nodiscard]] std::vector<std::string> environment() const;
    // Every variable of environment(), as name and value.
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> variables() const;

private:
    TempDir root_;
};

// A TestHome set in this process's own environment for the life of the object.
class ScopedTestHome : public TestHome {
public:
    ScopedTestHome();

private:
    ScopedEnv environment_;
};

} // namespace sg::test
