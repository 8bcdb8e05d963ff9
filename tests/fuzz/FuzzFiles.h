#pragma once

// Files for the targets whose code under test reads from disk: one folder per
// fuzzing process, made once, on the RAM disk when there is one (a sync
// costs nothing there), removed when the process ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sg::fuzz {

class FuzzFolder {
public:
    FuzzFolder()
    {
        const std::filesystem::path shm = "/dev/shm";
        const std::filesystem::path base =
            ::access(shm.c_str(), W_OK) == 0 ? shm : std::filesystem::temp_directory_path();
        std::string name = (base / "songguo-fuzz-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr)
            std::abort();
        path_ = name;
    }
    ~FuzzFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline const std::filesystem::path& fuzzFolder()
{
    static const FuzzFolder folder;
    return folder.path();
}

// Replaces the file at `path` with the bytes; aborts when it cannot.
inline void writeFuzzFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size) || ::close(fd) != 0)
        std::abort();
}

inline std::vector<std::byte> readFuzzFile(const std::filesystem::path& path)
{
    std::vector<std::byte> bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0)
        std::abort();
    bytes.resize(static_cast<std::size_t>(info.st_size));
    if (::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    ::close(fd);
    return bytes;
}

} // namespace sg::fuzz
