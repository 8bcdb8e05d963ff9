#include "Loudness.h"

#include "TruePeak.h"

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
    std::optional<TruePeak> truePeak;
    // The true peak of each piece of sound as it was added; with a span,
    // only the pieces that reach into it are kept.
    struct Piece {
        std::uint64_t end; // the frame after its last
        double truePeak;
    };
    std::deque<Piece> pieces; // oldest first
    double truePeakOfAll = 0.0;

    // What a reading found, and when: a figure is measured again only once
    // the sound it depends on has moved on. The library adds a gating block
    // for the integrated loudness every 100 ms of sound (its own rounding of
    // that to frames) and a short-term block for the range every second.
    LoudnessFigures last;
    std::optional<std::uint64_t> lastAt;     // frames heard at the last reading
    std::optional<std::uint64_t> gatingSeen; // the 100 ms step of the last integrated loudness
    std::optional<std::uint64_t> rangeSeen;  // the second of the last loudness range
    std::uint64_t framesPer100ms = 1;

    template <typename Sample> void addPeaks(std::span<const Sample> interleaved);
    [[nodiscard]] double truePeakNow() const;
};

// A large piece is measured in parts, so that the span's edge falls near
// where it should.
template <typename Sample> void LoudnessMeter::State::addPeaks(std::span<const Sample> interleaved)
{
    constexpr std::size_t kPartFrames = 4096;
    const auto width = static_cast<std::size_t>(channels);
    for (std::size_t at = 0; at < interleaved.size(); at += kPartFrames * width) {
        const auto part = interleaved.subspan(at, std::min(kPartFrames * width, interleaved.size() - at));
        const double peak = truePeak->add(part);
        frames += part.size() / width;
        if (recentFrames == 0) {
            truePeakOfAll = std::max(truePeakOfAll, peak);
            continue;
        }
        pieces.push_back({frames, peak});
        while (pieces.front().end + recentFrames <= frames)
            pieces.pop_front();
    }
}

double LoudnessMeter::State::truePeakNow() const
{
    double peak = truePeakOfAll;
    for (const Piece& piece : pieces)
        peak = std::max(peak, piece.truePeak);
    return peak;
}

LoudnessMeter::LoudnessMeter(int channels, int sampleRate, std::uint64_t recentFrames)
    : state_(std::make_unique<State>())
{
    state_->channels = std::clamp(channels, 1, 2);
    state_->sampleRate = std::max(1, sampleRate);
    state_->recentFrames = recentFrames;
    state_->framesPer100ms = static_cast<std::uint64_t>((state_->sampleRate + 5) / 10);
    state_->truePeak.emplace(state_->channels, state_->sampleRate);
    state_->st.reset(ebur128_init(static_cast<unsigned>(state_->channels),
                                  static_cast<unsigned long>(state_->sampleRate),
                                  EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_HISTOGRAM));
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
    state_->addPeaks(interleaved.first(frames * static_cast<std::size_t>(state_->channels)));
}

void LoudnessMeter::add(std::span<const float> interleaved)
{
    const auto frames = interleaved.size() / static_cast<std::size_t>(state_->channels);
    if (!state_->st || frames == 0)
        return;
    (void)ebur128_add_frames_float(state_->st.get(), interleaved.data(), frames);
    state_->addPeaks(interleaved.first(frames * static_cast<std::size_t>(state_->channels)));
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
    const double peak = state.truePeakNow();
    f.truePeakDbtp = known(EBUR128_SUCCESS, dbtp(peak));
    return f;
}

} // namespace sg::monitor
