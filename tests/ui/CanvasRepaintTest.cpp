// The canvas asks the toolkit for repaints only where the picture changed:
// a copy of the same picture paints nothing, a copy that changes some rows
// repaints those rows, and drawing column by column costs one repaint per
// paint cycle while every change still reaches the screen.
#include "QtTestGroup.h"
#include "platform/ui/Canvas.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTest>

#include <memory>

namespace canvas_repaint_test {

using namespace sg::ui;

namespace {

constexpr QSize kSize(120, 80);

// Counts the paint events of one widget and the area they covered.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// A window holding a source and a shown target canvas, painted once.
struct Scene {
    Scene()
    {
        window.resize(2 * kSize.width() + 10, kSize.height());
        source = new Canvas(CanvasStyle{kBlack, kGreen, kWhite}, kSize, &window);
        target = new Canvas(CanvasStyle{kBlack, kGreen, kWhite}, kSize, &window);
        source->setGeometry(QRect(QPoint(0, 0), kSize));
        target->setGeometry(QRect(QPoint(kSize.width() + 10, 0), kSize));
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        QCoreApplication::processEvents();
    }
    QWidget window;
    Canvas* source = nullptr;
    Canvas* target = nullptr;
};

} // namespace

class CanvasRepaintTest : public QObject {
    Q_OBJECT
private slots:
    void copyOfTheSamePicturePaintsNothing();
    void copyRepaintsTheChangedRowsOnly();
    void everyDrawingReachesTheScreenAcrossPaints();
    void copyToACanvasOfAnotherSize();
};

void CanvasRepaintTest::copyOfTheSamePicturePaintsNothing()
{
    Scene scene;
    scene.source->drawRectangle(10, 10, 30, 30);
    scene.source->copyTo(*scene.target);
    QTRY_COMPARE(scene.target->backBuffer(), scene.source->backBuffer());
    QCoreApplication::processEvents();
    PaintCounter counter(*scene.target);
    // Redrawn from scratch to the same picture, as the waveform is every tick.
    scene.source->clear();
    scene.source->drawRectangle(10, 10, 30, 30);
    scene.source->copyTo(*scene.target);
    QTest::qWait(50);
    QCOMPARE(counter.paints, 0);
}

void CanvasRepaintTest::copyRepaintsTheChangedRowsOnly()
{
    Scene scene;
    scene.source->copyTo(*scene.target);
    QCoreApplication::processEvents();
    PaintCounter counter(*scene.target);
    scene.source->drawRectangle(50, 40, 52, 46); // rows 40 to 45
    scene.source->copyTo(*scene.target);
    QTRY_VERIFY(counter.paints > 0);
    QCOMPARE(scene.target->backBuffer(), scene.source->backBuffer());
    QVERIFY(counter.painted.contains(QRect(0, 40, kSize.width(), 6)));
    QVERIFY(!counter.painted.intersects(QRect(0, 0, kSize.width(), 40)));
    QVERIFY(!counter.painted.intersects(QRect(0, 46, kSize.width(), kSize.height() - 46)));
}

void CanvasRepaintTest::everyDrawingReachesTheScreenAcrossPaints()
{
    Scene scene;
    PaintCounter counter(*scene.source);
    for (int round = 0; round < 3; ++round) {
        const int before = counter.paints;
        for (int column = 0; column < kSize.width(); column += 2)
            scene.source->drawRectangle(column, 20 + round, column + 1, 60);
        QTRY_VERIFY(counter.paints > before); // one request per cycle, never a lost one
        const QImage shown = scene.source->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown, scene.source->backBuffer());
    }
}

void CanvasRepaintTest::copyToACanvasOfAnotherSize()
{
    QWidget window;
    Canvas source(CanvasStyle{kBlack, kGreen, kWhite}, kSize, &window);
    Canvas small(CanvasStyle{kBlack, kGreen, kWhite}, QSize(40, 30), &window);
    source.drawRectangle(0, 0, 60, 60);
    source.copyTo(small);
    QCOMPARE(small.backBuffer(), source.backBuffer().copy(0, 0, 40, 30));
}

SG_QTEST_MAIN(CanvasRepaintTest)

} // namespace canvas_repaint_test

#include "CanvasRepaintTest.moc"
