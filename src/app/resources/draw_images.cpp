// Draws the window icon and the arrow pointer:
//   sg_draw_images ICON.png ARROW.png
// Run by hand when the pictures change; the PNG files are kept in the tree.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// A white loudspeaker with three sound waves on a rounded green square.
QImage drawIcon()
{
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient green(0, 0, 0, 48);
    green.setColorAt(0, QColor(0x4c, 0xc2, 0x52));
    green.setColorAt(1, QColor(0x1c, 0x8a, 0x2e));
    painter.setPen(Qt::NoPen);
    painter.setBrush(green);
    painter.drawRoundedRect(QRectF(1, 1, 46, 46), 10, 10);

    QPainterPath speaker;
    speaker.moveTo(8, 19);
    speaker.lineTo(15, 19);
    speaker.lineTo(24, 11);
    speaker.lineTo(24, 37);
    speaker.lineTo(15, 29);
    speaker.lineTo(8, 29);
    speaker.closeSubpath();
    painter.setBrush(Qt::white);
    painter.drawPath(speaker);

    QPen wave(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(wave);
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        const double radius = 5.0 + 5.0 * i;
        const QRectF box(24 - radius, 24 - radius, 2 * radius, 2 * radius);
        painter.drawArc(box, -45 * 16, 90 * 16);
    }
    return image;
}

// A glossy blue arrow whose tip is at (9, 5).
QImage drawArrow()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath arrow;
    arrow.moveTo(9, 5);
    arrow.lineTo(9, 25);
    arrow.lineTo(13.5, 20.5);
    arrow.lineTo(17, 28);
    arrow.lineTo(20.5, 26.5);
    arrow.lineTo(17, 19);
    arrow.lineTo(23, 19);
    arrow.closeSubpath();

    QLinearGradient blue(9, 5, 20, 26);
    blue.setColorAt(0, QColor(0x8f, 0xd0, 0xff));
    blue.setColorAt(0.45, QColor(0x1e, 0x7c, 0xe8));
    blue.setColorAt(1, QColor(0x0a, 0x3c, 0x9c));
    painter.setPen(QPen(QColor(0x06, 0x1e, 0x5a), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(blue);
    painter.drawPath(arrow);

    // The gloss: a soft white band along the left edge.
    QPainterPath gloss;
    gloss.moveTo(10.2, 8);
    gloss.lineTo(10.2, 19);
    gloss.lineTo(15, 13.5);
    gloss.closeSubpath();
    QLinearGradient shine(10, 8, 14, 18);
    shine.setColorAt(0, QColor(255, 255, 255, 220));
    shine.setColorAt(1, QColor(255, 255, 255, 40));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shine);
    painter.drawPath(gloss);
    return image;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fputs("usage: sg_draw_images ICON.png ARROW.png\n", stderr);
        return 2;
    }
    QGuiApplication app(argc, argv);
    if (!drawIcon().save(QString::fromLocal8Bit(argv[1])) || !drawArrow().save(QString::fromLocal8Bit(argv[2]))) {
        std::fputs("sg_draw_images: could not write the pictures\n", stderr);
        return 1;
    }
    return 0;
}
