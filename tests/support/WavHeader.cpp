/*
 * Reads back and checks the canonical 44-byte PCM WAV header. parseWavHeader checks the tags and
 * the PCM format fields, then checks that every size agrees with the byte count, and puts a reason
 * in `error` when one does not. readWavHeader loads a whole file, passes it to parseWavHeader and
 * puts the path in front of any error. announcedSeconds reads only the first 44 bytes and trusts
 * the data size found there. All three read fields at fixed offsets through the little-endian
 * helper.
 */
#include "WavHeader.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace sg::test {

namespace {

// Builds the value from the highest address down, so the first byte ends up lowest: the bytes 0x10
// 0x00 give 16. At most 4 bytes fit in the result.
std::uint32_t le(const std::byte* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | std::to_integer<std::uint32_t>(p[i]);
    return v;
}

bool tagIs(const std::byte* p, const char* tag)
{
    // Only strlen(tag) bytes are compared, so the eight-character "WAVEfmt " checks two
    // neighbouring four-byte tags at once.
    return std::memcmp(p, tag, std::strlen(tag)) == 0;
}

// The tags of the canonical 44-byte header: RIFF, WAVE with its fmt chunk, data.
bool hasCanonicalTags(const std::byte* h)
{
    return tagIs(h, "RIFF") && tagIs(h + 8, "WAVEfmt ") && tagIs(h + 36, "data");
}

} // namespace

std::optional<WavHeader> parseWavHeader(std::span<const std::byte> file, std::string& error)
{
    const std::byte* h = file.data();
    // Every later read reaches up to byte 44, so the size is checked before any field is read.
    if (file.size() < 44) {
        error = "missing or shorter than 44 bytes";
        return std::nullopt;
    }
    // The fmt chunk must be 16 bytes long and of format 1, which is PCM.
    if (!hasCanonicalTags(h) || le(h + 16, 4) != 16 || le(h + 20, 2) != 1) {
        error = "not a canonical PCM WAV header";
        return std::nullopt;
    }
    WavHeader w;
    w.channels = static_cast<int>(le(h + 22, 2));
    w.sampleRate = static_cast<int>(le(h + 24, 4));
    w.bitsPerSample = static_cast<int>(le(h + 34, 2));
    w.dataBytes = le(h + 40, 4);
    // For example, 2 channels of 16 bits give 4 bytes per frame.
    const auto blockAlign = static_cast<std::uint32_t>(w.channels * w.bitsPerSample / 8);
    // A data chunk of odd length is followed by a zero byte that the RIFF size counts.
    const std::uint64_t pad = w.dataBytes & 1u;
    // blockAlign == 0 is tested before the `%` that follows it, so no division by zero happens.
    // Mono 8-bit with 3 data bytes gives pad 1, so the file must be 48 bytes, with a RIFF size of
    // 40 and a last byte of zero.
    if (le(h + 4, 4) != file.size() - 8 || w.dataBytes + pad != file.size() - 44 ||
        (pad != 0 && file.back() != std::byte{0}) || le(h + 32, 2) != blockAlign ||
        le(h + 28, 4) != blockAlign * static_cast<std::uint32_t>(w.sampleRate) || blockAlign == 0 ||
        w.dataBytes % blockAlign != 0) {
        error = "header fields disagree with each other or with the file size";
        return std::nullopt;
    }
    return w;
}

std::optional<WavHeader> readWavHeader(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty vector, so it is reported as shorter than 44 bytes.
    const std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto header = parseWavHeader(std::as_bytes(std::span(chars)), error);
    if (!header)
        error = path + ": " + error;
    return header;
}

double announcedSeconds(const std::string& path)
{
    std::array<std::byte, 44> h{};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(h.data()), h.size()) || !hasCanonicalTags(h.data()))
        return 0;
    const std::uint32_t byteRate = le(h.data() + 28, 4);
    // A byte rate of 176400 with 352800 data bytes gives 2 seconds.
    return byteRate == 0 ? 0 : static_cast<double>(le(h.data() + 40, 4)) / byteRate;
}

} // namespace sg::test
