#pragma once

#include "platform/ui/Form.h"
#include "platform/ui/LayoutData.h"

#include <memory>
#include <vector>

namespace sg::app {

// The main window's own settings: title, outer size, icon and pointer.
const ui::WindowSpec& mainWindowSpec();

// The 50 controls of the main window, in creation order.
const std::vector<ui::ControlSpec>& mainWindowControls();

// The address the link "松果软件官网 查看更多" opens.
inline constexpr const char* kWebSite = "https://example.org/songguo";

// Builds the main window with all its controls, not yet shown. Attach the
// components and register the handlers, then call Form::show().
std::unique_ptr<ui::Form> createMainForm();

} // namespace sg::app
