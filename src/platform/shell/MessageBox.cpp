#include "MessageBox.h"

#include <QMessageBox>

#include <utility>

namespace sg::shell {

namespace {

MessageBoxHook& hook()
{
    static MessageBoxHook current; // used on the UI thread only
    return current;
}

QMessageBox::Icon toQt(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::information: return QMessageBox::Information;
    case MessageIcon::warning: return QMessageBox::Warning;
    case MessageIcon::critical: return QMessageBox::Critical;
    case MessageIcon::none: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void showMessageBox(const QString& text, const QString& title, MessageIcon icon)
{
    if (hook()) {
        hook()(MessageBoxRequest{text, title, icon});
        return;
    }
    QMessageBox box(toQt(icon), title, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

MessageBoxHook setMessageBoxHook(MessageBoxHook replacement)
{
    return std::exchange(hook(), std::move(replacement));
}

} // namespace sg::shell
