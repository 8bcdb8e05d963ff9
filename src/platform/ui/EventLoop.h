#pragma once

#include <functional>

namespace sg::ui {

// Dispatches window messages (handlers of other events run meanwhile) until
// the steady clock has passed the moment of the call plus `milliseconds`.
// Returns at once for 0 or less.
void waitDispatching(int milliseconds);

// Waits until `finished()` or until `milliseconds` have passed, and answers
// `finished()`. The window keeps repainting, but no handler of a form runs
// meanwhile: it would re-enter the one that waits. The events that arrive
// are held (raiseOrHold) and run in order once the handler that waits has
// returned. For waits on something outside the program (the sound server).
bool waitHoldingHandlers(const std::function<bool()>& finished, int milliseconds);

// True while a waitHoldingHandlers runs: forms hold their events.
[[nodiscard]] bool handlersHeld();

// Runs `event` now, or, while handlers are held, queues it: the queue runs
// in arrival order from the event loop once the wait and the handler that
// waited have returned. An event whose `coalesceKey` (non-null) is already
// queued is not queued again: a timer whose ticks were held ticks once,
// late, as a timer does when its thread was busy.
void raiseOrHold(std::function<void()> event, const void* coalesceKey = nullptr);

// The themed drawing switch. Qt draws every widget with one application
// style; scheme 1 to 3 selects the Fusion style, any other value returns
// to the style the application started with. Choosing the style already in
// use changes nothing.
void setThemedDrawing(int scheme);

} // namespace sg::ui
