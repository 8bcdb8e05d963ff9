#include "MessageBox.h"

#include <QMessageBox>
#include <QPointer>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace sg::shell {

namespace {

MessageBoxHook& messageBoxHook()
{
    static MessageBoxHook current; // used on the UI thread only
    return current;
}

// The boxes open now, innermost last, and whether the program has stopped
// showing them. UI thread only.
struct OpenBoxes {
    std::vector<QPointer<QMessageBox>> boxes;
    bool dismissed = false;
};

OpenBoxes& openBoxes()
{
    static OpenBoxes boxes;
    return boxes;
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
    if (messageBoxHook()) {
        messageBoxHook()(MessageBoxRequest{text, title, icon});
        return;
    }
    // The text also goes to standard error: a terminal or the session's
    // journal keeps it after the box is closed.
    std::fprintf(stderr, "songguo-mic: %s\n", qUtf8Printable(text));
    OpenBoxes& open = openBoxes();
    if (open.dismissed)
        return;
    QMessageBox box(toQt(icon), title, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    open.boxes.emplace_back(&box);
    box.exec();
    std::erase_if(open.boxes, [&box](const QPointer<QMessageBox>& item) { return item == &box; });
}

void dismissMessageBoxes()
{
    OpenBoxes& open = openBoxes();
    open.dismissed = true;
    // Each exec returns once its own loop turns again, innermost first.
    for (const QPointer<QMessageBox>& box : open.boxes) {
        if (box)
            box->done(QMessageBox::Ok);
    }
}

MessageBoxHook setMessageBoxHook(MessageBoxHook replacement)
{
    return std::exchange(messageBoxHook(), std::move(replacement));
}

} // namespace sg::shell
