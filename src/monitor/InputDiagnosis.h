#pragma once

#include "LevelMeter.h"
#include "SoundFigures.h"
#include "platform/audio/InputLevels.h"
#include "platform/audio/InputServerState.h"

#include <optional>
#include <string>
#include <vector>

namespace sg::monitor {

// What a cause's words need, as data: the front ends word it (the window in
// the user's language, the terminal in English). Only the fields a cause's
// id names are set.
struct CauseFigures {
    // The input, port or card the cause is about (its description, else its
    // server name), and the input, port or profile offered in its place.
    std::string name;
    std::string other;
    int volumePercent = 0;       // source-/stream-volume-low; level-low at the most
    bool volumeAtMost = false;   // level-low: the input's volume is kMaxVolumePercent already
    int channel = 0;             // one-channel-silent: the silent one, 0 left, 1 right
    double dcOffset = 0.0;       // dc-offset: of full scale
    int humHz = 0;               // hum: the mains frequency
    double humShare = 0.0;       // hum: its share of the sound
    double peakDbfs = 0.0;       // level-low/high: the loud part's peak
    double limitDbfs = 0.0;      // level-low/high: the limit it crossed
    double noiseFloorDbfs = 0.0; // noisy
    std::optional<double> snrDb; // noisy: none when nothing rose above the floor
};

// One reason the input may be silent or spoilt (its id is what `check
// --json` names), with the figures its words need and the one change that
// ends it, if any (a volume mend carries its target volume).
struct Cause {
    std::string id; // "source-muted", "hum", ...
    CauseFigures figures;
    std::optional<audio::Mend> mend;
};

// What the diagnosis looks at: the server's state (none for an input
// without a server), the input in use (its source name; empty: the server's
// default), the level figures of the last stretch heard (none yet) and,
// while the other inputs are watched, every input's level over that stretch.
struct DiagnosisInput {
    const audio::InputServerState* server = nullptr;
    std::string inputName;
    std::optional<LevelFigures> signal;
    // Loudness, room tone and the loud part's peak of the same sound, for the
    // level and noise causes (none: not measured).
    std::optional<SoundFigures> sound = std::nullopt;
    const std::vector<audio::InputLevel>* levels = nullptr;
};

// Thresholds: a volume at or below kLowVolumePercent is turned down; a mean
// sample beyond kLargeDcOffset of full scale, whose power is at least
// kDcShareOfVarying of the varying power, is an offset; hum is the
// strongest mains family carrying kHumShare of the varying power with its
// fundamental at least kHumFundamentalShare; clipping lowers the volume by
// kClippingStepDb.
inline constexpr int kLowVolumePercent = 10;
inline constexpr double kLargeDcOffset = 0.02;
inline constexpr double kDcShareOfVarying = 0.1;
inline constexpr double kHumShare = 0.5;
inline constexpr double kHumFundamentalShare = 0.1;
inline constexpr double kClippingStepDb = 6.0;
// Noisy: broadband room tone above kNoisyFloorDbfs, or less than kNoisySnrDb
// between it and the loud part. A level mend raises the input's volume past
// 100 % (software gain) up to kMaxVolumePercent.
inline constexpr double kNoisyFloorDbfs = -50.0;
inline constexpr double kNoisySnrDb = 20.0;
inline constexpr int kMaxVolumePercent = 150;

// Every cause that holds now, server causes first, in a fixed order.
[[nodiscard]] std::vector<Cause> diagnose(const DiagnosisInput& input);

// The input is silent and a cause with a mend was found: `check` exits 4.
[[nodiscard]] bool silentWithMend(const std::optional<LevelFigures>& signal, const std::vector<Cause>& causes);

} // namespace sg::monitor
