#include "TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace sg::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sg-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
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
    std::sort(names.begin(), names.end());
    return names;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name)
{
    if (const char* old = std::getenv(name)) {
        hadValue_ = true;
        old_ = old;
    }
    ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (hadValue_)
        ::setenv(name_.c_str(), old_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

TestHome::TestHome()
{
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
    for (const auto& [name, value] : variables())
        set_.push_back(std::make_unique<ScopedEnv>(name.c_str(), value));
}

} // namespace sg::test
