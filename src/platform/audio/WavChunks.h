#pragma once

#include "PcmFormat.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <span>

namespace sg::audio {

// What the chunks of a RIFF or RF64 WAVE file say: the fields of the first
// "fmt " chunk and where the samples of the first "data" chunk lie.
struct WavChunks {
    // 1 for PCM, also for the extensible form whose sub-format is PCM.
    std::uint16_t formatTag = 0;
    // The extensible form's sub-format (3: IEEE float); 0 for other forms.
    std::uint16_t subFormat = 0;
    int channels = 0;
    std::uint32_t sampleRate = 0;
    int bitsPerSample = 0;
    std::uint32_t bytesPerSecond = 0;
    std::uint16_t blockAlign = 0;
    std::uint64_t dataOffset = 0;
    // The declared length, cut to what the file holds (an RF64 file declares
    // it in its "ds64" chunk); not rounded to whole frames.
    std::uint64_t dataLength = 0;

    // Where the chunks lie, for readers that accept one layout only.
    bool rf64 = false;                    // the file starts with "RF64"
    std::uint64_t formatChunkOffset = 0;  // of the "fmt " chunk's header
    std::uint32_t formatChunkLength = 0;  // as declared
    std::uint32_t ds64ChunkLength = 0;    // as declared; 0 without a "ds64" chunk
    std::uint64_t declaredDataLength = 0; // before it was cut to the file

    [[nodiscard]] bool isPcm() const { return formatTag == 1; }
    [[nodiscard]] bool isFloat() const { return formatTag == 3 || subFormat == 3; }

    friend bool operator==(const WavChunks&, const WavChunks&) = default;
};

// The highest rate a WAV file may declare for the program to play it (or to
// replay it as a simulated input).
inline constexpr std::uint32_t kMaxPlayableRate = 384000;

// The one rule for the WAV files the program reads: PCM samples of 8 or 16
// bits (with `floatToo`, also 32-bit float: what a level check reads), 1 or 2
// channels, 1 to kMaxPlayableRate Hz. Their format, or nullopt.
[[nodiscard]] std::optional<PcmFormat> playableFormat(const WavChunks& chunks, bool floatToo = false);

// Reads up to out.size() bytes at `offset`; returns how many it read.
using ReadAt = std::function<std::size_t(std::uint64_t offset, std::span<std::byte> out)>;

// Walks the chunks of a file of `fileSize` bytes: other chunks are skipped,
// odd chunk sizes are padded to even ones, a chunk cut short by the end of
// the file keeps what is there. Only chunk headers are read, never the
// samples. Empty when the file is not RIFF/RF64 WAVE or lacks a "fmt " chunk
// of at least 16 bytes or a "data" chunk.
[[nodiscard]] std::optional<WavChunks> findWavChunks(const ReadAt& readAt, std::uint64_t fileSize);
// The same for a file in memory.
[[nodiscard]] std::optional<WavChunks> findWavChunks(std::span<const std::byte> bytes);
// The same for a seekable stream (an open file) of `size` bytes.
[[nodiscard]] std::optional<WavChunks> findWavChunks(std::istream& in, std::uint64_t size);

} // namespace sg::audio
