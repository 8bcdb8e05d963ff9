#include "InputOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace sg::audio {

namespace {

constexpr std::string_view kLoseAfter = ",lose-after=";
constexpr double kMaxSeconds = 24.0 * 60.0 * 60.0;
constexpr std::string_view kUnpaced = ",unpaced";

} // namespace

std::optional<double> parseSeconds(const std::string& text, std::string& error)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (text.empty() || end != begin + text.size() || errno != 0 || !std::isfinite(value)) {
        error = "'" + text + "' is not a number of seconds";
        return std::nullopt;
    }
    if (value <= 0.0 || value > kMaxSeconds) {
        error = "the duration must be more than 0 and at most 86400 seconds, not '" + text + "'";
        return std::nullopt;
    }
    return value;
}

std::optional<SimulatedInputSpec> parseSimulatedInput(const std::string& spec, std::string& error)
{
    std::string signalSpec = spec;
    std::optional<double> loseAfter;
    bool unpaced = false;
    if (const auto at = spec.rfind(kLoseAfter); at != std::string::npos) {
        signalSpec = spec.substr(0, at);
        loseAfter = parseSeconds(spec.substr(at + kLoseAfter.size()), error);
        if (!loseAfter) {
            error = "--input: " + error;
            return std::nullopt;
        }
    }
    if (signalSpec.ends_with(kUnpaced)) {
        signalSpec.resize(signalSpec.size() - kUnpaced.size());
        unpaced = true;
    }
    std::string signalError;
    auto signal = SignalSource::parse(signalSpec, &signalError);
    if (!signal) {
        error = "--input: " + signalError;
        return std::nullopt;
    }
    return SimulatedInputSpec{std::move(*signal), loseAfter, unpaced};
}

} // namespace sg::audio
