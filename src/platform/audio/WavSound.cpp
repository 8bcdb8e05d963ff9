// Reading a PCM WAV file whole for the sound players (SoundPlayer.h).
#include "SoundPlayer.h"
#include "WavChunks.h"

#include <fstream>
#include <system_error>

namespace sg::audio {

namespace {

constexpr int kMaxRate = 384000;

// The chunks' format when this player can play it.
std::optional<PcmFormat> playableFormat(const WavChunks& chunks)
{
    if (!chunks.isPcm() || chunks.channels < 1 || chunks.channels > 2 || chunks.sampleRate < 1 ||
        chunks.sampleRate > kMaxRate || (chunks.bitsPerSample != 8 && chunks.bitsPerSample != 16)) {
        return std::nullopt;
    }
    return PcmFormat{chunks.channels, static_cast<int>(chunks.sampleRate), chunks.bitsPerSample};
}

std::size_t wholeFrameBytes(const WavChunks& chunks, const PcmFormat& format)
{
    const auto frame = static_cast<std::uint64_t>(format.blockAlign());
    return static_cast<std::size_t>(chunks.dataLength - chunks.dataLength % frame);
}

} // namespace

std::optional<WavSound> readWavSound(const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    if (error || !in) {
        return std::nullopt;
    }
    const auto chunks = findWavChunks(in, size);
    const auto format = chunks ? playableFormat(*chunks) : std::nullopt;
    if (!format) {
        return std::nullopt;
    }
    std::vector<std::byte> frames(wholeFrameBytes(*chunks, *format));
    in.clear();
    in.seekg(static_cast<std::streamoff>(chunks->dataOffset));
    in.read(reinterpret_cast<char*>(frames.data()), static_cast<std::streamsize>(frames.size()));
    if (in.gcount() != static_cast<std::streamsize>(frames.size())) {
        return std::nullopt;
    }
    return WavSound{*format, std::move(frames)};
}

std::optional<WavSound> parseWavSound(std::span<const std::byte> bytes)
{
    const auto chunks = findWavChunks(bytes);
    const auto format = chunks ? playableFormat(*chunks) : std::nullopt;
    if (!format) {
        return std::nullopt;
    }
    const auto data = bytes.subspan(static_cast<std::size_t>(chunks->dataOffset), wholeFrameBytes(*chunks, *format));
    return WavSound{*format, {data.begin(), data.end()}};
}

} // namespace sg::audio
