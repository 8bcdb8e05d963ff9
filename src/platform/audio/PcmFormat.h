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

// The format of a take recorded with the window's record button, and the
// default of `record`: 2 channels, 44100 Hz, 16 bits.
inline constexpr PcmFormat kTakeFormat{2, 44100, 16};

// The formats every wave-in port accepts (and the recorder records): each
// channel count with each rate and each sample size.
inline constexpr int kPortChannels[] = {1, 2};
inline constexpr int kPortRates[] = {8000, 11025, 22050, 44100};
inline constexpr int kPortBits[] = {8, 16};
[[nodiscard]] bool isPortFormat(const PcmFormat& format);

} // namespace sg::audio
