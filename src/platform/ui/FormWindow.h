#pragma once

#include <QWidget>

namespace sg::ui {

// The top-level window: a fixed-size dialog-like frame with a close button
// only; Esc closes it.
class FormWindow : public QWidget {
    Q_OBJECT
public:
    explicit FormWindow(QWidget* parent = nullptr);
};

} // namespace sg::ui
