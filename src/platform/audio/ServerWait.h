#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace sg::audio {

// How a thread waits for the sound server. Every wait of the PulseAudio
// backend is bounded; by default the waiting thread sleeps. A window installs
// a waiter for its own thread that keeps its events flowing (repaints, Esc)
// while the server is slow or frozen.
//
// The waiter returns once `finished()` is true or `timeout` has passed, and
// answers `finished()`. It must call `finished()` on its own thread only.
using ServerWaiter = std::function<bool(const std::function<bool()>& finished, std::chrono::milliseconds timeout)>;

// Installs `waiter` for `thread` (one thread at a time); a null waiter removes it.
void setServerWaiter(std::thread::id thread, ServerWaiter waiter);

// The waiter installed for the calling thread, or null.
[[nodiscard]] const ServerWaiter* serverWaiterOfThisThread();

} // namespace sg::audio
