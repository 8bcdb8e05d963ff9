#pragma once

#include "LevelMeter.h"
#include "Loudness.h"
#include "RoomTone.h"

#include <optional>
#include <span>

namespace sg::monitor {

// "Is my level right?": how loud the sound is, how quiet the room is
// between words, and where the loud part peaks.
struct SoundFigures {
    LoudnessFigures loudness;
    RoomToneFigures room;
};

// Where the loud part peaks: below kLevelLowPeakDbfs is low, above
// kLevelHighPeakDbfs high (clipping is high too, and its own cause), good in
// between; the level mends aim at kLevelTargetPeakDbfs.
enum class Level { good, low, high };
inline constexpr double kLevelLowPeakDbfs = -30.0;
inline constexpr double kLevelHighPeakDbfs = -3.0;
inline constexpr double kLevelTargetPeakDbfs = -12.0;

// None while nothing is heard (no frames, or silent).
[[nodiscard]] std::optional<Level> judgeLevel(const LevelFigures& level, const SoundFigures& sound);
[[nodiscard]] const char* levelWord(Level level);

// Loudness and room tone of one stretch of sound, added as it comes: over
// the last `spanSeconds` for a live readout (the true peak and the room
// tone; the integrated loudness and its range are of everything), or over
// everything (0: a file). Not thread-safe: the owner locks.
class SoundMeter {
public:
    // A live readout's room tone and true peak cover the last 10 s.
    static constexpr double kLiveSpanSeconds = 10.0;

    SoundMeter(int channels, int sampleRate, double spanSeconds = 0.0);

    void add(std::span<const std::int16_t> interleaved);
    // Float sound (full scale ±1.0) as it is for the loudness, and as 16-bit
    // samples for the room tone.
    void add(std::span<const float> interleaved, std::span<const std::int16_t> asPcm);

    [[nodiscard]] SoundFigures figures();

private:
    LoudnessMeter loudness_;
    RoomTone room_;
};

} // namespace sg::monitor
