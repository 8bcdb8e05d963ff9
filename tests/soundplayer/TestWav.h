#pragma once

// Builds WAV files for tests: sine frames in any port format, RIFF chunks
// assembled by hand so broken and unusual layouts can be written too.

#include "platform/audio/PcmFormat.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sg::test {

using Bytes = std::vector<std::byte>;

// Frames of a sine of `frequency` Hz at `amplitude` (0..1 of full scale), the
// same value on every channel.
Bytes sineFrames(const audio::PcmFormat& format, double frequency, double seconds, double amplitude = 0.5);

// One RIFF chunk: tag, little-endian size, body, pad byte when odd.
Bytes chunk(const std::string& tag, const Bytes& body, bool padOdd = true);
// A "fmt " body for plain PCM (tag 1) or any other format tag.
Bytes formatBody(const audio::PcmFormat& format, std::uint16_t tag = 1);
// "RIFF", size, "WAVE" and the chunks in the order given.
Bytes riffWave(const std::vector<Bytes>& chunks);
// The usual file: fmt then data.
Bytes wavFile(const audio::PcmFormat& format, const Bytes& frames);

void writeBytes(const std::filesystem::path& file, const Bytes& bytes);
// A 2-channel 44100 Hz 16-bit WAV file of a 1 kHz tone at half of full scale.
void writeToneWav(const std::filesystem::path& file, double seconds);

} // namespace sg::test
