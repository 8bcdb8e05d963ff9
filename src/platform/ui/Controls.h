#pragma once

#include "platform/ui/LayoutData.h"

#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QWidget>

namespace sg::ui {

// Builds the widget of one control with the settings of its kind, its size,
// text, colours, focus policy and pointer; its texts are translated in
// `textContext` (shownText). Not yet placed or shown; the caller owns the
// result through `parent`. Null for kinds without a surface.
QWidget* createControlWidget(const ControlSpec& spec, const char* textContext, const QCursor& arrowPointer,
                             QWidget* parent);

// Sets a label's background; kDefaultColour is the palette's button face.
void setLabelBackground(QWidget& label, Colour colour);

// A rectangle outline, 1 pixel wide, on the default background; a container.
class ShapeBox : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One hypertext link: blue, underlined while the pointer is over it; a click
// opens the target with the desktop's default handler.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& text, const QString& target, QWidget* parent = nullptr);
    QString linkText() const { return text_; }
    QString target() const { return target_; }
    // Opens the target, as a click on the link does.
    void follow();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The keyboard's context menu is the window's (the Menu key opens the
    // input menu from anywhere); a right click still offers to copy the link.
    void contextMenuEvent(QContextMenuEvent* event) override;
    // One Tab moves on: the label's one link is not a stop of its own.
    bool focusNextPrevChild(bool next) override;
    // Enter follows the link, as on the link of a page.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render(bool hovered);

    QString text_;
    QString target_;
};

// A drop-down list box that F4 and Alt+Down open and Space does not: Space
// on a focused control presses buttons only, so it never opens a list by
// surprise on the off-screen panel.
class DropDownBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void hidePopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

// Rows one pixel taller than the style's default, for list and combo boxes.
class TallerRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace sg::ui
