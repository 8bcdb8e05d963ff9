#include "platform/ui/Canvas.h"

#include "platform/ui/EventLoop.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace sg::ui {

namespace {

QRgb rgbValue(Colour colour)
{
    return toQColor(colour).rgb();
}

// Far-away coordinates are brought into a range where the arithmetic cannot
// overflow and a line walk stays short; only absurd input is affected.
int clampCoordinate(int value)
{
    return std::clamp(value, -32768, 32767);
}

// A screen reader reads the description when asked; more often than once a
// second would only make it chatter.
constexpr int kDescriptionPeriodMs = 1000;

} // namespace

Canvas::Canvas(const CanvasStyle& style, QSize size, QWidget* parent)
    : QWidget(parent), style_(style), buffer_(size, QImage::Format_RGB32)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    buffer_.fill(rgbValue(style_.background));
    descriptionTimer_.setInterval(kDescriptionPeriodMs);
    connect(&descriptionTimer_, &QTimer::timeout, this, &Canvas::refreshDescription);
}

Canvas::~Canvas()
{
    QAccessible::removeActivationObserver(this);
}

void Canvas::clear()
{
    buffer_.fill(rgbValue(style_.background));
    requestRepaint();
}

void Canvas::drawLine(int x1, int y1, int x2, int y2)
{
    // Bresenham over the longer axis; the loop stops before the end point.
    x1 = clampCoordinate(x1);
    y1 = clampCoordinate(y1);
    x2 = clampCoordinate(x2);
    y2 = clampCoordinate(y2);
    const QRgb pen = rgbValue(style_.pen);
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int stepX = x1 < x2 ? 1 : -1;
    const int stepY = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    int x = x1;
    int y = y1;
    while (x != x2 || y != y2) {
        plot(x, y, pen);
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y += stepY;
        }
    }
    requestRepaint();
}

void Canvas::drawRectangle(int x1, int y1, int x2, int y2)
{
    x1 = clampCoordinate(x1);
    y1 = clampCoordinate(y1);
    x2 = clampCoordinate(x2);
    y2 = clampCoordinate(y2);
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    const int right = x2 - 1;
    const int bottom = y2 - 1;
    if (right < x1 || bottom < y1)
        return;
    // Each pixel written once: the outline's rows and columns, then the
    // inside (none in a rectangle one or two pixels across, as a bar is).
    const QRgb pen = rgbValue(style_.pen);
    fillSpan(x1, y1, right, y1, pen);
    if (bottom > y1)
        fillSpan(x1, bottom, right, bottom, pen);
    fillSpan(x1, y1 + 1, x1, bottom - 1, pen);
    if (right > x1)
        fillSpan(right, y1 + 1, right, bottom - 1, pen);
    fillSpan(x1 + 1, y1 + 1, right - 1, bottom - 1, rgbValue(style_.brush));
    requestRepaint();
}

void Canvas::copyTo(Canvas& target) const
{
    if (target.buffer_.size() != buffer_.size()) {
        QPainter painter(&target.buffer_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), buffer_);
        painter.end();
        target.update();
        return;
    }
    // Same size: only the rows that differ are copied and shown again, and a
    // picture that did not change costs no repaint at all.
    const auto rowBytes = static_cast<std::size_t>(buffer_.width()) * sizeof(QRgb);
    const auto rowDiffers = [&](int y) {
        return std::memcmp(buffer_.constScanLine(y), target.buffer_.constScanLine(y), rowBytes) != 0;
    };
    int top = 0;
    while (top < buffer_.height() && !rowDiffers(top))
        ++top;
    if (top == buffer_.height())
        return;
    int bottom = buffer_.height() - 1;
    while (!rowDiffers(bottom))
        --bottom;
    for (int y = top; y <= bottom; ++y)
        std::memcpy(target.buffer_.scanLine(y), buffer_.constScanLine(y), rowBytes);
    target.update(0, top, buffer_.width(), bottom - top + 1);
}

Colour Canvas::pixel(int x, int y) const
{
    if (!buffer_.valid(x, y))
        return kBlack;
    return fromQColor(QColor(buffer_.pixel(x, y)));
}

void Canvas::requestRepaint()
{
    // One request covers every change until the next paint: a canvas drawn
    // column by column asks the toolkit once, not once per column.
    if (repaintRequested_)
        return;
    repaintRequested_ = true;
    update();
}

void Canvas::setToolTipSource(std::function<QString()> source)
{
    toolTipSource_ = std::move(source);
    // Only while a tool listens: otherwise the timer never runs.
    QAccessible::removeActivationObserver(this);
    if (toolTipSource_)
        QAccessible::installActivationObserver(this);
    accessibilityActiveChanged(toolTipSource_ && QAccessible::isActive());
}

void Canvas::accessibilityActiveChanged(bool active)
{
    if (!active) {
        descriptionTimer_.stop();
        return;
    }
    refreshDescription();
    descriptionTimer_.start();
}

void Canvas::refreshDescription()
{
    const QString text = toolTipSource_ ? toolTipSource_() : QString();
    if (text != accessibleDescription())
        setAccessibleDescription(text);
}

bool Canvas::toolTipShown() const
{
    return toolTipAsked_ && QToolTip::isVisible();
}

void Canvas::refreshToolTip()
{
    if (toolTipSource_ && toolTipShown())
        QToolTip::showText(toolTipPlace_, toolTipSource_(), this);
}

void Canvas::setContextMenuHandler(std::function<void(QPoint, bool)> handler)
{
    contextMenuHandler_ = std::move(handler);
}

bool Canvas::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && toolTipSource_) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipSource_();
        toolTipPlace_ = help->globalPos();
        toolTipAsked_ = !text.isEmpty();
        if (toolTipAsked_)
            QToolTip::showText(toolTipPlace_, text, this);
        else
            QToolTip::hideText();
        return true;
    }
    if (event->type() == QEvent::Leave)
        toolTipAsked_ = false;
    return QWidget::event(event);
}

void Canvas::showContextMenu()
{
    if (contextMenuHandler_)
        contextMenuHandler_(mapToGlobal(rect().center()), true);
}

void Canvas::contextMenuEvent(QContextMenuEvent* event)
{
    if (!contextMenuHandler_) {
        QWidget::contextMenuEvent(event);
        return;
    }
    // As every event of the window: not inside a handler that waits on the
    // sound server, but after it.
    raiseOrHold([canvas = QPointer<Canvas>(this), place = event->globalPos(),
                 keyboard = event->reason() == QContextMenuEvent::Keyboard] {
        if (canvas && canvas->contextMenuHandler_)
            canvas->contextMenuHandler_(place, keyboard);
    });
    event->accept();
}

void Canvas::paintEvent(QPaintEvent* event)
{
    repaintRequested_ = false;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(event->rect(), buffer_, event->rect());
}

void Canvas::resizeEvent(QResizeEvent*)
{
    // The buffer follows the client size; what fits is kept.
    if (buffer_.size() == size())
        return;
    QImage resized(size(), QImage::Format_RGB32);
    resized.fill(rgbValue(style_.background));
    QPainter painter(&resized);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), buffer_);
    painter.end();
    buffer_ = std::move(resized);
}

void Canvas::plot(int x, int y, QRgb value)
{
    if (buffer_.valid(x, y))
        buffer_.setPixel(x, y, value);
}

void Canvas::fillSpan(int left, int top, int right, int bottom, QRgb value)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, buffer_.width() - 1);
    bottom = std::min(bottom, buffer_.height() - 1);
    if (left > right || top > bottom)
        return;
    // One detach check for the whole span, not one per row.
    uchar* const bits = buffer_.bits();
    const qsizetype stride = buffer_.bytesPerLine();
    for (int y = top; y <= bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        std::fill(line + left, line + right + 1, value);
    }
}

} // namespace sg::ui
