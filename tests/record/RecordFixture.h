#pragma once

#include "record/WaveRecord.h"

#include "TestFiles.h"
#include "platform/audio/SimulatedWaveIn.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace sg::record::test {

// A recorder on the simulated input. Pushed frames carry a running sample
// number, so a saved take shows which frames it holds and in what order.
class RecordFixture : public ::testing::Test {
protected:
    // Pushes `frames` mono samples (every channel gets the same value).
    void push(std::size_t frames)
    {
        std::vector<std::int16_t> samples(frames);
        for (auto& s : samples)
            s = static_cast<std::int16_t>(next_++);
        system.pushSamples(samples);
    }

    // The frames a 16-bit take of `channels` should hold, from sample `first`.
    static std::vector<std::byte> expectedFrames(std::uint64_t first, std::uint64_t frames, int channels)
    {
        std::vector<std::byte> bytes;
        for (std::uint64_t i = 0; i < frames; ++i) {
            const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(first + i));
            for (int ch = 0; ch < channels; ++ch) {
                bytes.push_back(static_cast<std::byte>(v & 0xFF));
                bytes.push_back(static_cast<std::byte>(v >> 8));
            }
        }
        return bytes;
    }

    // Frames of a saved file (bytes after the 44-byte header).
    static std::vector<std::byte> savedFrames(const std::filesystem::path& path)
    {
        const auto file = readAll(path);
        return file.size() < 44 ? std::vector<std::byte>{} : std::vector<std::byte>(file.begin() + 44, file.end());
    }

    audio::SimulatedWaveIn system;
    WaveRecord record{system};
    TempDir folder;
    std::uint64_t next_ = 0;
};

} // namespace sg::record::test
