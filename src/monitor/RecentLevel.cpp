/*
 * Keeps one LevelSums per added block, all taken from a single mono LevelMeter so that clip runs
 * and hum stretches carry across blocks, and merges the blocks still held on each reading. Blocks
 * are trimmed by sample count when added and by arrival time when read.
 */
#include "RecentLevel.h"

namespace sg::monitor {

RecentLevel::RecentLevel(int sampleRate, Clock::duration span)
    : span_(span),
      spanSamples_(static_cast<std::uint64_t>(std::chrono::duration<double>(span).count() * sampleRate + 0.5)),
      sampleRate_(sampleRate), meter_(1, sampleRate)
{
}

void RecentLevel::add(Clock::time_point arrived, std::span<const std::int16_t> samples, bool followsOn)
{
    if (!followsOn)
        meter_.breakContinuity();
    meter_.add(samples);
    blocks_.push_back({arrived, meter_.takeRecentSums()});
    // The oldest block goes once the newer ones make up the span without it.
    std::uint64_t held = 0;
    for (const Block& block : blocks_)
        held += block.sums.samples;
    // At least one block stays; for 1 s at 48000 Hz, older blocks go once the newer ones hold
    // 48000 samples.
    while (blocks_.size() > 1 && held - blocks_.front().sums.samples >= spanSamples_) {
        held -= blocks_.front().sums.samples;
        blocks_.pop_front();
    }
}

LevelFigures RecentLevel::figures(Clock::time_point now)
{
    while (!blocks_.empty() && blocks_.front().arrived <= now - span_)
        blocks_.pop_front();
    LevelSums sums;
    for (const Block& block : blocks_)
        sums.merge(block.sums);
    return figuresOf(sums, 1);
}

void RecentLevel::clear()
{
    blocks_.clear();
    meter_ = LevelMeter(1, sampleRate_);
}

} // namespace sg::monitor
