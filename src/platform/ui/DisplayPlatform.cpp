#include "platform/ui/DisplayPlatform.h"

#include <cstdlib>

namespace sg::ui {

namespace {

std::string_view environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

} // namespace

std::string platformOrder(std::string_view waylandDisplay, std::string_view x11Display)
{
    // Without X, a Wayland session never tries xcb, whose failure Qt reports in two warnings.
    if (!waylandDisplay.empty())
        return x11Display.empty() ? "wayland;offscreen" : "wayland;xcb;offscreen";
    return "xcb;wayland;offscreen";
}

void choosePlatform()
{
    if (std::getenv("QT_QPA_PLATFORM"))
        return;
    const std::string order = platformOrder(environment("WAYLAND_DISPLAY"), environment("DISPLAY"));
    (void)setenv("QT_QPA_PLATFORM", order.c_str(), 1);
}

} // namespace sg::ui
