#include "RoomTone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sg::monitor {

namespace {

constexpr double kRoomFullScale = 32768.0;

double dbOfMeanSquare(double meanSquare)
{
    if (meanSquare <= 0.0)
        return RoomTone::kFloorDbfs;
    return std::max(RoomTone::kFloorDbfs, 10.0 * std::log10(meanSquare));
}

double dbOfPeak(int peak)
{
    if (peak <= 0)
        return RoomTone::kFloorDbfs;
    return std::max(RoomTone::kFloorDbfs, 20.0 * std::log10(peak / kRoomFullScale));
}

} // namespace

RoomTone::RoomTone(int channels, int sampleRate, double spanSeconds)
    : channels_(std::max(1, channels)), sampleRate_(std::max(1, sampleRate)),
      stepFrames_(std::max<std::size_t>(1, static_cast<std::size_t>(sampleRate_ * kWindowSeconds / kStepsPerWindow))),
      windowFrames_(stepFrames_ * kStepsPerWindow), whole_(spanSeconds <= 0.0)
{
    if (whole_) {
        mono_.assign(windowFrames_, 0);
    } else {
        const auto spanSteps = static_cast<std::size_t>(std::lround(spanSeconds * kStepsPerWindow / kWindowSeconds));
        spanWindows_ = std::max<std::size_t>(1, spanSteps + 1 - std::min<std::size_t>(spanSteps, kStepsPerWindow));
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
    window.meanSquare = squares / static_cast<double>(windowFrames_ * static_cast<std::size_t>(channels_)) /
                        (kRoomFullScale * kRoomFullScale);
    window.end = monoWritten_;
    addWindow(window);
}

void RoomTone::addWindow(const Window& window)
{
    if (!whole_) {
        windows_.push_back(window);
        if (windows_.size() > spanWindows_)
            windows_.pop_front();
        return;
    }
    const double db = dbOfMeanSquare(window.meanSquare);
    Bin& bin = bins_[static_cast<std::size_t>(std::lround((db - kFloorDbfs) * kBinsPerDb))];
    ++bin.windows;
    bin.meanSquares += window.meanSquare;
    bin.peak = std::max(bin.peak, window.peak);
    if (!quietest_ || window.meanSquare < quietest_->meanSquare) {
        quietest_ = window;
        quietestFlatness_ = flatnessOf(window);
    }
}

// The window's mix, while the ring still holds it; 0 when it does not.
double RoomTone::flatnessOf(const Window& window) const
{
    if (monoWritten_ - window.end + windowFrames_ > mono_.size() || window.end < windowFrames_)
        return 0.0;
    std::vector<std::int16_t> samples(windowFrames_);
    for (std::size_t i = 0; i < windowFrames_; ++i)
        samples[i] = mono_[(window.end - windowFrames_ + i) % mono_.size()];
    return spectralFlatness(samples, sampleRate_, kFlatnessLowHz, kFlatnessHighHz);
}

RoomToneFigures RoomTone::figures() const
{
    if (whole_) {
        if (!quietest_)
            return {};
        return figuresOf(bins_, *quietest_, quietestFlatness_);
    }
    if (windows_.empty())
        return {};
    const auto quietest = std::min_element(
        windows_.begin(), windows_.end(), [](const Window& a, const Window& b) { return a.meanSquare < b.meanSquare; });
    Histogram bins{};
    for (const Window& window : windows_) {
        const double db = dbOfMeanSquare(window.meanSquare);
        Bin& bin = bins[static_cast<std::size_t>(std::lround((db - kFloorDbfs) * kBinsPerDb))];
        ++bin.windows;
        bin.meanSquares += window.meanSquare;
        bin.peak = std::max(bin.peak, window.peak);
    }
    if (!flatnessSeen_ || flatnessSeen_->first != quietest->end)
        flatnessSeen_ = std::pair(quietest->end, flatnessOf(*quietest));
    return figuresOf(bins, *quietest, flatnessSeen_->second);
}

// The loud part is every window kLoudAboveFloorDb above the floor; when none
// stands out (a steady sound), the whole stretch.
RoomToneFigures RoomTone::figuresOf(const Histogram& bins, const Window& quietest, double flatness) const
{
    RoomToneFigures f;
    const double floor = dbOfMeanSquare(quietest.meanSquare);
    f.noiseFloorDbfs = floor;
    f.floorFlatness = flatness;
    f.floorIsNoise = quietest.meanSquare > 0.0 && flatness >= kBroadbandFlatness;
    const auto firstLoud = static_cast<std::size_t>(
        std::clamp(std::ceil((floor + kLoudAboveFloorDb - kFloorDbfs) * kBinsPerDb), 0.0, double(kBins)));
    auto partOf = [&](std::size_t from) {
        Bin part;
        for (std::size_t i = from; i < kBins; ++i) {
            part.windows += bins[i].windows;
            part.meanSquares += bins[i].meanSquares;
            part.peak = std::max(part.peak, bins[i].peak);
        }
        return part;
    };
    Bin loud = partOf(firstLoud);
    const bool standsOut = loud.windows > 0;
    if (!standsOut)
        loud = partOf(0);
    f.speechDbfs = dbOfMeanSquare(loud.meanSquares / static_cast<double>(std::max<std::uint64_t>(1, loud.windows)));
    f.speechPeakDbfs = dbOfPeak(loud.peak);
    if (standsOut)
        f.snrDb = *f.speechDbfs - floor;
    return f;
}

} // namespace sg::monitor
