/*
 * Keeps one input's peak values twice: in a ring of the last kPeakHistoryValues and in running
 * totals since the first. add feeds both; figures turns either the recent part of the ring or the
 * totals into peak and RMS levels in dBFS.
 */
#include "PeakHistory.h"

#include <algorithm>
#include <cmath>

namespace sg::audio {

namespace {

double dbfs(double amplitude)
{
    return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -std::numeric_limits<double>::infinity();
}

} // namespace

void PeakHistory::add(float peak)
{
    peak = std::abs(peak);
    if (!std::isfinite(peak))
        return;
    recent_[next_] = peak;
    next_ = (next_ + 1) % recent_.size();
    ++values_;
    sumSquares_ += static_cast<double>(peak) * peak;
    loudest_ = std::max(loudest_, peak);
}

InputLevel PeakHistory::figures(std::size_t count) const
{
    InputLevel level;
    if (values_ == 0)
        return level;
    double sumSquares = sumSquares_;
    double loudest = loudest_;
    std::uint64_t covered = values_;
    if (count > 0) {
        // Clamped to the values added and to the ring's length, so covered is at least 1 and the
        // division below never divides by zero; for example, count 10 after 3 adds covers 3.
        covered = std::min<std::uint64_t>({count, values_, recent_.size()});
        sumSquares = 0.0;
        loudest = 0.0;
        for (std::size_t i = 1; i <= covered; ++i) {
            // i = 1 is the newest value, just before next_; adding the ring's size keeps the index
            // from going below zero.
            const double v = recent_[(next_ + recent_.size() - i) % recent_.size()];
            sumSquares += v * v;
            loudest = std::max(loudest, v);
        }
    }
    level.values = covered;
    level.peakDbfs = dbfs(loudest);
    level.rmsDbfs = dbfs(std::sqrt(sumSquares / static_cast<double>(covered)));
    return level;
}

} // namespace sg::audio
