#pragma once

#include "platform/audio/InputChoice.h"
#include "platform/audio/WaveInPort.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace sg::cli {

// The input a terminal command listens to: device 0 of `system` is the one
// --device chose (or the default input).
struct ChosenInput {
    std::unique_ptr<audio::WaveInSystem> system;
    std::string description; // as `devices` lists it
};

// How long beyond --seconds a command waits for the chosen input's stream
// to deliver what it asked for.
inline constexpr std::chrono::seconds kStreamStartGrace{5};

// Why the chosen input cannot be had.
enum class InputProblem {
    badOptions, // --input cannot be met: a usage error
    noDevice,   // --device names no input, or there is none
};

// What a mixer calls the command's streams, by their purpose: its captures
// are takes (record) or not (check, listen, devices --levels).
void nameStreams(audio::WaveInSystem& system, bool capturesAreTakes);

// Opens the input system that `options` ask for and finds the device it
// stands for; nullopt with `problem` and `error` (one line) when it cannot.
[[nodiscard]] std::optional<ChosenInput> chooseInput(const audio::InputOptions& options, InputProblem& problem,
                                                     std::string& error);

// chooseInput for a command that ends when the input cannot be had: the
// error is said on standard error and `exitCode` is the command's answer
// (kExitUsage for --input it cannot meet, else kExitUnavailable).
[[nodiscard]] std::optional<ChosenInput> chooseInputOrSay(const audio::InputOptions& options, int& exitCode);

// The description of the device `options` name among those of `system`, read
// now (a mend may have moved the default input); nullopt with `error` when
// there is none.
[[nodiscard]] std::optional<std::string> describeChosenInput(audio::WaveInSystem& system,
                                                             const audio::InputOptions& options, std::string& error);

} // namespace sg::cli
