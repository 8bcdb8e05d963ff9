#pragma once

#include <QPoint>
#include <QString>

#include <functional>
#include <vector>

class QMenu;
class QWidget;

namespace sg::ui {

// One line of a choice menu: checkable, checked or not, enabled or greyed,
// and set apart from the lines above it by a separator when asked.
struct MenuEntry {
    QString text;
    bool checked = false;
    bool enabled = true;
    bool separated = false;
};

// Pops up a menu at `globalPlace` over `parent`: `title` as a section
// heading, then the entries; `chosen` gets the index of the entry picked.
// With `selected` (an index of `entries`) that entry is the current one, as
// if the arrow keys had reached it: a menu opened from the keyboard starts
// there, and a screen reader says it at once. Returns at once with the
// menu, which deletes itself when it closes.
QMenu* popUpChoiceMenu(QWidget* parent, QPoint globalPlace, const QString& title, const std::vector<MenuEntry>& entries,
                       std::function<void(int)> chosen, int selected = -1);

// Gives the entry at `index` of a menu that popUpChoiceMenu opened a new
// text, which is also its accessible name; a screen reader is told.
void renameChoice(QMenu& menu, int index, const QString& text);

} // namespace sg::ui
