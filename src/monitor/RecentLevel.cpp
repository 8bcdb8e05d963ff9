#include "RecentLevel.h"

namespace sg::monitor {

RecentLevel::RecentLevel(Clock::duration span) : span_(span)
{
}

void RecentLevel::add(Clock::time_point arrived, std::span<const std::int16_t> samples)
{
    meter_.add(samples);
    blocks_.push_back({arrived, meter_.takeRecentSums()});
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
    meter_ = LevelMeter(1);
}

} // namespace sg::monitor
