#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sg::monitor {

// The peak between the samples (ITU-R BS.1770-4 annex 2): the sound
// oversampled 4× (2× from 96 kHz, not at all from 192 kHz) by a 49-tap
// Hann-windowed sinc, the largest magnitude of the samples and of the
// points between them. The filter's memory carries over from one add to the
// next, so a sound measured in pieces peaks where it does whole.
class TruePeak {
public:
    TruePeak(int channels, int sampleRate);

    // The true peak (linear, full scale 1.0) of these interleaved frames.
    double add(std::span<const std::int16_t> interleaved);
    double add(std::span<const float> interleaved); // full scale ±1.0

private:
    template <typename Sample> double addFrames(std::span<const Sample> interleaved, float scale);

    int channels_;
    int phases_;              // points between two samples, plus one
    std::size_t reach_;       // samples each point between depends on
    std::vector<float> line_; // the filter's memory: each channel's last reach_ - 1 samples
    std::vector<float> work_; // addFrames' room for one channel
};

} // namespace sg::monitor
