/*
 * Test fixtures for files and the environment: a fresh temporary directory deleted with everything
 * in it, a record of environment changes undone in reverse order, and a home whose HOME, XDG and
 * TMPDIR folders lie in such a directory, given to a child as NAME=value entries or set in this
 * process for a scope.
 */
#include "TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace sg::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sg-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX and creates the directory, owner-only, never reusing an existing
    // one.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Tests may take permissions away; owner rwx is added back on every directory, since
    // remove_all cannot list or delete inside one it cannot read, write or enter. Errors are
    // ignored because a destructor must not throw.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    // Sorted, since directory order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

void ScopedEnv::set(const std::string& name, const std::optional<std::string>& value)
{
    const char* old = std::getenv(name.c_str());
    // Each call records the value before it, even for a name set twice; undone in reverse, the
    // oldest comes back: A unset, set to 1, set to 2, then the destructor restores 1 and then
    // unsets A.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

ScopedEnv::~ScopedEnv()
{
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            ::unsetenv(it->first.c_str());
    }
}

TestHome::TestHome()
{
    // HOME, the directory itself, already exists, which create_directories accepts without error.
    for (const auto& [name, folder] : variables())
        std::filesystem::create_directories(folder);
}

std::vector<std::pair<std::string, std::string>> TestHome::variables() const
{
    return {
        {"HOME", root_.path().string()},
        {"XDG_CONFIG_HOME", root_.file(".config")},
        {"XDG_DATA_HOME", root_.file(".local/share")},
        {"XDG_STATE_HOME", root_.file(".local/state")},
        {"XDG_CACHE_HOME", root_.file(".cache")},
        {"TMPDIR", root_.file("tmp")},
    };
}

std::vector<std::string> TestHome::environment() const
{
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables())
        entries.push_back(name + "=" + value);
    return entries;
}

ScopedTestHome::ScopedTestHome()
{
    // Set in this process and undone when environment_ is destroyed; the folders exist by then.
    for (const auto& [name, value] : variables())
        environment_.set(name, value);
}

} // namespace sg::test
