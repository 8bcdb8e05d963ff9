#pragma once

#include "monitor/InputDiagnosis.h"

#include <QString>

// The window's words for the causes the diagnosis finds as data: the line
// of the tooltip on 画板1 and the entry of its menu that mends the cause.
namespace sg::app {

// What is wrong ("输入在声音服务器中已静音", ...).
[[nodiscard]] QString causeText(const monitor::Cause& cause);
// The menu entry of the cause's mend ("取消静音", ...); empty without one.
[[nodiscard]] QString mendText(const monitor::Cause& cause);

} // namespace sg::app
