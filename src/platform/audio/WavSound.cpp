// Reading the frames of a PCM WAV file for the sound players (SoundPlayer.h).
#include "SoundPlayer.h"
#include "WavChunks.h"

#include <algorithm>
#include <system_error>

namespace sg::audio {

namespace {

// Rounds down to whole frames: 1001 data bytes with a 4-byte frame give 1000.
std::uint64_t wholeFrameBytes(const WavChunks& chunks, const PcmFormat& format)
{
    const auto frame = static_cast<std::uint64_t>(format.blockAlign());
    return chunks.dataLength - chunks.dataLength % frame;
}

} // namespace

// Private: only open builds a reader, after the stream has been placed at the first sample.
WavFrameReader::WavFrameReader(std::ifstream in, const PcmFormat& format, std::uint64_t frameBytes, bool floatSamples)
    : in_(std::move(in)), format_(format), floatSamples_(floatSamples), remaining_(frameBytes)
{
}

std::optional<WavFrameReader> WavFrameReader::open(const std::filesystem::path& file, WavRefusal* refusal,
                                                   Samples samples)
{
    const auto refuse = [refusal](WavRefusal why) {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    // A folder, a device or a pipe is refused before anything is read: an
    // endless stream is no sound file.
    std::error_code error;
    // is_regular_file is false for a missing file too, so exists tells a folder or pipe apart from
    // nothing at all.
    if (!std::filesystem::is_regular_file(file, error))
        return refuse(std::filesystem::exists(file, error) ? WavRefusal::notRegular : WavRefusal::unreadable);
    const auto size = std::filesystem::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    // `error` is checked here so a failed file_size also counts as unreadable.
    if (error || !in)
        return refuse(WavRefusal::unreadable);
    const auto chunks = findWavChunks(in, size);
    const auto format = chunks ? playableFormat(*chunks, samples == Samples::pcmOrFloat) : std::nullopt;
    if (!format)
        return refuse(WavRefusal::notPlayable);
    // The chunk walk may leave eof set, which would make this seek fail.
    in.clear();
    in.seekg(static_cast<std::streamoff>(chunks->dataOffset));
    if (!in)
        return refuse(WavRefusal::unreadable);
    // Only PCM or 32-bit float passes playableFormat, so not PCM here means float samples.
    return WavFrameReader(std::move(in), *format, wholeFrameBytes(*chunks, *format), !chunks->isPcm());
}

std::size_t WavFrameReader::read(std::span<std::byte> out)
{
    const auto frame = static_cast<std::size_t>(format_.blockAlign());
    std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), remaining_));
    // A 1023-byte `out` with 4-byte frames reads 1020; an `out` smaller than one frame returns 0
    // with frames still remaining.
    wanted -= wanted % frame;
    if (wanted == 0) {
        return 0;
    }
    in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(wanted));
    const auto got = static_cast<std::size_t>(in_.gcount());
    if (got < wanted) {
        // Later reads then return 0, and the partial frame at the tail of `got` is not returned.
        remaining_ = 0; // the file shrank or failed: end here
        return got - got % frame;
    }
    remaining_ -= got;
    return got;
}

std::optional<WavSound> readWavSound(const std::filesystem::path& file)
{
    // Float files are refused here, since open is called with PCM only.
    auto reader = WavFrameReader::open(file);
    if (!reader) {
        return std::nullopt;
    }
    std::vector<std::byte> frames(static_cast<std::size_t>(reader->remaining()));
    // A file that shrank after open yields no sound rather than a shortened one.
    if (reader->read(frames) != frames.size()) {
        return std::nullopt;
    }
    return WavSound{reader->format(), std::move(frames)};
}

std::optional<WavSound> parseWavSound(std::span<const std::byte> bytes)
{
    const auto chunks = findWavChunks(bytes);
    const auto format = chunks ? playableFormat(*chunks) : std::nullopt;
    if (!format) {
        return std::nullopt;
    }
    // The subspan stays inside `bytes`, since dataLength was cut to what follows dataOffset; the
    // frames are then copied out.
    const auto data = bytes.subspan(static_cast<std::size_t>(chunks->dataOffset),
                                    static_cast<std::size_t>(wholeFrameBytes(*chunks, *format)));
    return WavSound{*format, {data.begin(), data.end()}};
}

} // namespace sg::audio
