#pragma once

#include <cstdint>

namespace sg::audio {

// Linear PCM as the wave-in port delivers it: 8-bit samples are unsigned
// (silence = 128), 16-bit samples are signed little-endian; channels are
// interleaved frame by frame.
struct PcmFormat {
    int channels = 1;
    int sampleRate = 8000;
    int bitsPerSample = 16;

    [[nodiscard]] int blockAlign() const { return channels * bitsPerSample / 8; }
    [[nodiscard]] int bytesPerSecond() const { return blockAlign() * sampleRate; }

    friend bool operator==(const PcmFormat&, const PcmFormat&) = default;
};

// The formats every wave-in port accepts: 1-2 channels, 8000/11025/22050/44100 Hz,
// 8 or 16 bits.
[[nodiscard]] bool isPortFormat(const PcmFormat& format);

} // namespace sg::audio
