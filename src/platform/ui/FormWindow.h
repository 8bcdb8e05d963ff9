#pragma once

#include <QWidget>

#include <functional>

namespace sg::ui {

// The top-level window: a fixed-size dialog-like frame with a close button
// only; Esc closes it, or only the drop-down list that is open; the Menu key
// and Shift+F10 open the context menu of its canvas that has one.
class FormWindow : public QWidget {
    Q_OBJECT
public:
    explicit FormWindow(QWidget* parent = nullptr);

    // A drop-down list of the window closed: the Esc key press that closed
    // it reaches the window's own Esc after the list has gone, and must not
    // close the window as well.
    void listClosed();

    // Runs before the window closes, however it is closed (Esc, the close
    // button, the window manager, a program's close()).
    void setCloseHandler(std::function<void()> handler) { closing_ = std::move(handler); }

protected:
    void closeEvent(QCloseEvent* event) override;
    // A control that leaves the keyboard's context menu to the window.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void escapePressed();
    void menuKeyPressed();

    std::function<void()> closing_;

    bool listJustClosed_ = false; // until the events of this moment are done
};

} // namespace sg::ui
