#pragma once

#include "CheckCauses.h"
#include "monitor/InputDiagnosis.h"
#include "monitor/LevelMeter.h"
#include "monitor/SoundFigures.h"

#include <optional>
#include <string>
#include <vector>

namespace sg::cli {

// What one `check` found, of an input or of a file: every answer, also "no
// device", has the same fields, empty where they are not known.
struct CheckReport {
    monitor::Verdict verdict = monitor::Verdict::noDevice;
    std::optional<std::string> error;  // why there was nothing to listen to
    std::optional<std::string> device; // the input listened to
    std::optional<std::string> file;   // the file read
    std::optional<audio::PcmFormat> format;
    std::optional<monitor::LevelFigures> total;
    std::optional<monitor::SoundFigures> sound;
    std::vector<monitor::Cause> causes;
    const std::vector<MendResult>* mends = nullptr; // after --fix
};

// `dbfs` with `decimals` decimals; a level that rounds to zero is "0.00",
// never "-0.00" (a full-scale peak is a hair below 0 dBFS).
[[nodiscard]] std::string dbfsText(double dbfs, int decimals);

// The report as one JSON object on one line, keys always in the same order.
[[nodiscard]] std::string checkJson(const CheckReport& report);
// The figures, the causes and the verdict as lines of text, as `check`
// prints them after listening.
void printCheckText(const CheckReport& report);

// The exit code of a check that found `report` (ExitCodes.h).
[[nodiscard]] int checkExitCode(const CheckReport& report);

} // namespace sg::cli
