#pragma once

#include <QString>

#include <functional>

namespace sg::shell {

enum class MessageIcon { none, information, warning, critical };

struct MessageBoxRequest {
    QString text;
    QString title;
    MessageIcon icon = MessageIcon::none;
};

// Shows a message box with one OK button, owned by no window and modal for
// the whole application, and returns when the user has closed it. Its text
// is written to standard error as well.
void showMessageBox(const QString& text, const QString& title, MessageIcon icon = MessageIcon::none);

// Closes the boxes that are open (as their OK button does) and shows no
// more: from now on showMessageBox only writes its text to standard error
// and returns at once. For the end of the program (a stop signal, the end of
// the desktop session), which no box may hold up.
void dismissMessageBoxes();

// Replaces the box by a call of `hook` (tests capture text and title and
// nothing blocks); an empty hook shows real boxes again. Returns the hook
// that was set before.
using MessageBoxHook = std::function<void(const MessageBoxRequest& request)>;
MessageBoxHook setMessageBoxHook(MessageBoxHook hook);

} // namespace sg::shell
