#pragma once

// A fresh folder under the temporary folder, removed with everything in it.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace sg::test {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "sg-sound")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace sg::test
