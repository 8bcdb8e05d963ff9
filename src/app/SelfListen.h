#pragma once

#include "platform/ui/ChoiceMenu.h"

#include <optional>

namespace sg::app {

class RecorderWindow;

// The input menu's "监听（请戴耳机）": the input in use played to the default
// output while checked; greyed, with the reason, when that would feed the
// output back into the input. None for an input without a sound server.
[[nodiscard]] std::optional<ui::MenuEntry> selfListenEntry(RecorderWindow& window);
// Starts or stops it; the first start onto a loudspeaker shows a box first.
void toggleSelfListen(RecorderWindow& window);
// While the window plays a take or a listed file, what it hears is not played
// (it would be heard over the playback); it goes on once that has ended.
// When a playback starts, and on every tick.
void followPlayback(RecorderWindow& window);

} // namespace sg::app
