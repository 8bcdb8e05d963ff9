/*
 * Reads the --input spec. Trailing ",lose-after=S" and ",start-after=S" options and then a
 * ",unpaced" flag are cut off the end. The rest goes to SignalSource::parse, and every error gains
 * a "--input: " prefix.
 */
#include "InputOptions.h"

#include "DecimalText.h"

#include <string_view>

namespace sg::audio {

namespace {

constexpr std::string_view kLoseAfter = ",lose-after=";
constexpr std::string_view kStartAfter = ",start-after=";
// One day, 86400 seconds, the bound that parseSeconds's message states.
constexpr double kMaxSeconds = 24.0 * 60.0 * 60.0;
constexpr std::string_view kUnpaced = ",unpaced";

} // namespace

std::optional<double> parseSeconds(const std::string& text, std::string& error)
{
    const std::optional<double> value = parseDecimal(text);
    if (!value) {
        error = "'" + text + "' is not a number of seconds";
        return std::nullopt;
    }
    // Zero, negative values and anything over one day are refused.
    if (*value <= 0.0 || *value > kMaxSeconds) {
        error = "the duration must be more than 0 and at most 86400 seconds, not '" + text + "'";
        return std::nullopt;
    }
    return value;
}

std::optional<SimulatedInputSpec> parseSimulatedInput(const std::string& spec, std::string& error)
{
    std::string signalSpec = spec;
    // Each ",NAME=S" option is cut off the end, the last first.
    auto takeSeconds = [&](std::string_view name, std::optional<double>& seconds) {
        // rfind finds the last occurrence, and the value is everything after it:
        // "sine,lose-after=5" gives 5 and leaves "sine".
        const auto at = signalSpec.rfind(name);
        if (at == std::string::npos)
            return true;
        seconds = parseSeconds(signalSpec.substr(at + name.size()), error);
        signalSpec.resize(at);
        if (!seconds)
            error = "--input: " + error;
        return seconds.has_value();
    };
    std::optional<double> loseAfter;
    std::optional<double> startAfter;
    // lose-after is cut first, so it must come last in the text. In "x,start-after=1,lose-after=2"
    // both parse, but in the reverse order the lose-after value "2,start-after=1" is not a number.
    if (!takeSeconds(kLoseAfter, loseAfter) || !takeSeconds(kStartAfter, startAfter))
        return std::nullopt;
    bool unpaced = false;
    // The flag is seen only right before the seconds options, as in "sine,unpaced,start-after=1".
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
    return SimulatedInputSpec{std::move(*signal), loseAfter, startAfter, unpaced};
}

} // namespace sg::audio
