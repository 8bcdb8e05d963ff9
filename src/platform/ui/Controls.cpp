/*
 * Turns one ControlSpec into its Qt widget. createSurface picks the widget class by kind, and the
 * create helpers apply kind-specific settings and palette colours. createControlWidget then adds
 * what every control shares: object name, accessible name, size, focus, enabled state and pointer.
 * ShapeBox, LinkLabel, DropDownBox and TallerRowDelegate adjust stock Qt widgets: they paint an
 * outline, render and follow a single link, ignore Space and report a closed list, or add a pixel
 * to each row.
 */
#include "platform/ui/Controls.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/FormWindow.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QUrl>

namespace sg::ui {

namespace {

// Changes one role on a copy of the widget's palette and sets the copy back, so the other roles
// stay as the widget had them.
void setColourRole(QWidget& widget, QPalette::ColorRole role, Colour colour)
{
    QPalette palette = widget.palette();
    palette.setColor(role, toQColor(colour));
    widget.setPalette(palette);
}

QWidget* createLabel(const ControlSpec& spec, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(false);
    label->setAlignment(((spec.flags & CentredText) ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    // Plain text, so a control text containing markup characters is shown as written.
    label->setTextFormat(Qt::PlainText);
    setColourRole(*label, QPalette::WindowText, spec.textColour);
    if (spec.kind == ControlKind::TransLabel) {
        // Nothing of its own behind the text: whatever lies beneath shows.
        label->setAutoFillBackground(false);
    } else {
        setLabelBackground(*label, spec.backColour);
    }
    if (spec.flags & SunkenEdge)
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

QWidget* createComboBox(const ControlSpec& spec, const char* textContext, QWidget* parent)
{
    auto* combo = new DropDownBox(parent);
    combo->setEditable(false);
    combo->setItemDelegate(new TallerRowDelegate(combo));
    for (const ComboItem& item : spec.items)
        combo->addItem(shownText(textContext, item.text), item.value);
    // Adding the first item to an empty QComboBox makes that item current; -1 starts the box with
    // nothing selected.
    combo->setCurrentIndex(-1);
    setColourRole(*combo, QPalette::Text, spec.textColour);
    setColourRole(*combo, QPalette::Base, spec.backColour);
    return combo;
}

QWidget* createListBox(const ControlSpec& spec, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSortingEnabled(false);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setItemDelegate(new TallerRowDelegate(list));
    setColourRole(*list, QPalette::Text, spec.textColour);
    setColourRole(*list, QPalette::Base, spec.backColour);
    return list;
}

QWidget* createSlider(const ControlSpec& spec, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setTickPosition(QSlider::TicksBelow);
    // The range goes first because QSlider clamps the value to its range. With the default 0..99,
    // a position of 500 meant for a range of 0..1000 would become 99.
    slider->setRange(spec.slider.minimum, spec.slider.maximum);
    slider->setValue(spec.slider.position);
    slider->setPageStep(spec.slider.pageStep);
    slider->setSingleStep(spec.slider.lineStep);
    return slider;
}

QWidget* createGroupBox(const ControlSpec& spec, const QString& text, QWidget* parent)
{
    auto* box = new QGroupBox(text, parent);
    box->setAlignment(Qt::AlignLeft);
    setColourRole(*box, QPalette::WindowText, spec.textColour);
    return box;
}

QWidget* createSurface(const ControlSpec& spec, const char* textContext, QWidget* parent)
{
    const QString text = shownText(textContext, spec.text);
    switch (spec.kind) {
    case ControlKind::Button: {
        auto* button = new QPushButton(text, parent);
        button->setAutoDefault(false); // Enter neither presses it nor moves on
        return button;
    }
    case ControlKind::Label:
    case ControlKind::TransLabel: return createLabel(spec, text, parent);
    case ControlKind::GroupBox: return createGroupBox(spec, text, parent);
    case ControlKind::ShapeBox: return new ShapeBox(parent);
    case ControlKind::ComboBox: return createComboBox(spec, textContext, parent);
    case ControlKind::ListBox: return createListBox(spec, parent);
    case ControlKind::SliderBar: return createSlider(spec, parent);
    case ControlKind::DrawPanel: return new Canvas(spec.canvas, QSize(spec.width, spec.height), parent);
    case ControlKind::SimpleHtml: return new LinkLabel(text, QString::fromUtf8(spec.target), parent);
    // Kinds with no case here, such as timers, get no widget; createControlWidget passes the null
    // on.
    default: return nullptr;
    }
}

} // namespace

QWidget* createControlWidget(const ControlSpec& spec, const char* textContext, const QCursor& arrowPointer,
                             QWidget* parent)
{
    QWidget* widget = createSurface(spec, textContext, parent);
    if (!widget)
        return nullptr;
    widget->setObjectName(QString::fromUtf8(spec.name));
    // Only a non-empty accessible name is set; an empty one leaves the widget's accessible name
    // untouched.
    if (*spec.accessibleName)
        widget->setAccessibleName(shownText(textContext, spec.accessibleName));
    widget->resize(spec.width, spec.height);
    // Only TabStop controls take focus, by Tab or by click; all others are NoFocus.
    widget->setFocusPolicy((spec.flags & TabStop) ? Qt::StrongFocus : Qt::NoFocus);
    widget->setEnabled(!(spec.flags & Disabled));
    // Set on every control, so a child never inherits its container's pointer.
    if (spec.flags & ArrowPointer)
        widget->setCursor(arrowPointer);
    else if (spec.flags & HandPointer)
        widget->setCursor(Qt::PointingHandCursor);
    else
        widget->setCursor(Qt::ArrowCursor);
    return widget;
}

void setLabelBackground(QWidget& label, Colour colour)
{
    // Without autofill a QLabel does not paint its Window role, so the colour would not show.
    label.setAutoFillBackground(true);
    setColourRole(label, QPalette::Window, colour);
}

void ShapeBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The 1-pixel pen would cover the pixel to the right of and below the rect, so the rect
    // shrinks by one. A 100 by 50 box gets its lines at x 0 and 99, y 0 and 49.
    painter.fillRect(rect(), toQColor(kDefaultColour));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

LinkLabel::LinkLabel(const QString& text, const QString& target, QWidget* parent)
    : QLabel(parent), text_(text), target_(target)
{
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Rich text renders the anchor that render builds. External opening is off, so every
    // activation goes through follow.
    setOpenExternalLinks(false);
    connect(this, &QLabel::linkActivated, this, &LinkLabel::follow);
    render(false);
}

void LinkLabel::follow()
{
    // Opens target_ as given, whatever href the activated link carried.
    QDesktopServices::openUrl(QUrl(target_));
}

void LinkLabel::enterEvent(QEnterEvent* event)
{
    // The markup is rebuilt on entering and leaving, which toggles the underline.
    render(true);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event)
{
    render(false);
    QLabel::leaveEvent(event);
}

void LinkLabel::contextMenuEvent(QContextMenuEvent* event)
{
    // An ignored keyboard request goes on to the parent widgets, up to the window; a mouse request
    // gets QLabel's own menu.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        event->ignore(); // on to the window
        return;
    }
    QLabel::contextMenuEvent(event);
}

bool LinkLabel::focusNextPrevChild(bool next)
{
    // Calls QWidget's version and bypasses QLabel's, which would step Tab through the label's
    // links first.
    return QWidget::focusNextPrevChild(next);
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    // Return on the main keyboard and Enter on the keypad both follow the link; other keys reach
    // QLabel.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        follow();
        return;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::render(bool hovered)
{
    // The faces a Windows page names here (宋体, then Verdana) are not on a
    // Linux desktop, where fontconfig gives the default face for both; naming
    // none keeps that face and spares Qt a second fallback search for Chinese
    // while the window starts.
    const QString style = QStringLiteral("font-size: 9pt; color: #0000ff; text-decoration: %1;")
                              .arg(hovered ? QStringLiteral("underline") : QStringLiteral("none"));
    // Both target and text are HTML-escaped, so quotes, ampersands and angle brackets in either
    // cannot break the anchor.
    setText(QStringLiteral("<a href=\"%1\" style=\"%2\">%3</a>")
                .arg(target_.toHtmlEscaped(), style, text_.toHtmlEscaped()));
}

QSize TallerRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // One pixel is added to the style's height; the width is left as it is.
    return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 1);
}

void DropDownBox::hidePopup()
{
    // Read before closing: hidePopup can be called while the list is already shut, and the form
    // hears only of a close that happened.
    const bool wasOpen = view()->isVisible();
    QComboBox::hidePopup();
    if (auto* form = qobject_cast<FormWindow*>(window()); form && wasOpen)
        form->listClosed();
}

void DropDownBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        event->accept(); // taken, and nothing done
        return;
    }
    QComboBox::keyPressEvent(event);
}

void DropDownBox::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        // The release is swallowed as well as the press, so neither half of a Space reaches
        // QComboBox or a parent.
        event->accept();
        return;
    }
    QComboBox::keyReleaseEvent(event);
}

} // namespace sg::ui
