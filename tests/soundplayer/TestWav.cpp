/*
 * Builds WAV files as bytes from the inside out. sineFrames makes interleaved little-endian
 * samples; chunk wraps a body with a tag and a size; formatBody fills the fmt fields from a
 * PcmFormat; riffWave puts the RIFF header and size in front of the chunks. wavFile and
 * writeToneWav chain these into the usual fmt-then-data file, and writeBytes puts the bytes on
 * disk, throwing if the stream fails. No function checks that a tag is four characters long or
 * that a size fits in 32 bits.
 */
#include "TestWav.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace sg::test {

namespace {

// Appends the low `width` bytes of value, least significant first: 0x1234 with width 2 appends
// 0x34, then 0x12.
void putLe(Bytes& out, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i) {
        out.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xFFu));
    }
}

} // namespace

Bytes sineFrames(const audio::PcmFormat& format, double frequency, double seconds, double amplitude)
{
    Bytes out;
    // The frame count is truncated: 0.3 s at 44100 Hz gives 13230 frames.
    const auto count = static_cast<long>(seconds * format.sampleRate);
    for (long n = 0; n < count; ++n) {
        const double value =
            amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(n) / format.sampleRate);
        for (int c = 0; c < format.channels; ++c) {
            // 8-bit samples are unsigned around 128: a peak of 0.5 gives lround(128 + 63.5) = 192.
            // Every other width is written as signed 16-bit.
            if (format.bitsPerSample == 8) {
                out.push_back(static_cast<std::byte>(static_cast<int>(std::lround(128 + 127 * value))));
            } else {
                // Casting through int16_t and then uint16_t keeps the two's-complement bits, so
                // -16384 is written as 0xC000.
                putLe(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(32767 * value))), 2);
            }
        }
    }
    return out;
}

Bytes chunk(const std::string& tag, const Bytes& body, bool padOdd)
{
    Bytes out;
    for (char c : tag) {
        out.push_back(static_cast<std::byte>(c));
    }
    // The size field counts only the body, never the pad byte.
    putLe(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    // An odd-sized body gets one zero byte, so the next chunk starts at an even offset. With
    // padOdd set to false the byte is left out.
    if (padOdd && body.size() % 2 == 1) {
        out.push_back(std::byte{0});
    }
    return out;
}

Bytes formatBody(const audio::PcmFormat& format, std::uint16_t tag)
{
    Bytes out;
    putLe(out, tag, 2);
    putLe(out, static_cast<std::uint32_t>(format.channels), 2);
    putLe(out, static_cast<std::uint32_t>(format.sampleRate), 4);
    putLe(out, static_cast<std::uint32_t>(format.bytesPerSecond()), 4);
    putLe(out, static_cast<std::uint32_t>(format.blockAlign()), 2);
    putLe(out, static_cast<std::uint32_t>(format.bitsPerSample), 2);
    return out;
}

Bytes riffWave(const std::vector<Bytes>& chunks)
{
    Bytes body{std::byte{'W'}, std::byte{'A'}, std::byte{'V'}, std::byte{'E'}};
    for (const auto& c : chunks) {
        body.insert(body.end(), c.begin(), c.end());
    }
    Bytes out{std::byte{'R'}, std::byte{'I'}, std::byte{'F'}, std::byte{'F'}};
    // The RIFF size covers "WAVE" and every chunk, but not the 8 bytes of "RIFF" and the size
    // field.
    putLe(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes wavFile(const audio::PcmFormat& format, const Bytes& frames)
{
    return riffWave({chunk("fmt ", formatBody(format)), chunk("data", frames)});
}

void writeBytes(const std::filesystem::path& file, const Bytes& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream is checked only after the write, so a failed open and a failed write both end up
    // in the same throw.
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

void writeToneWav(const std::filesystem::path& file, double seconds)
{
    // 2 channels, 44100 Hz, 16 bits; sineFrames uses its default amplitude of 0.5.
    const audio::PcmFormat format{2, 44100, 16};
    writeBytes(file, wavFile(format, sineFrames(format, 1000, seconds)));
}

} // namespace sg::test
