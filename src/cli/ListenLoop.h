#pragma once

#include "StopSignals.h"

#include "platform/audio/WaveInPort.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace sg::cli {

// How a listening (check) or a take (record) ended.
enum class ListenEnd {
    heard,   // all the sound asked for came
    starved, // the input delivered too little within the grace period
    stopped, // a stop signal came
    lost,    // the input reported an error (see ListenResult::health)
    ended,   // the command's own step ended it
};

struct ListenResult {
    ListenEnd end = ListenEnd::heard;
    audio::PortError health = audio::PortError::ok; // why, when lost
};

// What the loop watches: the frames heard so far and the input's health.
struct ListenInput {
    std::function<std::uint64_t()> frames;
    std::function<audio::PortError()> health;
};

// Runs once per wake-up, before the loop judges the frames: the longest it
// lets the loop wait before the next wake-up, or nullopt to end it.
using ListenStep = std::function<std::optional<std::chrono::milliseconds>()>;

// The terminal commands' one way to listen "for N seconds of sound, with a
// grace period": `wantedFrames` counts sound, not wall time, since an audio
// server slow to start a stream must not shorten it; an input that delivers
// nothing is given up on kStreamStartGrace after `wantedFrames` could have
// come at `sampleRate`. Without `wantedFrames` it runs until a stop signal,
// a lost input or the step's end. A stop signal ends the wait at once.
[[nodiscard]] ListenResult listenFor(std::optional<std::uint64_t> wantedFrames, int sampleRate,
                                     const ListenInput& input, StopSignals& stop, const ListenStep& step);

} // namespace sg::cli
