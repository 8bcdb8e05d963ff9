#pragma once

#include "PcmFormat.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace sg::audio {

// Plays short sound files once, in the background, on the default output.
// Several sounds may play at the same time; starting one never stops another.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // Reads the whole file and starts playing it; returns at once. False when
    // the file cannot be read, is not a PCM WAV file of a playable format, or
    // no output can be reached.
    virtual bool play(const std::filesystem::path& file) = 0;
    // Asks every playing sound to stop and returns without waiting for them.
    virtual void stopAll() = 0;
};

// A PCM WAV file read whole: its format and its whole frames.
struct WavSound {
    PcmFormat format;
    std::vector<std::byte> frames;
};

// Reads a RIFF/WAVE file with PCM samples of 8 or 16 bits, 1 or 2 channels and
// a rate from 1 to 384000 Hz. Chunks other than "fmt " and "data" are skipped;
// a "data" chunk that claims more bytes than the file holds is cut to what is
// there. Empty when the file is missing or unreadable, or not such a file.
[[nodiscard]] std::optional<WavSound> readWavSound(const std::filesystem::path& file);
// The same rules for a file already in memory.
[[nodiscard]] std::optional<WavSound> parseWavSound(std::span<const std::byte> bytes);

} // namespace sg::audio
