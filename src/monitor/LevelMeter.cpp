/*
 * Turns interleaved 16-bit samples into running sums, and sums into level figures. add feeds every
 * sample into two LevelSums at once (the whole take, and the part since the last take). It also
 * follows each channel's full-scale run to count clips, and mixes each frame down for the hum
 * stretch, whose Goertzel state closeStretch turns into energies. figuresOf works on any
 * LevelSums, so sums merged from several blocks yield the same figures. Call breakContinuity
 * before samples that do not follow on.
 */
#include "LevelMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace sg::monitor {

double dbfs(double magnitude)
{
    if (magnitude <= 0.0)
        return LevelMeter::kFloorDbfs;
    // Example: magnitude 16384 gives 20·log10(0.5) ≈ -6.02 dBFS; magnitudes below the floor's
    // level are clamped to kFloorDbfs.
    return std::max(LevelMeter::kFloorDbfs, 20.0 * std::log10(magnitude / kFullScale));
}

double dbfsOfMeanSquare(double meanSquare)
{
    // The mean square is over full scale squared, so its root is scaled back to a 16-bit magnitude
    // first; a mean square of 1 gives 0 dBFS.
    return dbfs(std::sqrt(std::max(0.0, meanSquare)) * kFullScale);
}

namespace {

// +1 at the top of the range, -1 at the bottom, 0 in between.
int fullScaleSide(std::int16_t sample)
{
    // Both -32768 and -32767 count as the bottom, so the two ends of the range are treated alike.
    return sample >= 32767 ? 1 : sample <= -32767 ? -1 : 0;
}

} // namespace

Verdict judge(const LevelFigures& total)
{
    if (total.clipRuns > 0)
        return Verdict::clipping;
    if (total.rmsDbfs < LevelMeter::kSilentDbfs)
        return Verdict::silent;
    return Verdict::signal;
}

const char* verdictWord(Verdict verdict)
{
    switch (verdict) {
    case Verdict::signal: return "signal";
    case Verdict::silent: return "silent";
    case Verdict::clipping: return "clipping";
    case Verdict::noDevice: return "no device";
    }
    return "?";
}

LevelMeter::LevelMeter(int channels, int sampleRate)
    : channels_(std::max(1, channels)), runs_(static_cast<std::size_t>(channels_), 0)
{
    // Below kHumStretchesPerSecond samples a second a stretch would hold no frame, so
    // stretchFrames_ stays 0 and hum is never measured; at 48000 Hz a stretch is 9600 frames.
    if (sampleRate < kHumStretchesPerSecond)
        return;
    stretchFrames_ = static_cast<std::size_t>(sampleRate / kHumStretchesPerSecond);
    // The Goertzel coefficient 2·cos(2πf/rate) for each hum frequency, used by the recurrence in
    // addToStretch.
    for (std::size_t i = 0; i < kHumFrequencies.size(); ++i)
        coefficients_[i] = 2.0 * std::cos(2.0 * std::numbers::pi * kHumFrequencies[i] / sampleRate);
}

void LevelMeter::add(std::span<const std::int16_t> interleaved)
{
    for (const std::int16_t sample : interleaved) {
        // Taken as int, so -32768 becomes 32768 without overflowing int16_t.
        const int magnitude = std::abs(static_cast<int>(sample));
        const double square = static_cast<double>(magnitude) * magnitude;
        for (Sums* sums : {&total_, &recent_}) {
            sums->peak = std::max(sums->peak, magnitude);
            sums->squares += square;
            ++sums->samples;
        }
        // A run stays on one side: a full-scale square wave swinging from top
        // to bottom clips once per half period.
        int& run = runs_[nextChannel_];
        const int side = fullScaleSide(sample);
        // The run grows while the side stays the same, restarts at ±1 when it flips, and is reset
        // by any sample off full scale: top, top, top gives 1, 2, 3.
        run = side == 0 ? 0 : (run * side > 0 ? run + side : side);
        // Counted only when the run reaches exactly kClipRunLength, so a run of 10 still adds a
        // single clip.
        if (run * side == kClipRunLength) {
            ++total_.clipRuns;
            ++recent_.clipRuns;
        }
        // Channels past kMaxChannels still go into the totals and the mix, but not into the
        // per-channel sums.
        if (nextChannel_ < static_cast<std::size_t>(kMaxChannels)) {
            for (Sums* sums : {&total_, &recent_}) {
                sums->channelSums[nextChannel_] += sample;
                sums->channelSquares[nextChannel_] += square;
            }
        }
        frameSum_ += sample;
        // The frame is complete after its last channel; the hum analysis sees the mean of its
        // channels.
        if (++nextChannel_ == runs_.size()) {
            nextChannel_ = 0;
            if (stretchFrames_ != 0)
                addToStretch(frameSum_ / channels_);
            frameSum_ = 0.0;
        }
    }
}

void LevelMeter::breakContinuity()
{
    std::fill(runs_.begin(), runs_.end(), 0);
    nextChannel_ = 0;
    frameSum_ = 0.0;
    dropStretch();
}

void LevelMeter::addToStretch(double mixed)
{
    for (std::size_t i = 0; i < coefficients_.size(); ++i) {
        const double s = mixed + coefficients_[i] * s1_[i] - s2_[i];
        s2_[i] = s1_[i];
        s1_[i] = s;
    }
    stretchSum_ += mixed;
    stretchSquares_ += mixed * mixed;
    if (++stretchRead_ == stretchFrames_)
        closeStretch();
}

// A component A·cos(ωn) making whole periods in N samples has |X| = A·N/2
// and the energy N·A²/2 = 2·|X|²/N.
void LevelMeter::closeStretch()
{
    const auto n = static_cast<double>(stretchFrames_);
    for (Sums* sums : {&total_, &recent_}) {
        for (std::size_t i = 0; i < coefficients_.size(); ++i) {
            // |X|² from the last two filter states; the max(0) guards against a rounding result
            // just below zero.
            const double power = s1_[i] * s1_[i] + s2_[i] * s2_[i] - coefficients_[i] * s1_[i] * s2_[i];
            sums->humEnergy[i] += 2.0 * std::max(0.0, power) / n;
        }
        // Sum of squares minus N·mean², i.e. the stretch's energy with its DC part removed, so a
        // constant offset does not count as varying.
        sums->varyingEnergy += std::max(0.0, stretchSquares_ - stretchSum_ * stretchSum_ / n);
    }
    dropStretch();
}

void LevelMeter::dropStretch()
{
    s1_ = {};
    s2_ = {};
    stretchSum_ = 0.0;
    stretchSquares_ = 0.0;
    stretchRead_ = 0;
}

void LevelSums::merge(const LevelSums& other)
{
    peak = std::max(peak, other.peak);
    squares += other.squares;
    samples += other.samples;
    clipRuns += other.clipRuns;
    for (std::size_t c = 0; c < channelSums.size(); ++c) {
        channelSums[c] += other.channelSums[c];
        channelSquares[c] += other.channelSquares[c];
    }
    for (std::size_t i = 0; i < humEnergy.size(); ++i)
        humEnergy[i] += other.humEnergy[i];
    varyingEnergy += other.varyingEnergy;
}

LevelFigures figuresOf(const LevelSums& sums, int channels)
{
    LevelFigures f;
    f.peakDbfs = dbfs(sums.peak);
    f.rmsDbfs =
        sums.samples ? dbfs(std::sqrt(sums.squares / static_cast<double>(sums.samples))) : LevelMeter::kFloorDbfs;
    f.clipRuns = sums.clipRuns;
    f.channels = std::max(1, channels);
    // Samples over channels; a trailing partial frame is dropped by the integer division.
    f.frames = sums.samples / static_cast<std::uint64_t>(f.channels);
    for (std::size_t c = 0; c < static_cast<std::size_t>(std::min(f.channels, kMaxChannels)); ++c) {
        // At least 1 so an empty sum divides safely; its RMS is then the floor and its offset 0.
        const double frames = std::max<double>(1.0, static_cast<double>(f.frames));
        f.channelRmsDbfs[c] = f.frames ? dbfs(std::sqrt(sums.channelSquares[c] / frames)) : LevelMeter::kFloorDbfs;
        f.dcOffset[c] = sums.channelSums[c] / frames / kFullScale;
    }
    // The family (50 Hz or 60 Hz) that carries more.
    constexpr std::size_t kFamily = kHumFrequencies.size() / 2;
    // With no varying energy (no whole stretch heard), humHz stays 0.
    if (sums.varyingEnergy > 0.0) {
        for (std::size_t first : {std::size_t{0}, kFamily}) {
            double family = 0.0;
            for (std::size_t i = first; i < first + kFamily; ++i)
                family += sums.humEnergy[i];
            const double share = std::min(1.0, family / sums.varyingEnergy);
            // The humHz check always takes the first family; the second replaces it only with a
            // larger share.
            if (share > f.humShare || f.humHz == 0) {
                f.humShare = share;
                f.humFundamentalShare = std::min(1.0, sums.humEnergy[first] / sums.varyingEnergy);
                f.humHz = kHumFrequencies[first];
            }
        }
    }
    return f;
}

LevelFigures LevelMeter::total() const
{
    return figuresOf(total_, channels_);
}

LevelFigures LevelMeter::takeRecent()
{
    return figuresOf(takeRecentSums(), channels_);
}

LevelSums LevelMeter::takeRecentSums()
{
    // Copied before the reset, so the next take starts from empty sums.
    const LevelSums sums = recent_;
    recent_ = Sums{};
    return sums;
}

} // namespace sg::monitor
