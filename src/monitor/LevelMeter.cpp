#include "LevelMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sg::monitor {

namespace {

constexpr double kFullScale = 32768.0;

double dbfs(double magnitude)
{
    if (magnitude <= 0.0)
        return LevelMeter::kFloorDbfs;
    return std::max(LevelMeter::kFloorDbfs, 20.0 * std::log10(magnitude / kFullScale));
}

// +1 at the top of the range, -1 at the bottom, 0 in between.
int fullScaleSide(std::int16_t sample)
{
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

LevelMeter::LevelMeter(int channels) : channels_(std::max(1, channels)), runs_(static_cast<std::size_t>(channels_), 0)
{
}

void LevelMeter::add(std::span<const std::int16_t> interleaved)
{
    for (const std::int16_t sample : interleaved) {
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
        run = side == 0 ? 0 : (run * side > 0 ? run + side : side);
        if (run * side == kClipRunLength) {
            ++total_.clipRuns;
            ++recent_.clipRuns;
        }
        nextChannel_ = (nextChannel_ + 1) % runs_.size();
    }
}

void LevelSums::merge(const LevelSums& other)
{
    peak = std::max(peak, other.peak);
    squares += other.squares;
    samples += other.samples;
    clipRuns += other.clipRuns;
}

LevelFigures figuresOf(const LevelSums& sums, int channels)
{
    LevelFigures f;
    f.peakDbfs = dbfs(sums.peak);
    f.rmsDbfs =
        sums.samples ? dbfs(std::sqrt(sums.squares / static_cast<double>(sums.samples))) : LevelMeter::kFloorDbfs;
    f.clipRuns = sums.clipRuns;
    f.frames = sums.samples / static_cast<std::uint64_t>(std::max(1, channels));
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
    const LevelSums sums = recent_;
    recent_ = Sums{};
    return sums;
}

} // namespace sg::monitor
