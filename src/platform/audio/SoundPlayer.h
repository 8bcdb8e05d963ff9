#pragma once

#include "PcmFormat.h"
#include "StreamNames.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <vector>

namespace sg::audio {

// Plays sound files once, streamed from disk, in the background, on the
// default output.
// Several sounds may play at the same time; starting one never stops another.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // Starts playing the file from disk; returns at once. False when
    // the file cannot be read, is not a PCM WAV file of a playable format, or
    // no output can be reached.
    virtual bool play(const std::filesystem::path& file) = 0;
    // Asks every playing sound to stop and returns without waiting for them.
    virtual void stopAll() = 0;
    // True while a sound that play() started has neither played out nor
    // been stopped.
    [[nodiscard]] virtual bool playing() const = 0;
    // What a mixer calls the sounds played from now on (its `playback`).
    virtual void setStreamNames(const StreamNames& names) { (void)names; }
};

// Why WavFrameReader::open refused a file.
enum class WavRefusal {
    unreadable,  // missing, or cannot be opened or read
    notRegular,  // a folder, a device, a pipe
    notPlayable, // not a WAV file, or not of a format the program plays (WavChunks.h)
};

// A PCM WAV file opened for reading its frames in pieces, first to last, so
// a sound of any length (an RF64 take past 4 GiB too) is played with a few
// kilobytes in memory. Accepts RIFF and RF64 WAVE files of a playable format
// (playableFormat: PCM samples of 8 or 16 bits, 1 or 2 channels and a rate
// from 1 to 384000 Hz). Chunks other
// than "fmt " and "data" are skipped; a "data" chunk that claims more bytes
// than the file holds is cut to what is there; a partial last frame is left
// out. Not thread-safe: one reader per sound.
class WavFrameReader {
public:
    // What samples a reader takes: PCM only (what the players play), or also
    // 32-bit IEEE float (what a level check reads; `bitsPerSample` 32).
    enum class Samples { pcm, pcmOrFloat };

    // Empty when the file is missing or unreadable, or not such a file; then
    // `refusal`, when given, says why.
    [[nodiscard]] static std::optional<WavFrameReader>
    open(const std::filesystem::path& file, WavRefusal* refusal = nullptr, Samples samples = Samples::pcm);

    [[nodiscard]] const PcmFormat& format() const { return format_; }
    [[nodiscard]] bool floatSamples() const { return floatSamples_; }
    // Bytes of whole frames not read yet.
    [[nodiscard]] std::uint64_t remaining() const { return remaining_; }
    // Reads the next frames into `out`, whole frames only; returns the bytes
    // read: 0 at the end, and from then on when the file cannot be read.
    std::size_t read(std::span<std::byte> out);

private:
    WavFrameReader(std::ifstream in, const PcmFormat& format, std::uint64_t frameBytes, bool floatSamples);

    std::ifstream in_;
    PcmFormat format_;
    bool floatSamples_ = false;
    std::uint64_t remaining_ = 0;
};

// A PCM WAV file read whole: its format and its whole frames.
struct WavSound {
    PcmFormat format;
    std::vector<std::byte> frames;
};

// Reads a whole file by the reader's rules, for short sounds and checks.
[[nodiscard]] std::optional<WavSound> readWavSound(const std::filesystem::path& file);
// The same rules for a file already in memory.
[[nodiscard]] std::optional<WavSound> parseWavSound(std::span<const std::byte> bytes);

} // namespace sg::audio
