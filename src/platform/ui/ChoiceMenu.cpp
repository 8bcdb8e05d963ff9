/*
 * Builds a pop-up menu of checkable entries under a section title, and later renames one of them.
 * Each entry's action carries its index in `entries` as a property, and entryAction finds actions
 * by that property. So the title and separators never shift the numbering that `chosen`,
 * `selected` and renameChoice use.
 */
#include "platform/ui/ChoiceMenu.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>

namespace sg::ui {

namespace {

const char* const kEntryIndex = "choiceIndex";

// Actions without the property, such as the heading and separators, read as 0 through toInt;
// isValid keeps them from matching index 0.
QAction* entryAction(QMenu& menu, int index)
{
    for (QAction* action : menu.actions())
        if (action->property(kEntryIndex).toInt() == index && action->property(kEntryIndex).isValid())
            return action;
    return nullptr;
}

} // namespace

QMenu* popUpChoiceMenu(QWidget* parent, QPoint globalPlace, const QString& title, const std::vector<MenuEntry>& entries,
                       std::function<void(int)> chosen, int selected)
{
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("choiceMenu"));
    menu->addSection(title);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].separated)
            menu->addSeparator();
        QAction* action = menu->addAction(entries[i].text);
        action->setProperty(kEntryIndex, static_cast<int>(i));
        action->setCheckable(true);
        action->setChecked(entries[i].checked);
        action->setEnabled(entries[i].enabled);
        // The lambda holds its own copy of `chosen`, and the menu is the connection's context, so
        // the connection ends when the menu deletes itself.
        QObject::connect(action, &QAction::triggered, menu, [chosen, i] { chosen(static_cast<int>(i)); });
    }
    menu->popup(globalPlace);
    // Set after popup, so the menu being shown gets the active entry.
    if (QAction* current = selected >= 0 ? entryAction(*menu, selected) : nullptr)
        menu->setActiveAction(current);
    return menu;
}

void renameChoice(QMenu& menu, int index, const QString& text)
{
    QAction* action = entryAction(menu, index);
    if (!action || action->text() == text)
        return;
    action->setText(text);
    QAccessibleEvent event(&menu, QAccessible::NameChanged);
    // The accessible child is the action's position among all the menu's actions, heading and
    // separators included, not the entry index.
    event.setChild(static_cast<int>(menu.actions().indexOf(action)));
    QAccessible::updateAccessibility(&event);
}

} // namespace sg::ui
