#pragma once

#include "platform/ui/ChoiceMenu.h"

#include <string>
#include <vector>

class QMenu;

namespace sg::app {

class RecorderWindow;

// An input's entry in the input menu, for its live level.
struct LevelEntry {
    int index = 0;      // among the menu's entries
    std::string source; // the server's name of the input
    QString text;       // its name and marks, without the level
    bool inUse = false; // the input the window listens to: its verdict follows the level
};

// The entries' texts with their levels as they are now: after the name, a
// short bar and the peak in dBFS; the input in use also has the verdict of
// the tooltip ("… −12 dBFS，有信号").
void addLevels(RecorderWindow& window, std::vector<ui::MenuEntry>& entries, const std::vector<LevelEntry>& inputs);

// While `menu` is open, every input's peak stream is watched and the
// entries' levels are renewed as its values come (about 25 a second).
void followLevels(RecorderWindow& window, QMenu& menu, std::vector<LevelEntry> inputs);

} // namespace sg::app
