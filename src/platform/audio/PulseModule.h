#pragma once

#include "ServerWait.h"
#include "SoundPlayer.h"
#include "WaveInPort.h"

#include <memory>

namespace sg::audio {

// The module songguo-mic-pulse.so holds the PulseAudio input and sound
// player, for a program that does not link libpulse (the window): it is
// loaded by the first call that needs the server, which the window makes on
// a thread of its own at its start, so the library and its codecs load
// while the toolkit builds the window, not on the way to its first frame. The module
// stands beside the program, in the build folder as where it is installed.
inline constexpr const char* kPulseModuleName = "songguo-mic-pulse.so";
// Each returns a new object the caller owns (delete it through its interface).
inline constexpr const char* kMakePulseInputSymbol = "sgMakePulseInput";
inline constexpr const char* kMakePulseSoundPlayerSymbol = "sgMakePulseSoundPlayer";
// Called first, with the program's answers to the module's waits on the
// server (ServerWait.h).
inline constexpr const char* kShareServerWaitsSymbol = "sgShareServerWaits";
using MakePulseInputFunction = WaveInSystem* (*)();
using MakePulseSoundPlayerFunction = SoundPlayer* (*)();
using ShareServerWaitsFunction = void (*)(const ServerWaitAnswers*);

// A PulseWaveIn and a PulseSoundPlayer made from the module at their first
// use. When the module cannot be loaded, one line on stderr says why and they
// behave as without a server: no devices, opens answer serverGone, play
// answers false.
[[nodiscard]] std::unique_ptr<WaveInSystem> makeLoadedPulseInput();
[[nodiscard]] std::unique_ptr<SoundPlayer> makeLoadedPulseSoundPlayer();

} // namespace sg::audio
