#pragma once

#include "monitor/WaveInForm.h"
#include "platform/audio/SimulatedWaveIn.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace sg::monitor::test {

// The whole store as one pass of GetSample reads it.
inline std::vector<std::int16_t> readStore(const WaveInForm& form)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(form.GetSampleCount()));
    for (int i = 1; i <= form.GetSampleCount(); ++i)
        form.GetSample(samples[static_cast<std::size_t>(i - 1)], i);
    return samples;
}

// Polls `condition` until it holds or `limit` passed; the capture thread
// copies a block after the port returned it, so tests wait for the copy.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Pushes `block` until the store shows it. The capture thread hands the
// block back to the device a moment after copying it, and samples pushed in
// between are dropped, so one push alone may be lost. The device fills the
// part whose place is PartsStored() % kParts next, and a drop moves that
// place on, so each push starts with the part of the block that belongs
// there: every part lands in its own place.
inline bool pushUntilStored(audio::SimulatedWaveIn& input, const WaveInForm& form,
                            const std::vector<std::int16_t>& block)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto nextPlace = static_cast<std::ptrdiff_t>(form.PartsStored() % WaveInForm::kParts);
        std::vector<std::int16_t> fromNextPlace(block.size());
        std::rotate_copy(block.begin(), block.begin() + nextPlace * WaveInForm::kPartSamples, block.end(),
                         fromNextPlace.begin());
        input.pushSamples(fromNextPlace);
        if (waitUntil([&] { return readStore(form) == block; }, std::chrono::milliseconds(20)))
            return true;
    }
    return false;
}

// Threads of this process, from /proc.
inline int threadCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

} // namespace sg::monitor::test
