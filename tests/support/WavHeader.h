#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sg::test {

// The canonical 44-byte header of a file the recorder wrote, read back and
// checked against the file's size (and the pad byte after an odd length).
struct WavHeader {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::uint32_t dataBytes = 0;

    [[nodiscard]] double seconds() const
    {
        return static_cast<double>(dataBytes) / (channels * bitsPerSample / 8) / sampleRate;
    }
};

// nullopt with `error` set when the bytes are not a consistent PCM WAV file.
std::optional<WavHeader> parseWavHeader(std::span<const std::byte> file, std::string& error);
// The same for a file on disk.
std::optional<WavHeader> readWavHeader(const std::string& path, std::string& error);
// Seconds of sound that the canonical header of the file at `path` announces,
// without checking them against the file's size: what a file still being
// written, or left by a killed writer, holds at least. 0 while it has no header.
double announcedSeconds(const std::string& path);

} // namespace sg::test
