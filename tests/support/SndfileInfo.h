#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sg::test {

// What libsndfile's `sndfile-info` says of a WAV file: an independent reader
// of the files this program writes.
struct SndfileInfo {
    std::string output;
    // Its error, warning and "***" lines, but for two that are no fault of
    // the file: the note it prints for every data chunk of odd length,
    // whether or not the pad byte follows (a chunk's size never counts its
    // pad byte), and the short read it reports for a file that ends less
    // than 4 bytes after the data chunk's header, however valid.
    std::vector<std::string> complaints;
    std::optional<std::uint64_t> frames;   // its "Frames" line
    std::optional<std::uint64_t> length;   // the file's length
    std::optional<std::uint64_t> riffSize; // the RIFF size (of "ds64" in an RF64 file)
    std::optional<std::uint64_t> dataSize; // the data size (of "ds64" in an RF64 file)
};

// False when sndfile-info is not installed (Debian: sndfile-programs).
bool haveSndfileInfo();
// sndfile-info run on `file`; nullopt when it could not run.
std::optional<SndfileInfo> runSndfileInfo(const std::filesystem::path& file);

} // namespace sg::test
