#pragma once

#include "InputServerState.h"

#include <string>

namespace sg::audio {

// Where the sound of an input would go if it were played to the server's
// default output: whether that would feed back into the input itself, and
// whether the output is a loudspeaker (the player would hear the sound
// coming back into the microphone).
struct ListenRoute {
    bool known = false;    // the input and the output were found
    bool feedback = false; // the input hears the output, directly or by a chain of masters
    bool speaker = false;  // the output's active port is a loudspeaker
    std::string output;    // its description
};

// `source` is the input's server name (empty: the default input). A source
// follows its master (a remap or filter source, `device.master_device`) down
// to a monitor, a monitor its sink; the default output its masters (a remap
// sink plays into its master) down to the last: when the two chains meet,
// playing the input would feed it back.
[[nodiscard]] ListenRoute listenRoute(const InputServerState& state, const std::string& source);

} // namespace sg::audio
