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
// Returns at once with the menu, which deletes itself when it closes.
QMenu* popUpChoiceMenu(QWidget* parent, QPoint globalPlace, const QString& title, const std::vector<MenuEntry>& entries,
                       std::function<void(int)> chosen);

} // namespace sg::ui
