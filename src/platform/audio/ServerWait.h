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
// answers `finished()`. It must call `finished()` on its own thread only, and
// often (every few milliseconds): `finished()` also turns true when the
// program stops waiting on the server (endServerWaitsSoon).
using ServerWaiter = std::function<bool(const std::function<bool()>& finished, std::chrono::milliseconds timeout)>;

// Installs `waiter` for `thread` (one thread at a time); a null waiter removes it.
void setServerWaiter(std::thread::id thread, ServerWaiter waiter);

// The waiter installed for the calling thread, or null.
[[nodiscard]] const ServerWaiter* serverWaiterOfThisThread();

// A stop signal is pending and the program has little time left to end (a
// session's end allows about 2 s): every wait on the server, running or to
// come, on any thread, ends no later than kStoppingWaitBudget from the first
// call on. A server that accepts and never answers then costs the exit no
// more than that budget, however many waits the exit path meets.
void endServerWaitsSoon();
inline constexpr std::chrono::milliseconds kStoppingWaitBudget{300};

// When a wait on the server that would end at `deadline` must end: then, or
// at the end endServerWaitsSoon set, whichever is first.
[[nodiscard]] std::chrono::steady_clock::time_point serverWaitEnd(std::chrono::steady_clock::time_point deadline);
// How often a sleeping wait on the server looks whether it must end earlier.
inline constexpr std::chrono::milliseconds kServerWaitLook{20};

// The module songguo-mic-pulse.so carries its own copy of this file, while
// the window installs its waiter and ends its waits in the program's: at its
// load the program hands the module its own two answers, and from then on
// the module's waits ask the program's copy.
struct ServerWaitAnswers {
    const ServerWaiter* (*waiterOfThisThread)();
    std::chrono::steady_clock::time_point (*waitEnd)(std::chrono::steady_clock::time_point deadline);
};
[[nodiscard]] ServerWaitAnswers serverWaitAnswers();
void answerServerWaitsWith(const ServerWaitAnswers& answers);

} // namespace sg::audio
