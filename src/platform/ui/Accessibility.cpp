/*
 * Registers an accessibility factory that Qt asks about each object. It maps FormWindow, Canvas
 * and LinkLabel to fitting interfaces and leaves every other object to Qt's defaults.
 */
#include "platform/ui/Accessibility.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FormWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace sg::ui {

namespace {

// The link: named by its text, its address as its value, and followed by
// its press action as by a click or Enter.
class AccessibleLink : public QAccessibleWidget {
public:
    explicit AccessibleLink(LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name: return link()->linkText();
        case QAccessible::Value: return link()->target();
        default: return QAccessibleWidget::text(kind);
        }
    }
    // The press action is listed before the inherited actions, so tools see it first.
    QStringList actionNames() const override { return QStringList{pressAction()} << QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override
    {
        // Only the press action is handled here; every other action goes to the base class.
        if (action == pressAction())
            link()->follow();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    // widget() is the LinkLabel given to the constructor, so the static_cast holds.
    LinkLabel* link() const { return static_cast<LinkLabel*>(widget()); }
};

QAccessibleInterface* formAccessible(const QString&, QObject* object)
{
    if (auto* window = qobject_cast<FormWindow*>(object))
        return new QAccessibleWidget(window, QAccessible::Window); // a frame, named by its title
    if (auto* canvas = qobject_cast<Canvas*>(object))
        return new QAccessibleWidget(canvas, QAccessible::Graphic);
    if (auto* link = qobject_cast<LinkLabel*>(object))
        return new AccessibleLink(link);
    // Returning nullptr lets Qt fall back to its own interface for this object.
    return nullptr;
}

} // namespace

void installAccessibility()
{
    // A static initialised by a lambda registers the factory once, however many times
    // installAccessibility is called.
    static const bool installed = [] {
        QAccessible::installFactory(formAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace sg::ui
