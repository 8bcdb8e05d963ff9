#pragma once

#include "PcmFormat.h"

#include <functional>
#include <string>

namespace sg::audio {

// What a mixer calls each stream of this program (media.name), in the front
// end's language: the front end gives the words, the audio platform has
// none of its own. An empty name leaves the stream its technical one.
struct StreamNames {
    std::string capture;      // an input heard for monitoring or a check
    std::string take;         // an input recorded into a take
    std::string peakOf;       // an input's level, "%1" standing for its description
    std::string hearYourself; // an input played to the output
    std::string playback;     // a take or a file played
    // Which captures are takes, by the format they ask for; none: no capture is.
    std::function<bool(const PcmFormat&)> isTake;
};

// The name of a capture in `format`.
[[nodiscard]] inline const std::string& captureName(const StreamNames& names, const PcmFormat& format)
{
    return names.isTake && names.isTake(format) ? names.take : names.capture;
}

} // namespace sg::audio
