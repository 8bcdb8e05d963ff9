#include "platform/ui/FormWindow.h"

#include <QShortcut>

namespace sg::ui {

FormWindow::FormWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    // A shortcut rather than a key handler: a control that needs Esc itself
    // (an open combo box list) still gets it first.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

} // namespace sg::ui
