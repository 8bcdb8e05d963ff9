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
// the whole application, and returns when the user has closed it.
void showMessageBox(const QString& text, const QString& title, MessageIcon icon = MessageIcon::none);

// Replaces the box by a call of `hook` (tests capture text and title and
// nothing blocks); an empty hook shows real boxes again. Returns the hook
// that was set before.
using MessageBoxHook = std::function<void(const MessageBoxRequest& request)>;
MessageBoxHook setMessageBoxHook(MessageBoxHook hook);

} // namespace sg::shell
