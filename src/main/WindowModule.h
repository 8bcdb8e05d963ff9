#pragma once

#include "platform/audio/ServerWait.h"

#include <optional>
#include <string>
#include <vector>

namespace sg::audio {
class SoundPlayer;
class WaveInSystem;
} // namespace sg::audio

namespace sg::entry {

// The module songguo-mic-ui.so holds the window and Qt under it. The window's
// program links neither: it starts the sound server's connection and the
// level monitor's stream first, then loads the module, so the stream runs
// while the toolkit loads. The module stands beside the program.
inline constexpr const char* kWindowModuleName = "songguo-mic-ui.so";
inline constexpr const char* kRunWindowSymbol = "sgRunWindow";

// What the program hands the window; all of it outlives the call.
struct WindowRequest {
    const char* programName = nullptr;
    std::vector<std::string> toolkitArguments; // for QApplication, nothing of ours
    audio::WaveInSystem* input = nullptr;      // the stream opened ahead is in it
    audio::SoundPlayer* sounds = nullptr;
    std::optional<std::string> deviceOverride; // --device, which the window lets the user change
    // The module carries its own copy of the server waits (ServerWait.h),
    // where the window installs its waiter and ends the waits; the program's
    // copy, which the sound server's module asks, is pointed at it with this.
    void (*answerServerWaitsWith)(const audio::ServerWaitAnswers* module) = nullptr;
};

// Opens the window and runs it until it closes; the program's exit code.
using RunWindowFunction = int (*)(WindowRequest* request);

} // namespace sg::entry
