#include "platform/ui/ChoiceMenu.h"

#include <QAction>
#include <QMenu>

namespace sg::ui {

QMenu* popUpChoiceMenu(QWidget* parent, QPoint globalPlace, const QString& title, const std::vector<MenuEntry>& entries,
                       std::function<void(int)> chosen)
{
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("choiceMenu"));
    menu->addSection(title);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].separated)
            menu->addSeparator();
        QAction* action = menu->addAction(entries[i].text);
        action->setCheckable(true);
        action->setChecked(entries[i].checked);
        action->setEnabled(entries[i].enabled);
        QObject::connect(action, &QAction::triggered, menu, [chosen, i] { chosen(static_cast<int>(i)); });
    }
    menu->popup(globalPlace);
    return menu;
}

} // namespace sg::ui
