#pragma once

#include <string>
#include <string_view>

namespace sg::ui {

// The Qt platform plugins the window tries, in order, for the session it
// runs in: a Wayland session (WAYLAND_DISPLAY set) is served natively, not
// through XWayland, and an X session by xcb; the other one is the fallback.
// offscreen comes last, so that a display that cannot be reached is told in
// the program's own words instead of ending in Qt's abort.
[[nodiscard]] std::string platformOrder(std::string_view waylandDisplay, std::string_view x11Display);

// Sets QT_QPA_PLATFORM to platformOrder() of this environment, unless the
// user has set it. Before the QApplication.
void choosePlatform();

} // namespace sg::ui
