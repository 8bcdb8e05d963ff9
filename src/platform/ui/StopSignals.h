#pragma once

#include <array>
#include <csignal>

namespace sg::ui {

// The signals that ask the window to end: it saves the take first.
inline constexpr std::array kStopSignals{SIGTERM, SIGINT, SIGHUP};

// kStopSignals as a set.
[[nodiscard]] sigset_t stopSignalSet();

// Blocks the stop signals in the calling thread and so in every thread it
// starts afterwards. Called first thing in the window's start, before any
// thread runs (Qt's, the audio server's main loop): a stop signal that comes
// while the window is still starting then waits, pending, for the
// StopSignalNotifier instead of ending the program by its default action.
// Needs no Qt: the window's program calls it before it loads the toolkit.
void holdStopSignals();

} // namespace sg::ui
