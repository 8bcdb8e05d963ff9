#pragma once

#include <functional>

namespace sg::ui {

// Dispatches window messages (handlers of other events run meanwhile) until
// the steady clock has passed the moment of the call plus `milliseconds`.
// Returns at once for 0 or less.
void waitDispatching(int milliseconds);

// Waits until `finished()` or until `milliseconds` have passed, and answers
// `finished()`. The window keeps repainting and Esc still closes it, but no
// handler of a form runs meanwhile: it would re-enter the one that waits.
// For waits on something outside the program (the sound server).
bool waitHoldingHandlers(const std::function<bool()>& finished, int milliseconds);

// True while a waitHoldingHandlers runs: forms do not raise their events.
[[nodiscard]] bool handlersHeld();

// The themed drawing switch. Qt draws every widget with one application
// style; scheme 1 to 3 selects the Fusion style, any other value returns
// to the style the application started with. Choosing the style already in
// use changes nothing.
void setThemedDrawing(int scheme);

} // namespace sg::ui
