#include "Loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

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
    // With a span the true peak (4× oversampling, most of the cost) is
    // measured only when asked, from the newest frames kept in a ring, by
    // a state of its own: a live readout nobody looks at costs little.
    std::vector<std::int16_t> ring; // recentFrames frames, interleaved
    std::unique_ptr<ebur128_state, StateDeleter> peakState;
    std::uint64_t peakFedUpTo = 0; // frames fed to peakState
    struct Piece {
        std::uint64_t end; // the frame after its last
        double truePeak;
    };
    std::deque<Piece> pieces; // oldest first

    // What a reading found, and when: a figure is measured again only once
    // the sound it depends on has moved on. The library adds a gating block
    // for the integrated loudness every 100 ms of sound (its own rounding of
    // that to frames) and a short-term block for the range every second.
    LoudnessFigures last;
    std::optional<std::uint64_t> lastAt;     // frames heard at the last reading
    std::optional<std::uint64_t> gatingSeen; // the 100 ms step of the last integrated loudness
    std::optional<std::uint64_t> rangeSeen;  // the second of the last loudness range
    std::uint64_t framesPer100ms = 1;

    void measureRecentPeaks();
};

void LoudnessMeter::State::measureRecentPeaks()
{
    const std::uint64_t from = frames > recentFrames ? frames - recentFrames : 0;
    if (!peakState || peakFedUpTo < from) { // what came between is gone: start afresh
        peakState.reset(ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(sampleRate),
                                     EBUR128_MODE_TRUE_PEAK));
        pieces.clear();
        peakFedUpTo = from;
    }
    const auto width = static_cast<std::uint64_t>(channels);
    while (peakState && peakFedUpTo < frames) {
        const std::uint64_t at = peakFedUpTo % recentFrames;
        const std::uint64_t count = std::min(frames - peakFedUpTo, recentFrames - at);
        (void)ebur128_add_frames_short(peakState.get(), ring.data() + at * width, count);
        double peak = 0.0;
        for (int c = 0; c < channels; ++c) {
            double channelPeak = 0.0;
            if (ebur128_prev_true_peak(peakState.get(), static_cast<unsigned>(c), &channelPeak) == EBUR128_SUCCESS)
                peak = std::max(peak, channelPeak);
        }
        peakFedUpTo += count;
        pieces.push_back({peakFedUpTo, peak});
    }
    while (!pieces.empty() && pieces.front().end <= from)
        pieces.pop_front();
}

LoudnessMeter::LoudnessMeter(int channels, int sampleRate, std::uint64_t recentFrames)
    : state_(std::make_unique<State>())
{
    state_->channels = std::clamp(channels, 1, 2);
    state_->sampleRate = std::max(1, sampleRate);
    state_->recentFrames = recentFrames;
    state_->framesPer100ms = static_cast<std::uint64_t>((state_->sampleRate + 5) / 10);
    const int peakMode = recentFrames > 0 ? 0 : EBUR128_MODE_TRUE_PEAK;
    state_->st.reset(
        ebur128_init(static_cast<unsigned>(state_->channels), static_cast<unsigned long>(state_->sampleRate),
                     EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | peakMode | EBUR128_MODE_HISTOGRAM));
    if (recentFrames > 0)
        state_->ring.assign(static_cast<std::size_t>(recentFrames) * static_cast<std::size_t>(state_->channels), 0);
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
    if (state_->recentFrames > 0) {
        const auto width = static_cast<std::size_t>(state_->channels);
        const auto span = static_cast<std::size_t>(state_->recentFrames);
        // Only the newest frames of a large piece stay.
        std::size_t first = frames > span ? frames - span : 0;
        while (first < frames) {
            const auto at = static_cast<std::size_t>((state_->frames + first) % span);
            const std::size_t count = std::min(frames - first, span - at);
            std::copy_n(interleaved.data() + first * width, count * width, state_->ring.data() + at * width);
            first += count;
        }
    }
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
}

LoudnessFigures LoudnessMeter::figures()
{
    State& state = *state_;
    ebur128_state* st = state.st.get();
    if (!st || state.frames == 0)
        return {};
    if (state.lastAt == state.frames)
        return state.last;
    const std::uint64_t gatingStep = state.frames / state.framesPer100ms;
    const std::uint64_t rangeStep = state.frames / (10 * state.framesPer100ms);
    state.lastAt = state.frames;
    LoudnessFigures& f = state.last;
    const double heard = static_cast<double>(state.frames) / state.sampleRate;
    double value = 0.0;
    if (heard >= kMomentarySeconds) {
        const int error = ebur128_loudness_momentary(st, &value);
        f.momentaryLufs = known(error, value);
    }
    if (heard >= kShortTermSeconds) {
        const int error = ebur128_loudness_shortterm(st, &value);
        f.shortTermLufs = known(error, value);
    }
    if (state.gatingSeen != gatingStep) {
        const int error = ebur128_loudness_global(st, &value);
        f.integratedLufs = known(error, value);
        state.gatingSeen = gatingStep;
    }
    if (heard >= kShortTermSeconds && state.rangeSeen != rangeStep) {
        const int error = ebur128_loudness_range(st, &value);
        f.rangeLu = known(error, value);
        state.rangeSeen = rangeStep;
    }
    double peak = 0.0;
    if (state.recentFrames == 0) {
        for (int c = 0; c < state.channels; ++c) {
            double channelPeak = 0.0;
            if (ebur128_true_peak(st, static_cast<unsigned>(c), &channelPeak) == EBUR128_SUCCESS)
                peak = std::max(peak, channelPeak);
        }
    } else {
        state.measureRecentPeaks();
        for (const State::Piece& piece : state.pieces)
            peak = std::max(peak, piece.truePeak);
    }
    f.truePeakDbtp = known(EBUR128_SUCCESS, dbtp(peak));
    return f;
}

} // namespace sg::monitor
