#pragma once

#include "platform/ui/LayoutData.h"

#include <QAccessible>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace sg::ui {

// A drawing surface with a persistent back buffer of its client size. Every
// operation draws into the buffer and schedules a repaint (one per paint,
// however many operations); painting only shows the buffer, so the picture
// survives being covered and uncovered.
// Pixels are written directly (no antialiasing, no blending): the pen and
// the brush replace what they cover.
class Canvas : public QWidget, private QAccessible::ActivationObserver {
    Q_OBJECT
public:
    Canvas(const CanvasStyle& style, QSize size, QWidget* parent = nullptr);
    ~Canvas() override;

    // Fills the whole client area with the background colour.
    void clear();
    // A line from (x1, y1) to (x2, y2) with the pen; the end point itself
    // is left out.
    void drawLine(int x1, int y1, int x2, int y2);
    // Corners are put in order first; the outline (pen) and the fill (brush)
    // cover columns x1 .. x2 - 1 and rows y1 .. y2 - 1.
    void drawRectangle(int x1, int y1, int x2, int y2);
    // Copies this canvas's whole back buffer to `target` at (0, 0); only the
    // rows that changed are repainted, none when the picture is the same.
    void copyTo(Canvas& target) const;

    // The back buffer's pixel; kBlack outside the buffer.
    Colour pixel(int x, int y) const;
    const QImage& backBuffer() const { return buffer_; }

    // The tooltip shown while the pointer rests on the canvas, asked for when
    // it shows; none while unset or empty. While a screen reader or another
    // assistive tool is connected, the same text is also the canvas's
    // accessible description, asked for again once a second.
    void setToolTipSource(std::function<QString()> source);
    // While this canvas's tooltip is up, asks the source again and shows the
    // new text in place.
    void refreshToolTip();
    [[nodiscard]] bool toolTipShown() const;
    // Called with the pointer's global place when a context menu is asked
    // for (right click, menu key), and whether the keyboard asked.
    void setContextMenuHandler(std::function<void(QPoint, bool fromKeyboard)> handler);
    [[nodiscard]] bool hasContextMenu() const { return static_cast<bool>(contextMenuHandler_); }
    // The context menu asked for from the keyboard: at the canvas's centre.
    void showContextMenu();

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void accessibilityActiveChanged(bool active) override;
    void refreshDescription();
    void requestRepaint();
    void plot(int x, int y, QRgb value);
    void fillSpan(int left, int top, int right, int bottom, QRgb value); // inclusive, clipped

    CanvasStyle style_;
    QImage buffer_;
    // Set by the first change after a paint, cleared by the paint. A canvas
    // that cannot be seen gets its paint once it is shown or uncovered.
    bool repaintRequested_ = false;
    std::function<QString()> toolTipSource_;
    std::function<void(QPoint, bool)> contextMenuHandler_;
    QPoint toolTipPlace_;       // global; where the tooltip was asked for
    bool toolTipAsked_ = false; // since the pointer last came in
    QTimer descriptionTimer_;   // runs while accessibility is active
};

} // namespace sg::ui
