#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace sg::record {

// The one error of the WAV file layer: why a file could not be written or
// read, and which file. `code` is the errno value of the failed call, or -1
// when the file was read but is not a WAV file this program understands.
class WaveFileError : public std::runtime_error {
public:
    static constexpr int kInvalidFile = -1;

    WaveFileError(int code, std::string cause, std::filesystem::path path);

    // An error for the failed system call that left `errno` at `errnoValue`.
    static WaveFileError fromErrno(int errnoValue, const std::filesystem::path& path);
    // The error for a file that is not a readable WAV file.
    static WaveFileError invalidFile(const std::filesystem::path& path);

    [[nodiscard]] int code() const { return code_; }
    [[nodiscard]] const std::string& cause() const { return cause_; }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    int code_;
    std::string cause_;
    std::filesystem::path path_;
};

} // namespace sg::record
