#pragma once

#include "PcmFormat.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sg::audio {

// A test or demonstration signal that the simulated input renders in any port
// format: silence, a sine, a square wave or the samples of a WAV file (looped).
class SignalSource {
public:
    static SignalSource silence();
    // amplitude is linear full scale (1.0 = 0 dBFS); 0.5 is about -6 dBFS.
    static SignalSource sine(double frequencyHz, double amplitude = 0.5);
    static SignalSource square(double frequencyHz, double amplitude = 1.0);
    // The file's samples, replayed exactly at its own rate and sample size;
    // nullopt when the file cannot be read or is not of a format the program
    // plays (WavFrameReader).
    static std::optional<SignalSource> wavFile(const std::filesystem::path& path, std::string* error = nullptr);
    // Parses "sine:FREQ", "silence", "square:FREQ" or a WAV file path.
    static std::optional<SignalSource> parse(const std::string& spec, std::string* error = nullptr);

    // Appends `frames` frames in `format`, starting at frame `position` of the
    // signal as heard at the format's rate.
    void render(const PcmFormat& format, std::uint64_t position, std::size_t frames, std::vector<std::byte>& out) const;

private:
    // The value in [-1, 1] of a generated signal at `seconds`, the same in every channel.
    [[nodiscard]] double valueAt(double seconds) const;
    void renderSamples(const PcmFormat& format, std::uint64_t position, std::size_t frames,
                       std::vector<std::byte>& out) const;

    enum class Kind { silence, sine, square, samples };
    Kind kind_ = Kind::silence;
    double frequency_ = 0.0;
    double amplitude_ = 0.0;
    std::vector<std::int16_t> samples_; // interleaved, samplesChannels_ per frame
    int samplesChannels_ = 1;
    int samplesRate_ = 44100;
};

// Writes one value in [-1, 1] as a sample of `bitsPerSample` (8 unsigned, 16 signed LE).
void appendSample(double value, int bitsPerSample, std::vector<std::byte>& out);
// Writes a 16-bit sample as one of `bitsPerSample`: itself, or its high byte
// (unsigned) for 8 bits, which gives an 8-bit source's own sample back.
void appendPcmSample(std::int16_t sample, int bitsPerSample, std::vector<std::byte>& out);

} // namespace sg::audio
