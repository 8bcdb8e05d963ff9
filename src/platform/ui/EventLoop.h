#pragma once

namespace sg::ui {

// Dispatches window messages (handlers of other events run meanwhile) until
// the steady clock has passed the moment of the call plus `milliseconds`.
// Returns at once for 0 or less.
void waitDispatching(int milliseconds);

// The themed drawing switch. Qt draws every widget with one application
// style; scheme 1 to 3 selects the Fusion style, any other value returns
// to the style the application started with. Choosing the style already in
// use changes nothing.
void setThemedDrawing(int scheme);

} // namespace sg::ui
