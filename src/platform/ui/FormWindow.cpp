#include "platform/ui/FormWindow.h"

#include "platform/ui/EventLoop.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

namespace sg::ui {

FormWindow::FormWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    // A shortcut rather than a key handler: a control that needs Esc itself
    // (an open combo box list) still gets it first.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &FormWindow::escapePressed);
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
