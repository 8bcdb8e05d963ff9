#include "platform/ui/FormWindow.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventLoop.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

namespace sg::ui {

FormWindow::FormWindow(QWidget* parent)
    // A fixed-size window with a close button only: CustomizeWindowHint makes
    // the window manager's hints exactly these (without it X gets the
    // minimise and maximise buttons of a plain window too).
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    installAccessibility();
    // A shortcut rather than a key handler: a control that needs Esc itself
    // (an open combo box list) still gets it first.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &FormWindow::escapePressed);
    // The Menu key and Shift+F10 open a canvas's context menu from wherever
    // the focus is: the canvas takes no focus, so the Tab order stays.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto* menu = new QShortcut(keys, this);
        menu->setContext(Qt::WindowShortcut);
        connect(menu, &QShortcut::activated, this, &FormWindow::menuKeyPressed);
    }
}

void FormWindow::listClosed()
{
    listJustClosed_ = true;
    QTimer::singleShot(0, this, [this] { listJustClosed_ = false; });
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    // Closing while a handler waits on the sound server (a take starting)
    // would run the closing handler inside it: the window closes once that
    // handler has returned.
    if (handlersHeld()) {
        event->ignore();
        raiseOrHold(
            [window = QPointer<FormWindow>(this)] {
                if (window)
                    window->close();
            },
            this);
        return;
    }
    if (closing_) {
        const std::function<void()> handler = closing_; // may replace closing_
        handler();
    }
    event->accept();
}

void FormWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() != QContextMenuEvent::Keyboard) {
        QWidget::contextMenuEvent(event);
        return;
    }
    menuKeyPressed();
    event->accept();
}

void FormWindow::menuKeyPressed()
{
    for (Canvas* canvas : findChildren<Canvas*>()) {
        if (canvas->hasContextMenu() && canvas->isVisible()) {
            canvas->showContextMenu();
            return;
        }
    }
}

void FormWindow::escapePressed()
{
    // While a drop-down list is open, Esc closes that list and nothing else.
    // The list may already have closed on this very key press.
    bool listOpen = listJustClosed_;
    for (QComboBox* box : findChildren<QComboBox*>()) {
        if (box->view()->isVisible()) {
            box->hidePopup();
            listOpen = true;
        }
    }
    if (!listOpen)
        close();
}

} // namespace sg::ui
