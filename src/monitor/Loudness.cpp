#include "Loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace sg::monitor {

namespace {

constexpr double kMomentarySeconds = 0.4;
constexpr double kShortTermSeconds = 3.0;

struct StateDeleter {
    void operator()(ebur128_state* st) const { ebur128_destroy(&st); }
};

std::optional<double> known(int error, double value)
{
    if (error != EBUR128_SUCCESS || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double dbtp(double linear)
{
    return linear > 0.0 ? 20.0 * std::log10(linear) : -HUGE_VAL;
}

} // namespace

struct LoudnessMeter::State {
    std::unique_ptr<ebur128_state, StateDeleter> st;
    int channels = 1;
    int sampleRate = 0;
    std::uint64_t frames = 0;
    std::uint64_t recentFrames = 0; // 0: the true peak of everything
    struct Piece {
        std::uint64_t frames;
        double truePeak;
    };
    std::deque<Piece> recent; // oldest first; while recentFrames > 0
};

LoudnessMeter::LoudnessMeter(int channels, int sampleRate, std::uint64_t recentFrames) : state_(std::make_unique<State>())
{
    state_->channels = std::clamp(channels, 1, 2);
    state_->sampleRate = std::max(1, sampleRate);
    state_->recentFrames = recentFrames;
    state_->st.reset(ebur128_init(static_cast<unsigned>(state_->channels), static_cast<unsigned long>(state_->sampleRate),
                                  EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK |
                                      EBUR128_MODE_HISTOGRAM));
}

LoudnessMeter::~LoudnessMeter() = default;
LoudnessMeter::LoudnessMeter(LoudnessMeter&&) noexcept = default;
LoudnessMeter& LoudnessMeter::operator=(LoudnessMeter&&) noexcept = default;

void LoudnessMeter::add(std::span<const std::int16_t> interleaved)
{
    const auto frames = interleaved.size() / static_cast<std::size_t>(state_->channels);
    if (!state_->st || frames == 0)
        return;
    (void)ebur128_add_frames_short(state_->st.get(), interleaved.data(), frames);
    addedFrames(frames);
}

void LoudnessMeter::add(std::span<const float> interleaved)
{
    const auto frames = interleaved.size() / static_cast<std::size_t>(state_->channels);
    if (!state_->st || frames == 0)
        return;
    (void)ebur128_add_frames_float(state_->st.get(), interleaved.data(), frames);
    addedFrames(frames);
}

void LoudnessMeter::addedFrames(std::uint64_t frames)
{
    state_->frames += frames;
    if (state_->recentFrames == 0)
        return;
    double peak = 0.0;
    for (int c = 0; c < state_->channels; ++c) {
        double channelPeak = 0.0;
        if (ebur128_prev_true_peak(state_->st.get(), static_cast<unsigned>(c), &channelPeak) == EBUR128_SUCCESS)
            peak = std::max(peak, channelPeak);
    }
    state_->recent.push_back({frames, peak});
    std::uint64_t held = 0;
    for (const State::Piece& piece : state_->recent)
        held += piece.frames;
    while (state_->recent.size() > 1 && held - state_->recent.front().frames >= state_->recentFrames) {
        held -= state_->recent.front().frames;
        state_->recent.pop_front();
    }
}

LoudnessFigures LoudnessMeter::figures() const
{
    LoudnessFigures f;
    ebur128_state* st = state_->st.get();
    if (!st || state_->frames == 0)
        return f;
    const double heard = static_cast<double>(state_->frames) / state_->sampleRate;
    double value = 0.0;
    if (heard >= kMomentarySeconds) {
        const int error = ebur128_loudness_momentary(st, &value);
        f.momentaryLufs = known(error, value);
    }
    if (heard >= kShortTermSeconds) {
        const int error = ebur128_loudness_shortterm(st, &value);
        f.shortTermLufs = known(error, value);
    }
    {
        const int error = ebur128_loudness_global(st, &value);
        f.integratedLufs = known(error, value);
    }
    if (heard >= kShortTermSeconds) {
        const int error = ebur128_loudness_range(st, &value);
        f.rangeLu = known(error, value);
    }
    double peak = 0.0;
    if (state_->recentFrames == 0) {
        for (int c = 0; c < state_->channels; ++c) {
            double channelPeak = 0.0;
            if (ebur128_true_peak(st, static_cast<unsigned>(c), &channelPeak) == EBUR128_SUCCESS)
                peak = std::max(peak, channelPeak);
        }
    } else {
        for (const State::Piece& piece : state_->recent)
            peak = std::max(peak, piece.truePeak);
    }
    f.truePeakDbtp = known(EBUR128_SUCCESS, dbtp(peak));
    return f;
}

} // namespace sg::monitor
