/*
 * Runs the wait shared by check and record. Each pass asks the command's step how long it may
 * sleep, compares the frames heard with the wanted count, sleeps on the stop signals, then checks
 * the input's health.
 */
#include "ListenLoop.h"

#include "ChosenInput.h"

#include <algorithm>

namespace sg::cli {

using Clock = std::chrono::steady_clock;

ListenResult listenFor(std::optional<std::uint64_t> wantedFrames, int sampleRate, const ListenInput& input,
                       StopSignals& stop, const ListenStep& step)
{
    const auto start = Clock::now();
    const std::chrono::duration<double> sound(wantedFrames ? static_cast<double>(*wantedFrames) / sampleRate : 0.0);
    // Example: 48000 frames at 48000 Hz is one second of sound, so the loop gives up at one second
    // plus kStreamStartGrace.
    const auto giveUp = wantedFrames ? start + std::chrono::duration_cast<Clock::duration>(sound + kStreamStartGrace)
                                     : Clock::time_point::max();
    while (true) {
        const std::optional<std::chrono::milliseconds> allowed = step();
        if (!allowed)
            return {ListenEnd::ended};
        std::chrono::milliseconds wait = *allowed;
        if (wantedFrames) {
            const std::uint64_t frames = input.frames();
            if (frames >= *wantedFrames)
                return {ListenEnd::heard};
            if (Clock::now() >= giveUp)
                return {ListenEnd::starved};
            // No sooner than the missing frames can have come.
            wait = std::min(wait, std::chrono::milliseconds((*wantedFrames - frames) * 1000 / sampleRate));
        }
        // Example: 20 missing frames at 48000 Hz round down to 0 ms; the 1 ms floor keeps the loop
        // from spinning.
        if (stop.waitFor(std::max(wait, std::chrono::milliseconds(1))))
            return {ListenEnd::stopped};
        if (const audio::PortError health = input.health(); health != audio::PortError::ok)
            return {ListenEnd::lost, health};
    }
}

} // namespace sg::cli
