#pragma once

namespace sg::app {

// What the window's start does before the QApplication and before any
// thread exists: holds the stop signals until the window takes them (one
// that comes while it starts is not lost), and picks the display platform
// for the session (Wayland natively in a Wayland session, xcb in an X one).
void prepareWindowStart();

} // namespace sg::app
