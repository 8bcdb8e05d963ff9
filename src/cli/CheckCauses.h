#pragma once

#include "monitor/InputDiagnosis.h"
#include "platform/audio/WaveInPort.h"

#include <chrono>
#include <string>
#include <vector>

namespace sg::cli {

// Why `check` heard what it heard: the sound server's state of the input in
// use (device 0 of `system`) read while the check's own stream still runs,
// and the figures of the sound. The first call also starts following the
// server, so call it once before listening too. While the other inputs are
// watched (WatchedInputs), their levels over the last `heard` count too.
[[nodiscard]] std::vector<monitor::Cause> findCauses(audio::WaveInSystem& system,
                                                     const std::optional<monitor::LevelFigures>& figures,
                                                     std::chrono::milliseconds heard,
                                                     const std::optional<monitor::SoundFigures>& sound = std::nullopt);

// Every input's level watched for as long as it lives, when the system has
// them: what the check hears on the other inputs while it listens.
class WatchedInputs {
public:
    explicit WatchedInputs(audio::WaveInSystem& system);
    ~WatchedInputs();
    WatchedInputs(const WatchedInputs&) = delete;
    WatchedInputs& operator=(const WatchedInputs&) = delete;

private:
    audio::InputLevels* levels_;
};

// What --fix did with one cause.
struct MendResult {
    std::string id;
    std::string fix;
    bool done = false;
};

// Applies the mend of every cause that has one, in order.
[[nodiscard]] std::vector<MendResult> applyMends(audio::WaveInSystem& system,
                                                 const std::vector<monitor::Cause>& causes);

// "cause: TEXT" lines, each with its fix (or what to do) after it.
void printCauses(const std::vector<monitor::Cause>& causes);
// "fixed: FIX" or "could not fix: FIX" lines.
void printMends(const std::vector<MendResult>& mends);
// `,"causes":[{"id":…,"text":…,"fix":… or null}]` and, after --fix,
// `,"fixed":[{"id":…,"fix":…,"done":…}]`, to go inside the JSON object.
[[nodiscard]] std::string causesJson(const std::vector<monitor::Cause>& causes, const std::vector<MendResult>* mends);

} // namespace sg::cli
