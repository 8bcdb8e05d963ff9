/*
 * Estimates a take's room tone and its loud part from overlapping windows of sound. add sums
 * squares and peaks per step of frames and writes each frame's channel mean into the ring mono_.
 * Once kStepsPerWindow steps have been heard, each closed step completes a window over the newest
 * kStepsPerWindow steps. addWindow files it into a level histogram, keeping the quietest window
 * (whole take), or into a queue of the newest spanWindows_ windows (a span). figures takes the
 * quietest window as the floor, judges from its ring samples whether it is broadband, and averages
 * the windows far enough above it as the loud part.
 */
#include "RoomTone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sg::monitor {

void RoomTone::Bin::add(const Bin& other)
{
    windows += other.windows;
    meanSquares += other.meanSquares;
    peak = std::max(peak, other.peak);
}

RoomTone::RoomTone(int channels, int sampleRate, double spanSeconds)
    : channels_(std::max(1, channels)), sampleRate_(std::max(1, sampleRate)),
      stepFrames_(std::max<std::size_t>(1, static_cast<std::size_t>(sampleRate_ * kWindowSeconds / kStepsPerWindow))),
      windowFrames_(stepFrames_ * kStepsPerWindow), whole_(spanSeconds <= 0.0)
{
    if (whole_) {
        // For the whole take the ring holds only the newest window, so flatness can be read only
        // for a window that is quietest as it closes.
        mono_.assign(windowFrames_, 0);
    } else {
        const auto spanSteps = static_cast<std::size_t>(std::lround(spanSeconds * kStepsPerWindow / kWindowSeconds));
        // Windows overlap by all but one step, so S steps hold S - kStepsPerWindow + 1 windows,
        // and at least one.
        spanWindows_ = std::max<std::size_t>(1, spanSteps + 1 - std::min<std::size_t>(spanSteps, kStepsPerWindow));
        // The ring covers the whole span (at least one window), so the span's quietest window can
        // be read back later.
        mono_.assign(std::max(spanSteps, std::size_t{kStepsPerWindow}) * stepFrames_, 0);
    }
}

void RoomTone::add(std::span<const std::int16_t> interleaved)
{
    for (const std::int16_t sample : interleaved) {
        const int magnitude = std::abs(static_cast<int>(sample));
        stepPeak_ = std::max(stepPeak_, magnitude);
        stepSquares_ += static_cast<double>(magnitude) * magnitude;
        frameSum_ += sample;
        if (++nextChannel_ < static_cast<std::size_t>(channels_))
            continue;
        nextChannel_ = 0;
        // Written modulo the ring size, overwriting the oldest frame; the integer cast truncates
        // the mean.
        mono_[monoWritten_ % mono_.size()] = static_cast<std::int16_t>(frameSum_ / channels_);
        ++monoWritten_;
        frameSum_ = 0;
        if (++stepRead_ == stepFrames_)
            closeStep();
    }
}

void RoomTone::closeStep()
{
    steps_.push_back({stepSquares_, stepPeak_});
    stepSquares_ = 0.0;
    stepPeak_ = 0;
    stepRead_ = 0;
    // steps_ slides by one step, so each window shares all but one step with the one before.
    if (steps_.size() > kStepsPerWindow)
        steps_.pop_front();
    if (steps_.size() < kStepsPerWindow)
        return;
    Window window;
    double squares = 0.0;
    for (const Step& step : steps_) {
        squares += step.squares;
        window.peak = std::max(window.peak, step.peak);
    }
    // Divided by every sample in the window and by full scale squared, so a full-scale square wave
    // gives 1.
    window.meanSquare =
        squares / static_cast<double>(windowFrames_ * static_cast<std::size_t>(channels_)) / (kFullScale * kFullScale);
    // The frame count at the window's end, which flatnessOf uses to find its samples in the ring.
    window.end = monoWritten_;
    addWindow(window);
}

void RoomTone::addWindow(Window window)
{
    // The bin counts kBinsPerDb bins per dB above kFloorDbfs, so the loudness histogram is indexed
    // by level.
    window.bin = static_cast<std::size_t>(std::lround((dbfsOfMeanSquare(window.meanSquare) - kFloorDbfs) * kBinsPerDb));
    if (!whole_) {
        windows_.push_back(window);
        if (windows_.size() > spanWindows_)
            windows_.pop_front();
        return;
    }
    bins_[window.bin].add({1, window.meanSquare, window.peak});
    if (!quietest_ || window.meanSquare < quietest_->meanSquare) {
        quietest_ = window;
        quietestFlatness_ = flatnessOf(window);
    }
}

// The window's mix, while the ring still holds it; 0 when it does not.
double RoomTone::flatnessOf(const Window& window) const
{
    // The window must still lie wholly in the ring, and must not start before the first frame
    // written.
    if (monoWritten_ - window.end + windowFrames_ > mono_.size() || window.end < windowFrames_)
        return 0.0;
    std::vector<std::int16_t> samples(windowFrames_);
    for (std::size_t i = 0; i < windowFrames_; ++i)
        samples[i] = mono_[(window.end - windowFrames_ + i) % mono_.size()];
    return spectralFlatness(samples, sampleRate_, kFlatnessLowHz, kFlatnessHighHz);
}

RoomToneFigures RoomTone::figures() const
{
    if (!whole_)
        return spanFigures();
    if (!quietest_)
        return {};
    const PartFrom partFrom = [this](std::size_t firstBin) {
        Bin part;
        for (std::size_t i = firstBin; i < kBins; ++i)
            part.add(bins_[i]);
        return part;
    };
    return figuresOf(partFrom, *quietest_, quietestFlatness_);
}

// The span's hundred windows are added up as they are, without a histogram.
RoomToneFigures RoomTone::spanFigures() const
{
    if (windows_.empty())
        return {};
    // Cached against the newest window's end: until another window closes, a reading returns the
    // same figures.
    if (figuresSeen_ && figuresSeen_->first == windows_.back().end)
        return figuresSeen_->second;
    const auto quietest = std::min_element(
        windows_.begin(), windows_.end(), [](const Window& a, const Window& b) { return a.meanSquare < b.meanSquare; });
    // Flatness is read again only when the quietest window changes.
    if (!flatnessSeen_ || flatnessSeen_->first != quietest->end)
        flatnessSeen_ = std::pair(quietest->end, flatnessOf(*quietest));
    const PartFrom partFrom = [this](std::size_t firstBin) {
        Bin part;
        for (const Window& window : windows_)
            if (window.bin >= firstBin)
                part.add({1, window.meanSquare, window.peak});
        return part;
    };
    figuresSeen_ = std::pair(windows_.back().end, figuresOf(partFrom, *quietest, flatnessSeen_->second));
    return figuresSeen_->second;
}

// The loud part is every window kLoudAboveFloorDb above the floor; when none
// stands out (a steady sound), the whole stretch.
RoomToneFigures RoomTone::figuresOf(const PartFrom& partFrom, const Window& quietest, double flatness)
{
    RoomToneFigures f;
    const double floor = dbfsOfMeanSquare(quietest.meanSquare);
    f.noiseFloorDbfs = floor;
    f.floorFlatness = flatness;
    f.floorIsNoise = quietest.meanSquare > 0.0 && flatness >= kBroadbandFlatness;
    const auto firstLoud = static_cast<std::size_t>(
        std::clamp(std::ceil((floor + kLoudAboveFloorDb - kFloorDbfs) * kBinsPerDb), 0.0, double(kBins)));
    Bin loud = partFrom(firstLoud);
    const bool standsOut = loud.windows > 0;
    if (!standsOut)
        loud = partFrom(0);
    // At least 1 so an empty part gives the floor level, not a division by zero.
    f.speechDbfs = dbfsOfMeanSquare(loud.meanSquares / static_cast<double>(std::max<std::uint64_t>(1, loud.windows)));
    f.speechPeakDbfs = dbfs(loud.peak);
    // The signal-to-noise ratio is set only when some window stands out above the floor.
    if (standsOut)
        f.snrDb = *f.speechDbfs - floor;
    return f;
}

} // namespace sg::monitor
