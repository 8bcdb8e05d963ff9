/*
 * Judges whether a stretch of sound's level is low, good or high, and measures one stretch two
 * ways: SoundMeter hands each block to its loudness meter and its room-tone finder.
 */
#include "SoundFigures.h"

#include <cmath>

namespace sg::monitor {

std::optional<Level> judgeLevel(const LevelFigures& level, const SoundFigures& sound)
{
    if (level.frames == 0 || judge(level) == Verdict::silent)
        return std::nullopt;
    if (level.clipRuns > 0)
        return Level::high;
    // The loud part's peak is preferred, and the whole peak stands in only while no window stands
    // out: a loud part at -35 dBFS is low despite a -10 click.
    const double peak = sound.room.speechPeakDbfs.value_or(level.peakDbfs);
    if (peak < kLevelLowPeakDbfs)
        return Level::low;
    if (peak > kLevelHighPeakDbfs)
        return Level::high;
    return Level::good;
}

const char* levelWord(Level level)
{
    switch (level) {
    case Level::good: return "good";
    case Level::low: return "low";
    case Level::high: return "high";
    }
    return "?";
}

SoundMeter::SoundMeter(int channels, int sampleRate, double spanSeconds)
    : loudness_(channels, sampleRate,
                spanSeconds > 0.0 ? static_cast<std::uint64_t>(std::lround(spanSeconds * sampleRate)) : 0),
      room_(channels, sampleRate, spanSeconds)
{
}

void SoundMeter::add(std::span<const std::int16_t> interleaved)
{
    loudness_.add(interleaved);
    room_.add(interleaved);
}

void SoundMeter::add(std::span<const float> interleaved, std::span<const std::int16_t> asPcm)
{
    loudness_.add(interleaved);
    room_.add(asPcm);
}

SoundFigures SoundMeter::figures()
{
    return {loudness_.figures(), room_.figures()};
}

} // namespace sg::monitor
