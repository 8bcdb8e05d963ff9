#include "TruePeak.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace sg::monitor {

namespace {

// Four floats the compiler keeps in one vector register: lane p - 1 holds
// the point p/phases of the way between two samples.
using Lanes = float __attribute__((vector_size(16)));
constexpr int kMaxPhases = 4;
constexpr int kTaps = 49;

int phasesFor(int sampleRate)
{
    if (sampleRate < 96000)
        return 4;
    return sampleRate < 192000 ? 2 : 1;
}

// The filter by phase: tap p + phases·k of the windowed sinc weighs the
// sample k before the newest for the point p between. Phase 0 is the sample
// itself (the sinc is zero at every other multiple of the phase count), so
// it needs no lane.
struct Filter {
    std::array<Lanes, kTaps> byAge{};
    std::size_t reach = 0;
};

Filter makeFilter(int phases)
{
    Filter filter;
    if (phases == 1)
        return filter;
    filter.reach = static_cast<std::size_t>((kTaps - 2) / phases + 1);
    for (int j = 0; j < kTaps; ++j) {
        const int phase = j % phases;
        if (phase == 0)
            continue;
        const double m = j - (kTaps - 1) / 2.0;
        const double x = m * std::numbers::pi / phases;
        const double sinc = std::abs(m) > 1e-6 ? std::sin(x) / x : 1.0;
        const double hann = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * j / (kTaps - 1)));
        filter.byAge[static_cast<std::size_t>(j / phases)][phase - 1] = static_cast<float>(sinc * hann);
    }
    return filter;
}

const Filter& filterFor(int phases)
{
    static const Filter none = makeFilter(1);
    static const Filter twice = makeFilter(2);
    static const Filter fourTimes = makeFilter(4);
    if (phases == 4)
        return fourTimes;
    return phases == 2 ? twice : none;
}

Lanes magnitude(Lanes v)
{
    return v < 0 ? -v : v;
}

Lanes larger(Lanes a, Lanes b)
{
    return a > b ? a : b;
}

} // namespace

TruePeak::TruePeak(int channels, int sampleRate)
    : channels_(std::max(1, channels)), phases_(phasesFor(sampleRate)), reach_(filterFor(phases_).reach)
{
    line_.assign(static_cast<std::size_t>(channels_) * (reach_ > 0 ? reach_ - 1 : 0), 0.0f);
}

double TruePeak::add(std::span<const std::int16_t> interleaved)
{
    return addFrames(interleaved, 1.0f / 32768.0f);
}

double TruePeak::add(std::span<const float> interleaved)
{
    return addFrames(interleaved, 1.0f);
}

template <typename Sample> double TruePeak::addFrames(std::span<const Sample> interleaved, float scale)
{
    const auto width = static_cast<std::size_t>(channels_);
    const std::size_t frames = interleaved.size() / width;
    const Filter& filter = filterFor(phases_);
    const std::size_t kept = reach_ > 0 ? reach_ - 1 : 0;
    float samplePeak = 0.0f;
    Lanes between{};
    // One channel's samples after its memory; kept between adds, so that a
    // block of the size of the last one allocates nothing.
    std::vector<float>& line = work_;
    line.resize(kept + frames);
    for (std::size_t c = 0; c < width; ++c) {
        std::copy_n(line_.begin() + static_cast<std::ptrdiff_t>(c * kept), kept, line.begin());
        for (std::size_t i = 0; i < frames; ++i) {
            line[kept + i] = static_cast<float>(interleaved[i * width + c]) * scale;
            samplePeak = std::max(samplePeak, std::abs(line[kept + i]));
        }
        for (std::size_t n = kept; reach_ > 0 && n < kept + frames; ++n) {
            Lanes sum{};
            for (std::size_t age = 0; age < reach_; ++age)
                sum += filter.byAge[age] * line[n - age];
            between = larger(between, magnitude(sum));
        }
        std::copy_n(line.end() - static_cast<std::ptrdiff_t>(kept), kept,
                    line_.begin() + static_cast<std::ptrdiff_t>(c * kept));
    }
    float peak = samplePeak;
    for (int lane = 0; lane < kMaxPhases; ++lane)
        peak = std::max(peak, between[lane]);
    return peak;
}

} // namespace sg::monitor
