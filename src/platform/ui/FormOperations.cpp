// The operations of Form that act on one control: properties, timers,
// canvases and list boxes.
#include "platform/ui/Form.h"

#include "platform/ui/Controls.h"
#include "platform/ui/FormWindow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>

#include <algorithm>
#include <memory>

namespace sg::ui {

// --- properties -------------------------------------------------------------------

QString Form::caption(const QString& name) const
{
    // Only buttons and both kinds of label have a caption; for any other kind, findKind writes a
    // warning and the caption reads as empty text.
    const Control* control =
        findKind(name, {ControlKind::Button, ControlKind::Label, ControlKind::TransLabel}, "caption");
    if (!control)
        return {};
    // Buttons are told apart by qobject_cast, and every other control that passes the kind check
    // is read as a QLabel.
    if (auto* button = qobject_cast<QAbstractButton*>(control->widget.data()))
        return button->text();
    return static_cast<QLabel*>(control->widget.data())->text();
}

void Form::setCaption(const QString& name, const QString& text)
{
    const Control* control =
        findKind(name, {ControlKind::Button, ControlKind::Label, ControlKind::TransLabel}, "caption");
    if (!control)
        return;
    if (auto* button = qobject_cast<QAbstractButton*>(control->widget.data()))
        button->setText(text);
    else
        static_cast<QLabel*>(control->widget.data())->setText(text); // a see-through label repaints what is beneath
}

void Form::setVisible(const QString& name, bool visible)
{
    // widget() gives null for timers and components, so hiding or showing one of those changes
    // nothing.
    if (QWidget* surface = widget(name))
        surface->setVisible(visible);
}

void Form::setDisabled(const QString& name, bool disabled)
{
    // The flag is inverted: setDisabled(name, true) calls setEnabled(false).
    if (QWidget* surface = widget(name))
        surface->setEnabled(!disabled);
}

int Form::left(const QString& name) const
{
    // place() also knows timers and components, so left() and top() work for controls without a
    // widget.
    return place(name).x();
}

int Form::top(const QString& name) const
{
    return place(name).y();
}

int Form::width(const QString& name) const
{
    const Control* control = find(name);
    if (!control)
        return 0;
    // A control with a widget reports its current width; timers and components report the width
    // the layout gave them.
    return control->widget ? control->widget->width() : control->spec.width;
}

int Form::height(const QString& name) const
{
    const Control* control = find(name);
    if (!control)
        return 0;
    return control->widget ? control->widget->height() : control->spec.height;
}

void Form::move(const QString& name, int left, int top)
{
    Control* control = find(name);
    if (!control)
        return;
    // The place is stored first, so left() and top() show the move even for controls without a
    // widget.
    control->place = QPoint(left, top);
    if (control->widget)
        control->widget->move(control->place);
}

void Form::setBackColour(const QString& name, Colour colour)
{
    // Only the Label kind accepts a colour; a TransLabel paints no background and gets the warning
    // instead.
    if (const Control* control = findKind(name, {ControlKind::Label}, "a background colour"))
        setLabelBackground(*control->widget, colour);
}

QString Form::title() const
{
    return window_->windowTitle();
}

void Form::setTitle(const QString& title)
{
    window_->setWindowTitle(title);
}

int Form::windowLeft() const
{
    // frameGeometry includes the window manager's frame, so these getters give the outer place and
    // size.
    return window_->frameGeometry().x();
}

int Form::windowTop() const
{
    return window_->frameGeometry().y();
}

int Form::windowWidth() const
{
    return window_->frameGeometry().width();
}

int Form::windowHeight() const
{
    return window_->frameGeometry().height();
}

void Form::setWindowHeight(int outerHeight)
{
    // The request is kept so that later sizing can use it. The client height is the request minus
    // the current frame margins. For example, an outer height of 400 with margins of 30 and 5
    // gives a client height of 365, and it never goes below 0.
    outerHeight_ = outerHeight;
    const QMargins margins = frameMargins();
    // The client grows or shrinks at its bottom edge: place and width stay.
    window_->setFixedHeight(std::max(0, outerHeight - margins.top() - margins.bottom()));
}

// --- timers --------------------------------------------------------------------------

void Form::setPeriod(const QString& name, int milliseconds)
{
    Control* control = findKind(name, {ControlKind::Timer}, "a period");
    if (!control)
        return;
    // For example, setPeriod(t, -5) on a stopped timer becomes 0, which equals the current period,
    // so nothing happens.
    const int period = std::max(milliseconds, 0);
    if (period == control->period)
        return;
    control->period = period;
    // Stopping before starting makes the next tick come a full period after this call, not on the
    // old schedule.
    control->timer->stop();
    if (period > 0)
        control->timer->start(period);
}

int Form::period(const QString& name) const
{
    const Control* control = findKind(name, {ControlKind::Timer}, "a period");
    return control ? control->period : 0;
}

bool Form::timerActive(const QString& name) const
{
    const Control* control = findKind(name, {ControlKind::Timer}, "a period");
    // This reads the QTimer's own state, not the stored period.
    return control && control->timer->isActive();
}

void Form::fireTick(const QString& name)
{
    // The handler runs at once, whether or not the timer is running, and the timer's schedule is
    // not touched.
    if (Control* control = findKind(name, {ControlKind::Timer}, "a tick"))
        raise(*control, Event::Tick);
}

// --- canvases --------------------------------------------------------------------------

Canvas* Form::canvas(const QString& name) const
{
    const Control* control = findKind(name, {ControlKind::DrawPanel}, "drawing");
    // A DrawPanel's widget is taken to be a Canvas; other kinds get null after the warning.
    return control ? static_cast<Canvas*>(control->widget.data()) : nullptr;
}

// --- list boxes --------------------------------------------------------------------------

void Form::addItem(const QString& name, const QString& text)
{
    if (QListWidget* list = listBox(name, "items"))
        list->addItem(text);
}

std::vector<int> Form::selectedItems(const QString& name) const
{
    std::vector<int> rows;
    if (const QListWidget* list = listBox(name, "items")) {
        // Rows are scanned in order, so the result is ascending; an unknown name gives an empty
        // vector.
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->isSelected())
                rows.push_back(row);
        }
    }
    return rows;
}

int Form::focusedItem(const QString& name) const
{
    const QListWidget* list = listBox(name, "items");
    return list ? list->currentRow() : -1;
}

QString Form::itemText(const QString& name, int index) const
{
    const QListWidget* list = listBox(name, "items");
    // Indexes run from 0 to count-1, so index == count gives empty text.
    if (!list || index < 0 || index >= list->count())
        return {};
    return list->item(index)->text();
}

bool Form::deleteItem(const QString& name, int index)
{
    QListWidget* list = listBox(name, "items");
    if (!list || index < 0 || index >= list->count())
        return false;
    // takeItem removes the row and hands its item to the caller; the unique_ptr deletes it when
    // the function returns. The rows below it move up by one.
    std::unique_ptr<QListWidgetItem> removed(list->takeItem(index));
    return true;
}

int Form::itemCount(const QString& name) const
{
    const QListWidget* list = listBox(name, "items");
    return list ? list->count() : 0;
}

} // namespace sg::ui
