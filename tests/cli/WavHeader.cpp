/*
 * Checks that a file is a canonical PCM WAV with a 44-byte header and returns its format and data
 * length. The fixed tags, a 16-byte fmt chunk and format 1 are matched first. Then each size the
 * header states is checked against the file's real size and against the others, so a header
 * rewritten only in part is refused with a one-line reason in `error`.
 */
#include "WavHeader.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace sg::cli::test {

namespace {

// Builds the value from the last byte down, so the bytes are read little-endian: {0x44, 0xAC}
// gives 0xAC44, which is 44100.
std::uint32_t le(const unsigned char* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

std::optional<WavHeader> readWavHeader(const std::string& path, std::string& error)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    unsigned char h[44] = {};
    std::ifstream in(path, std::ios::binary);
    if (ec || !in.read(reinterpret_cast<char*>(h), sizeof h)) {
        error = path + ": missing or shorter than 44 bytes";
        return std::nullopt;
    }
    if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVEfmt ", 8) != 0 ||
        std::memcmp(h + 36, "data", 4) != 0 || le(h + 16, 4) != 16 || le(h + 20, 2) != 1) {
        error = path + ": not a canonical PCM WAV header";
        return std::nullopt;
    }
    WavHeader w;
    w.channels = static_cast<int>(le(h + 22, 2));
    w.sampleRate = static_cast<int>(le(h + 24, 4));
    w.bitsPerSample = static_cast<int>(le(h + 34, 2));
    w.dataBytes = le(h + 40, 4);
    const auto blockAlign = static_cast<std::uint32_t>(w.channels * w.bitsPerSample / 8);
    // Stereo 16-bit at 44100 must give a block align of 4 and a byte rate of 176400. blockAlign ==
    // 0 is tested before the modulo, so the modulo never divides by zero.
    if (le(h + 4, 4) != size - 8 || w.dataBytes != size - 44 || le(h + 32, 2) != blockAlign ||
        le(h + 28, 4) != blockAlign * static_cast<std::uint32_t>(w.sampleRate) || blockAlign == 0 ||
        w.dataBytes % blockAlign != 0) {
        error = path + ": header fields disagree with each other or with the file size";
        return std::nullopt;
    }
    return w;
}

} // namespace sg::cli::test
